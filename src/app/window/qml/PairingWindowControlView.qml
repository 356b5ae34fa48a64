// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Layouts
import Nimbletrace.Window

// The Connection PIN, masked until revealed, and the time-limited pairing window with its
// countdown.
InkSurface {
    id: view
    required property ReceiverBridge receiver
    property bool revealsPIN: false
    property string pairingError: ""
    // The timer's current time; the countdown is drawn from it.
    property double now: receiver.now()

    signal changePINAction()

    // The bridge holds the PIN only while it is shown, and overwrites it when hidden.
    onRevealsPINChanged: revealsPIN ? receiver.revealPIN() : receiver.hidePIN()
    Component.onDestruction: receiver.hidePIN()

    readonly property string countdownText: ViewText.countdownText(receiver.pairingWindowEndsAt, now)

    // The receiver answers later; a receiver that does not answer says so instead of a reason.
    function openPairing() {
        receiver.openPairingWindow()
    }

    function showPairingAnswer(opened, problem) {
        if (opened) {
            pairingError = ""
        } else {
            pairingError = problem !== "" ? problem
                                          : qsTr("Set a valid Connection PIN before adding a device.")
            Announcements.announce(pairingError)
        }
    }

    Connections {
        target: view.receiver
        function onPairingWindowAnswered(opened, problem) {
            view.showPairingAnswer(opened, problem)
        }
        // The receiver answers again: what it did not answer is no longer the news.
        function onReceiverAnsweringChanged() {
            if (view.receiver.receiverAnswering)
                view.pairingError = ""
        }
    }

    // Redraws the countdown from the current time.
    function redraw() {
        now = receiver.now()
    }

    Timer {
        interval: 1000
        repeat: true
        running: view.receiver.isPairingWindowOpen && view.receiver.hasPairingWindowEnd
        onRunningChanged: if (running) view.redraw()
        onTriggered: view.redraw()
    }

    RowLayout {
        spacing: 12
        Layout.fillWidth: true
        ViewLabel {
            text: qsTr("CONNECTION PIN")
            font.pixelSize: Typography.callout
            font.bold: true
            color: Colors.inkText
            Layout.alignment: Qt.AlignVCenter
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 12
        }
        ActionButton {
            objectName: "changePINButton"
            text: qsTr("Change PIN")
            symbol: "pencil"
            kind: "borderless"
            onInk: true
            Layout.alignment: Qt.AlignVCenter
            onClicked: view.changePINAction()
        }
    }
    RowLayout {
        spacing: 12
        Layout.fillWidth: true
        // Painted from the receiver's own copy of the PIN, which hiding wipes: a text item
        // would keep copies of it after that.
        RevealedPINText {
            id: pinText
            objectName: "pinText"
            receiver: view.receiver
            revealed: view.revealsPIN
            maskText: maskSize.text
            // As large as the mask and the PIN both need, so that revealing it moves
            // nothing: the bullets come from another font, taller than the digits, and a long
            // PIN is wider than the mask. Where the card is narrower than that (twelve digits
            // beside the button), both are drawn smaller alike rather than pushing the card
            // wider.
            readonly property real naturalWidth: Math.max(maskSize.width, digitsSize.width)
            readonly property real fit: width > 0 ? Math.min(1, width / naturalWidth) : 1
            font.family: Typography.monospaceFamily
            font.pixelSize: Math.floor(Typography.largeTitle * fit)
            font.bold: true
            font.letterSpacing: 3 * fit
            color: Colors.inkText
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: naturalWidth
            Layout.maximumWidth: naturalWidth
            Layout.minimumWidth: 0
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(maskSize.height, digitsSize.height)
            Accessible.role: Accessible.StaticText
            Accessible.name: qsTr("Connection PIN")
            // The spoken value: the digits one by one while revealed.
            Accessible.description: view.revealsPIN ? view.receiver.spokenRevealedPIN
                                                    : qsTr("Hidden")
        }
        // The PIN's two forms at the full size.
        Text {
            id: maskSize
            visible: false
            text: "•••• ••••"
            font.family: Typography.monospaceFamily
            font.pixelSize: Typography.largeTitle
            font.bold: true
            font.letterSpacing: 3
        }
        Text {
            id: digitsSize
            visible: false
            // The PIN's own length: the font gives every digit one width.
            text: "0".repeat(view.receiver.connectionPINLength)
            font: maskSize.font
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 12
        }
        ActionButton {
            objectName: "revealButton"
            text: view.revealsPIN ? qsTr("Hide PIN") : qsTr("Reveal PIN")
            // Room for the other label too, so that the button keeps its width.
            reservedText: view.revealsPIN ? qsTr("Reveal PIN") : qsTr("Hide PIN")
            symbol: view.revealsPIN ? "eye-crossed-out" : "eye"
            kind: "bordered"
            tint: Colors.accentOnInk
            onInk: true
            Layout.alignment: Qt.AlignVCenter
            onClicked: view.revealsPIN = !view.revealsPIN
        }
    }
    ColumnLayout {
        objectName: "openPairingBlock"
        visible: view.receiver.isPairingWindowOpen
        spacing: 12
        Layout.fillWidth: true
        SymbolLabel {
            symbol: "broadcast"
            text: qsTr("Pairing is open for one new device")
            pixelSize: Typography.headline
            bold: true
            color: Colors.inkText
            wraps: true
            Layout.fillWidth: true
        }
        ViewLabel {
            objectName: "countdown"
            visible: view.receiver.hasPairingWindowEnd
            text: view.countdownText
            font.pixelSize: Typography.callout
            color: Colors.inkText
            Accessible.role: Accessible.StaticText
            Accessible.name: qsTr("Pairing window time remaining")
            Accessible.description: view.countdownText
        }
        ActionButton {
            objectName: "closePairingButton"
            text: qsTr("Close pairing")
            symbol: "cross-circle"
            kind: "bordered"
            onInk: true
            onClicked: view.receiver.closePairingWindow()
        }
    }
    ColumnLayout {
        objectName: "closedPairingBlock"
        visible: !view.receiver.isPairingWindowOpen
        spacing: 12
        Layout.fillWidth: true
        ViewLabel {
            text: qsTr("Trusted devices reconnect automatically. Open pairing only when adding someone new.")
            font.pixelSize: Typography.callout
            color: Colors.inkText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        ActionButton {
            objectName: "addDeviceButton"
            text: qsTr("Add a device")
            symbol: "plus"
            kind: "prominent"
            tint: Colors.accent
            onInk: true
            onClicked: view.openPairing()
        }
    }
    SymbolLabel {
        objectName: "pairingError"
        visible: view.pairingError !== ""
        symbol: "exclamation-circle-filled"
        text: view.pairingError
        pixelSize: Typography.callout
        color: Colors.criticalOnInk
        wraps: true
        Layout.fillWidth: true
    }
}
