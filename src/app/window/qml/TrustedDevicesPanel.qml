// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Nimbletrace.Window

// The devices that may reconnect without the PIN, the one connected now, and the ways to
// forget one device (after a confirmation) or all of them (the window confirms that).
PanelSurface {
    id: panel
    required property ReceiverBridge receiver
    // The device the forget dialog asks about; its id is empty while there is none.
    property string pendingDeviceID
    property string pendingDeviceName
    property bool confirmingRevocation: false
    property double now: receiver.now()

    signal forgetAllAction()

    minimumHeight: 330

    // A "Last seen" time under a minute old counts seconds, so it is redrawn every second;
    // after that every minute.
    readonly property bool seesRecentDevice: receiver.trustedDevices.latestSeenAt > 0
                                             && now - receiver.trustedDevices.latestSeenAt < 60

    fillsHeight: true

    // Keeps the rows' "Last seen" times current.
    Timer {
        objectName: "lastSeenTimer"
        interval: panel.seesRecentDevice ? 1000 : 60000
        repeat: true
        running: panel.receiver.trustedDevices.count > 0
        onTriggered: panel.now = panel.receiver.now()
    }
    Connections {
        target: panel.receiver.trustedDevices
        function onModelReset() {
            panel.now = panel.receiver.now()
        }
    }

    ColumnLayout {
        spacing: 4
        Layout.fillWidth: true
        SymbolLabel {
            symbol: "key-filled"
            text: qsTr("Trusted devices")
            pixelSize: Typography.title2
            bold: true
            color: Colors.primaryText
        }
        ViewLabel {
            text: qsTr("Pair once. Resume automatically.")
            font.pixelSize: Typography.body
            color: Colors.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    // Rows are made only for the part of the list in view, so a thousand devices cost what a
    // few do; past a few rows the list scrolls inside itself, and the settings below stay a
    // short way down the window.
    ListView {
        id: deviceList
        objectName: "deviceList"
        readonly property real maximumHeight: Math.round(Typography.body * 26)
        visible: count > 0
        spacing: 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        implicitHeight: Math.min(contentHeight, maximumHeight)
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
        model: panel.receiver.trustedDevices
        ScrollBar.vertical: ScrollIndicatorBar {
            policy: deviceList.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }
        delegate: TrustedDeviceRow {
            id: deviceRow
            isConnected: panel.receiver.statusKind === ReceiverBridge.Connected
                         && panel.receiver.statusDeviceID === deviceRow.deviceID
            now: panel.now
            // A locked keyring refuses every change: its devices cannot be forgotten until then.
            canForget: panel.receiver.secretsReadable
            // Room for the scroll bar while there is one.
            width: ListView.view.width - (ListView.view.interactive ? 16 : 0)
            onForgetAction: {
                panel.pendingDeviceID = deviceRow.deviceID
                panel.pendingDeviceName = deviceRow.name
                panel.confirmingRevocation = true
            }
        }
    }
    // While the keyring is locked the list is not known to be whole (or is not known at all):
    // the panel says where the devices are, and offers the Secret Service's own unlock prompt.
    ColumnLayout {
        objectName: "keyringLocked"
        visible: !panel.receiver.secretsReadable
        spacing: 8
        Layout.fillWidth: true
        ViewLabel {
            objectName: "keyringLockedText"
            text: panel.receiver.keepsSecretsInKeyring
                  ? qsTr("The trusted devices are kept in the locked keyring. Unlock it to see or change them.")
                  : qsTr("The trusted devices cannot be read from their store.")
            font.pixelSize: Typography.callout
            color: Colors.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        ActionButton {
            objectName: "unlockKeyringButton"
            visible: panel.receiver.keepsSecretsInKeyring
            text: qsTr("Unlock keyring")
            symbol: "key-filled"
            kind: "bordered"
            enabled: !keyringUnlocker.isAsking
            hint: qsTr("The keyring asks for its password itself")
            onClicked: keyringUnlocker.unlock()
        }
        ViewLabel {
            visible: keyringUnlocker.errorMessage !== ""
            text: keyringUnlocker.errorMessage
            font.pixelSize: Typography.callout
            color: Colors.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        KeyringUnlocker {
            id: keyringUnlocker
        }
    }
    Rectangle {
        objectName: "emptyState"
        visible: panel.receiver.trustedDevices.count === 0 && panel.receiver.secretsReadable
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
                symbol: "phone-crossed-out"
                text: qsTr("No trusted devices yet")
                pixelSize: Typography.headline
                bold: true
                color: Colors.primaryText
                wraps: true
                Layout.fillWidth: true
            }
            ViewLabel {
                text: qsTr("Choose Add Device, then enter your Connection PIN on the iPhone or iPad.")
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
              ? qsTr("Trust credentials stay in this computer’s keyring. Nimbletrace does not use an account or cloud relay.")
              : qsTr("Trust credentials stay private to this computer. Nimbletrace does not use an account or cloud relay.")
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
        text: qsTr("Forget all devices")
        symbol: "trash"
        kind: "bordered"
        destructive: true
        enabled: panel.receiver.trustedDevices.count > 0 && panel.receiver.secretsReadable
        hint: qsTr("Requires every device to pair again")
        onClicked: panel.forgetAllAction()
    }

    onConfirmingRevocationChanged: {
        if (confirmingRevocation && pendingDeviceID !== "")
            forgetDeviceDialog.open()
    }

    ConfirmationDialog {
        id: forgetDeviceDialog
        objectName: "forgetDeviceDialog"
        title: qsTr("Forget this device?")
        message: panel.pendingDeviceID !== ""
                 ? qsTr("%1 will need your Connection PIN before it can control this computer again.")
                       .arg(panel.pendingDeviceName)
                 : ""
        actionText: panel.pendingDeviceID !== "" ? qsTr("Forget %1").arg(panel.pendingDeviceName) : ""
        onConfirmed: {
            panel.receiver.forgetDevice(panel.pendingDeviceID)
            panel.pendingDeviceID = ""
            panel.pendingDeviceName = ""
        }
        onClosed: panel.confirmingRevocation = false
    }
}
