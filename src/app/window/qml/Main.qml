// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Controls.Basic
import Nimbletrace
import Nimbletrace.Window

// The receiver's one window. It starts the receiver when it is first shown.
ApplicationWindow {
    id: window
    required property var receiver
    property bool hasStarted: false

    title: "Nimbletrace Receiver"
    width: 980
    height: 760
    minimumWidth: 760
    minimumHeight: 620
    visible: true
    color: Colors.windowBackground

    function startOnce() {
        if (visible && !hasStarted) {
            hasStarted = true
            receiver.start()
        }
    }
    onVisibleChanged: startOnce()
    Component.onCompleted: startOnce()

    ContentView {
        objectName: "contentView"
        anchors.fill: parent
        receiver: window.receiver
    }
}
