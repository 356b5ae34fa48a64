// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Controls.Basic
import Nimbletrace.Window

// The receiver's one window. It starts the receiver when it is first shown.
ApplicationWindow {
    id: window
    required property ReceiverBridge receiver
    property bool hasStarted: false

    title: qsTr("Nimbletrace Receiver")
    // The ideal and the minimum size, each no larger than the screen's available area: what
    // does not fit scrolls. Once the frame is known, the frame is kept on the screen too.
    readonly property size idealSize: WindowSizing.fittedToScreen(Qt.size(980, 760))
    readonly property size smallestSize: WindowSizing.fittedToScreen(Qt.size(760, 620))
    width: idealSize.width
    height: idealSize.height
    minimumWidth: smallestSize.width
    minimumHeight: smallestSize.height
    visible: true
    color: Colors.windowBackground

    function startOnce() {
        if (visible && !hasStarted) {
            hasStarted = true
            receiver.start()
        }
    }
    onVisibleChanged: startOnce()
    Component.onCompleted: {
        WindowSizing.keepFrameOnScreen(window)
        startOnce()
    }

    Shortcut {
        objectName: "closeWindowShortcut"
        // One sequence only: the same keys twice (StandardKey.Close holds Ctrl+W on X11)
        // would make the shortcut ambiguous, and an ambiguous shortcut does not fire.
        sequence: "Ctrl+W"
        onActivated: window.close()
    }

    ContentView {
        objectName: "contentView"
        anchors.fill: parent
        receiver: window.receiver
    }
}
