// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Layouts
import Nimbletrace.Window

// One trusted device: its name, whether it is connected now or when it was last seen, and a
// button to forget it.
Rectangle {
    id: row
    // The device's fields, as the device list's roles name them.
    required property string deviceID
    required property string name
    required property double createdAt
    required property bool hasLastSeen
    required property double lastSeenAt
    required property bool isConnected
    // The time the "Last seen" line is measured from; the panel keeps it current.
    property double now: 0
    property bool canForget: true

    signal forgetAction()

    radius: 16
    color: Colors.raisedBackground
    border.width: 1
    border.color: isConnected ? Colors.success : Colors.outline
    implicitHeight: Math.max(68, content.implicitHeight + 24)
    implicitWidth: content.implicitWidth + 24

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        Symbol {
            objectName: "deviceSymbol"
            symbol: row.isConnected ? "phone-vibrating" : "phone"
            color: row.isConnected ? Colors.success : Colors.secondaryText
            size: Typography.title2 + 4
            Layout.alignment: Qt.AlignVCenter
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            ViewLabel {
                objectName: "deviceName"
                text: row.name
                font.pixelSize: Typography.headline
                font.bold: true
                color: Colors.primaryText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            SymbolLabel {
                objectName: "connectedLine"
                visible: row.isConnected
                symbol: "check-circle-filled"
                text: qsTr("Connected now")
                pixelSize: Typography.callout
                color: Colors.success
            }
            ViewLabel {
                objectName: "seenLine"
                visible: !row.isConnected
                text: row.hasLastSeen
                      ? qsTr("Last seen %1").arg(ViewText.elapsedText(row.lastSeenAt, row.now))
                      : qsTr("Paired on %1").arg(ViewText.abbreviatedDate(row.createdAt))
                font.pixelSize: Typography.callout
                color: Colors.secondaryText
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        ActionButton {
            objectName: "forgetDeviceButton"
            text: qsTr("Forget %1").arg(row.name)
            symbol: "cross"
            symbolOnly: true
            kind: "bordered"
            hint: qsTr("Requires this device to pair again")
            enabled: row.canForget
            Layout.alignment: Qt.AlignVCenter
            Layout.leftMargin: 0
            onClicked: row.forgetAction()
        }
    }
}
