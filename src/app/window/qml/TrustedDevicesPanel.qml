// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Layouts
import Nimbletrace
import Nimbletrace.Window

// The devices that may reconnect without the PIN, the one connected now, and the ways to
// forget one device (after a confirmation) or all of them (the window confirms that).
PanelSurface {
    id: panel
    required property var receiver
    property var devicePendingRevocation: null
    property bool confirmingRevocation: false
    property double now: receiver.now()

    signal forgetAllAction()

    minimumHeight: 330

    // Keeps the rows' "Last seen" times current.
    Timer {
        interval: 30000
        repeat: true
        running: panel.receiver.trustedDevices.length > 0
        onTriggered: panel.now = panel.receiver.now()
    }

    ColumnLayout {
        spacing: 4
        Layout.fillWidth: true
        SymbolLabel {
            symbol: "key.horizontal.fill"
            text: "Trusted devices"
            pixelSize: Typography.title2
            bold: true
            color: Colors.primaryText
        }
        ViewLabel {
            text: "Pair once. Resume automatically."
            font.pixelSize: Typography.body
            color: Colors.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    ColumnLayout {
        objectName: "deviceList"
        visible: panel.receiver.trustedDevices.length > 0
        spacing: 12
        Layout.fillWidth: true
        Repeater {
            model: panel.receiver.trustedDevices
            delegate: TrustedDeviceRow {
                required property var modelData
                device: modelData
                isConnected: panel.receiver.statusKind === "connected"
                             && panel.receiver.statusDeviceID === modelData.id
                now: panel.now
                Layout.fillWidth: true
                onForgetAction: {
                    panel.devicePendingRevocation = modelData
                    panel.confirmingRevocation = true
                }
            }
        }
    }
    Rectangle {
        objectName: "emptyState"
        visible: panel.receiver.trustedDevices.length === 0
        radius: 16
        color: Colors.raisedBackground
        border.color: Colors.outline
        border.width: 1
        implicitHeight: Math.max(88, emptyColumn.implicitHeight + 24)
        Layout.fillWidth: true
        ColumnLayout {
            id: emptyColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: 12
            spacing: 12
            SymbolLabel {
                symbol: "iphone.slash"
                text: "No trusted devices yet"
                pixelSize: Typography.headline
                bold: true
                color: Colors.primaryText
                wraps: true
                Layout.fillWidth: true
            }
            ViewLabel {
                text: "Choose Add Device, then enter your Connection PIN on the iPhone or iPad."
                font.pixelSize: Typography.callout
                color: Colors.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
    ViewLabel {
        objectName: "trustNote"
        text: panel.receiver.keepsSecretsInKeyring
              ? "Trust credentials stay in this computer’s keyring. Nimbletrace does not use an account or cloud relay."
              : "Trust credentials stay private to this computer. Nimbletrace does not use an account or cloud relay."
        font.pixelSize: Typography.callout
        color: Colors.secondaryText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Item {
        Layout.fillHeight: true
    }
    ActionButton {
        objectName: "forgetAllButton"
        text: "Forget all devices"
        symbol: "trash"
        kind: "bordered"
        destructive: true
        enabled: panel.receiver.trustedDevices.length > 0
        hint: "Requires every device to pair again"
        onClicked: panel.forgetAllAction()
    }

    onConfirmingRevocationChanged: {
        if (confirmingRevocation && devicePendingRevocation !== null)
            forgetDeviceDialog.open()
    }

    ConfirmationDialog {
        id: forgetDeviceDialog
        objectName: "forgetDeviceDialog"
        title: "Forget this device?"
        message: panel.devicePendingRevocation
                 ? panel.devicePendingRevocation.name + " will need your Connection PIN before it can control this computer again."
                 : ""
        actionText: panel.devicePendingRevocation ? "Forget " + panel.devicePendingRevocation.name : ""
        onConfirmed: {
            panel.receiver.forgetDevice(panel.devicePendingRevocation.id)
            panel.devicePendingRevocation = null
        }
        onClosed: panel.confirmingRevocation = false
    }
}
