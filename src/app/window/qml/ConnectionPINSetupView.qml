// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Layouts
import Nimbletrace.Window

// Creates or replaces the Connection PIN: asked twice, checked against the PIN rules, then
// handed to the receiver.
InkSurface {
    id: view
    required property ReceiverBridge receiver
    property bool isChanging: false
    property string validationMessage: ""
    // "pin", "confirmation" or "" (no field has focus).
    property string focusedField: ""

    readonly property string rulesMessage: ViewText.pinRulesMessage()
    readonly property string mismatchMessage: qsTr("The two PIN entries do not match.")
    readonly property string saveFailureMessage: qsTr("Nimbletrace Receiver could not save this PIN: its secret store did not take it, so the previous PIN stays in use.")

    signal cancelAction()
    signal savedAction()

    // A character other than a digit, refused as it was typed: the rule is said at once, and
    // the focus stays where the person types.
    function refuseCharacter() {
        if (validationMessage === rulesMessage)
            return
        validationMessage = rulesMessage
        Announcements.announce(rulesMessage)
    }

    // The message spoke of what the fields held; once they change it no longer applies.
    function fieldEdited() {
        validationMessage = ""
    }

    function showValidation(message, field) {
        validationMessage = message
        focusField(field)
        Announcements.announce(message)
    }

    function focusField(field) {
        focusedField = field
        if (field === "pin")
            pinField.forceActiveFocus()
        else if (field === "confirmation")
            confirmationField.forceActiveFocus()
        else
            view.forceActiveFocus()
    }

    function save() {
        validationMessage = ""
        if (!receiver.isAcceptablePIN(pinField.text)) {
            showValidation(rulesMessage, "pin")
            return
        }
        if (pinField.text !== confirmationField.text) {
            showValidation(mismatchMessage, "confirmation")
            return
        }
        receiver.saveConnectionPIN(pinField.text)
    }

    function showSaveAnswer(saved, problem) {
        if (saved) {
            pinField.text = ""
            confirmationField.text = ""
            savedAction()
        } else {
            showValidation(problem !== "" ? problem
                                          : saveFailureMessage, "")
        }
    }

    Connections {
        target: view.receiver
        function onConnectionPINSaveAnswered(saved, problem) {
            view.showSaveAnswer(saved, problem)
        }
    }

    function cancel() {
        if (isChanging)
            cancelAction()
    }

    Component.onCompleted: focusField("pin")

    // Escape anywhere in the view is the cancel action. Enter in either field is the
    // default action; on a button, Enter presses that button (Cancel saves nothing).
    Keys.onEscapePressed: event => {
        event.accepted = isChanging
        cancel()
    }

    ViewLabel {
        text: view.isChanging ? qsTr("Change Connection PIN") : qsTr("Create your Connection PIN")
        font.pixelSize: Typography.headline
        font.bold: true
        color: Colors.inkText
    }
    ViewLabel {
        text: qsTr("Choose 8–12 unpredictable digits. Avoid repeated or sequential patterns.")
        font.pixelSize: Typography.callout
        color: Colors.inkText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    PINField {
        id: pinField
        objectName: "pinField"
        placeholderText: qsTr("8–12 digit PIN")
        accessibleName: qsTr("New Connection PIN")
        Layout.fillWidth: true
        onAccepted: view.save()
        onTextEdited: view.fieldEdited()
        onRefusedCharacter: view.refuseCharacter()
        onActiveFocusChanged: view.focusedField = activeFocus ? "pin"
                                        : (view.focusedField === "pin" ? "" : view.focusedField)
    }
    PINField {
        id: confirmationField
        objectName: "confirmationField"
        placeholderText: qsTr("Confirm PIN")
        accessibleName: qsTr("Confirm Connection PIN")
        Layout.fillWidth: true
        onAccepted: view.save()
        onTextEdited: view.fieldEdited()
        onRefusedCharacter: view.refuseCharacter()
        onActiveFocusChanged: view.focusedField = activeFocus ? "confirmation"
                                        : (view.focusedField === "confirmation" ? "" : view.focusedField)
    }
    MessageLine {
        labelName: "connection-pin.validation"
        symbol: "exclamation-circle-filled"
        text: view.validationMessage
        pixelSize: Typography.callout
        color: Colors.criticalOnInk
        reservedTexts: [view.rulesMessage, view.mismatchMessage, view.saveFailureMessage]
        Layout.fillWidth: true
    }
    RowLayout {
        spacing: 12
        ActionButton {
            objectName: "savePINButton"
            text: view.isChanging ? qsTr("Save new PIN") : qsTr("Save Connection PIN")
            symbol: "check"
            kind: "prominent"
            tint: Colors.accent
            onInk: true
            onClicked: view.save()
        }
        ActionButton {
            objectName: "cancelPINButton"
            visible: view.isChanging
            text: qsTr("Cancel")
            kind: "bordered"
            onInk: true
            onClicked: view.cancel()
        }
    }
    SymbolLabel {
        objectName: "storageNote"
        symbol: "key-filled"
        text: view.receiver.keepsSecretsInKeyring ? qsTr("Stored in this computer’s keyring")
                                                  : qsTr("Stored privately on this computer")
        pixelSize: Typography.callout
        color: Colors.inkText
        wraps: true
        Layout.fillWidth: true
    }
}
