// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Layouts
import Nimbletrace.Window

// Asks for the desktop's permission to control the pointer, shown while it is missing.
PanelSurface {
    id: panel
    required property ReceiverBridge receiver

    spacing: 12
    strokeColor: Colors.critical
    strokeWidth: 2

    SymbolLabel {
        symbol: "raised-hand-filled"
        text: qsTr("Cursor control permission needed")
        pixelSize: Typography.headline
        bold: true
        color: Colors.critical
        wraps: true
        Layout.fillWidth: true
    }
    ViewLabel {
        text: qsTr("Desktop permission to control the pointer lets Nimbletrace Receiver move, click, drag, and scroll. It is not used to view your screen or read your files.")
        font.pixelSize: Typography.body
        color: Colors.secondaryText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    RowLayout {
        spacing: 12
        ActionButton {
            objectName: "requestPointerPermissionButton"
            text: qsTr("Allow cursor control")
            symbol: "pointer-moving"
            kind: "prominent"
            tint: Colors.accent
            onClicked: panel.receiver.requestAccessibilityPermission()
        }
        ActionButton {
            objectName: "checkPermissionButton"
            text: qsTr("Check permission again")
            symbol: "arrow-clockwise"
            kind: "bordered"
            onClicked: panel.receiver.refreshAccessibilityPermission()
        }
    }
}
