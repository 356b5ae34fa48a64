// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Layouts
import Nimbletrace.Window

// What the receiver is doing, in one headline and one sentence, with the PIN setup or the
// pairing control below and, while a device is connected, whether its input arrives.
PanelSurface {
    id: panel
    required property ReceiverBridge receiver
    property bool isChangingPIN: false

    readonly property string statusHeadline: headlineFor(receiver.statusKind)
    readonly property string statusDetail: {
        // A locked keyring hides the PIN: the receiver's own message says so, never "no PIN".
        if (!receiver.secretsReadable)
            return receiver.statusMessage
        if (!receiver.hasConnectionPIN)
            return qsTr("Create a private Connection PIN before adding a new iPhone or iPad.")
        switch (receiver.statusKind) {
        case ReceiverBridge.Failed:
            return ViewText.failureDetail(receiver.statusMessage)
        case ReceiverBridge.Stopped:
            return qsTr("Preparing the local receiver.")
        case ReceiverBridge.Waiting:
            return receiver.isPairingWindowOpen
                    ? qsTr("Open Nimbletrace on your device, choose this computer, then enter your Connection PIN.")
                    : qsTr("Trusted devices reconnect automatically. Choose Add Device before pairing someone new.")
        }
        return qsTr("%1 is controlling this computer over your local network.").arg(receiver.statusDeviceName)
    }
    readonly property string headlineSymbol: {
        switch (receiver.statusKind) {
        case ReceiverBridge.Connected:
            return "check-circle-filled"
        case ReceiverBridge.Failed:
            return "exclamation-triangle-filled"
        case ReceiverBridge.Waiting:
            return "broadcast"
        }
        return "ellipsis-circle"
    }
    readonly property color headlineColor: receiver.statusKind === ReceiverBridge.Connected
                                           ? Colors.success
                                           : receiver.statusKind === ReceiverBridge.Failed
                                             ? Colors.critical : Colors.primaryText
    readonly property bool showsPINSetup: receiver.secretsReadable
                                          && (!receiver.hasConnectionPIN || isChangingPIN)

    function headlineFor(kind) {
        return ViewText.statusHeadline(receiver.hasConnectionPIN || !receiver.secretsReadable, kind,
                                       receiver.isPairingWindowOpen)
    }

    minimumHeight: 330

    Connections {
        target: panel.receiver
        function onStatusChanged() {
            Announcements.announce(panel.headlineFor(panel.receiver.statusKind))
        }
    }

    SymbolLabel {
        objectName: "receiver.status"
        symbol: panel.headlineSymbol
        text: panel.statusHeadline
        color: panel.headlineColor
        pixelSize: Typography.title2
        bold: true
        wraps: true
        Layout.fillWidth: true
    }
    ViewLabel {
        objectName: "statusDetail"
        text: panel.statusDetail
        font.pixelSize: Typography.body
        color: Colors.secondaryText
        wrapMode: Text.Wrap
        lineHeight: 1.1
        Layout.fillWidth: true
    }
    Loader {
        id: pinArea
        objectName: "pinArea"
        Layout.fillWidth: true
        sourceComponent: !panel.receiver.secretsReadable ? lockedComponent
                         : panel.showsPINSetup ? setupComponent : controlComponent
    }
    // The name phones list for this computer, or why they cannot find it and what to do;
    // below the PIN area, so that its arrival (a moment after the start) moves no control.
    SymbolLabel {
        objectName: "receiver.advertised-name"
        visible: panel.receiver.advertisedName !== ""
        symbol: "broadcast"
        text: ViewText.advertisedNameLine(panel.receiver.advertisedName)
        pixelSize: Typography.callout
        color: Colors.secondaryText
        wraps: true
        Layout.fillWidth: true
    }
    ColumnLayout {
        objectName: "receiver.advertising-warning"
        visible: panel.receiver.advertisingWarning !== ""
        spacing: 4
        Layout.fillWidth: true
        SymbolLabel {
            symbol: "exclamation-triangle-filled"
            text: ViewText.discoveryWarningHeadline()
            pixelSize: Typography.callout
            bold: true
            color: Colors.critical
            wraps: true
            Layout.fillWidth: true
        }
        ViewLabel {
            text: panel.receiver.advertisingWarning
            font.pixelSize: Typography.callout
            color: Colors.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    SymbolLabel {
        objectName: "receiver.input-status"
        visible: panel.receiver.statusKind === ReceiverBridge.Connected
        symbol: panel.receiver.hasReceivedInput ? "pulse-line" : "pointing-hand"
        text: panel.receiver.hasReceivedInput ? qsTr("Trackpad input received")
                                              : qsTr("Ready for pointer, click, drag, and scroll")
        pixelSize: Typography.callout
        color: Colors.secondaryText
        wraps: true
        Layout.fillWidth: true
    }
    SymbolLabel {
        objectName: "receiver.last-input-status"
        visible: panel.receiver.statusKind === ReceiverBridge.Waiting
                 && panel.receiver.hasReceivedInput
        symbol: "check-circle-filled"
        text: qsTr("Last trackpad input was received successfully")
        pixelSize: Typography.callout
        color: Colors.success
        wraps: true
        Layout.fillWidth: true
    }

    Component {
        id: setupComponent
        ConnectionPINSetupView {
            receiver: panel.receiver
            isChanging: panel.receiver.hasConnectionPIN
            onCancelAction: panel.isChangingPIN = false
            onSavedAction: panel.isChangingPIN = false
        }
    }
    Component {
        id: lockedComponent
        ViewLabel {
            objectName: "secretsLocked"
            text: panel.receiver.keepsSecretsInKeyring
                  ? qsTr("The keyring is locked. The Connection PIN and trusted devices come back once it is unlocked.")
                  : qsTr("The secret store cannot be read.")
            font.pixelSize: Typography.body
            color: Colors.secondaryText
            wrapMode: Text.Wrap
        }
    }
    Component {
        id: controlComponent
        PairingWindowControlView {
            receiver: panel.receiver
            onChangePINAction: panel.isChangingPIN = true
        }
    }
}
