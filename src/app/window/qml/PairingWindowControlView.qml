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

    readonly property string displayedPIN: revealsPIN ? receiver.connectionPIN : "•••• ••••"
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
            font.letterSpacing: 0.6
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
        TextEdit {
            objectName: "pinText"
            text: view.displayedPIN
            readOnly: true
            selectByMouse: true
            selectByKeyboard: true
            activeFocusOnPress: true
            font.family: Typography.monospaceFamily
            font.pixelSize: Typography.largeTitle
            font.bold: true
            font.letterSpacing: 3
            color: Colors.inkText
            selectionColor: Colors.accent
            selectedTextColor: "#FFFFFF"
            Layout.alignment: Qt.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: qsTr("Connection PIN")
            // The spoken value: the digits one by one while revealed.
            Accessible.description: view.revealsPIN ? ViewText.spokenPIN(view.receiver.connectionPIN)
                                                    : qsTr("Hidden")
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
