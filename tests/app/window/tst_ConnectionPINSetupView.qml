// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtTest
import Nimbletrace.Window

TestCase {
    id: testCase
    name: "ConnectionPINSetupView"
    width: 520
    height: 600
    visible: true
    when: windowShown

    readonly property string ruleMessage: "Use 8–12 unpredictable digits; avoid repeated or sequential patterns."
    property int cancelled: 0
    property int saved: 0

    Component {
        id: viewComponent
        ConnectionPINSetupView {
            width: 480
            onCancelAction: testCase.cancelled += 1
            onSavedAction: testCase.saved += 1
        }
    }

    function makeView(isChanging) {
        cancelled = 0
        saved = 0
        const view = createTemporaryObject(viewComponent, testCase,
                                           { receiver: fixture.receiver, isChanging: isChanging })
        waitForRendering(view)
        return view
    }

    function field(view, name) {
        return findChild(view, name)
    }

    function enter(view, pin, confirmation) {
        field(view, "pinField").text = pin
        field(view, "confirmationField").text = confirmation
    }

    function test_modes_data() {
        return [
            { tag: "create", isChanging: false, title: "Create your Connection PIN",
              save: "Save Connection PIN", cancel: false },
            { tag: "change", isChanging: true, title: "Change Connection PIN",
              save: "Save new PIN", cancel: true },
        ]
    }

    function test_modes(row) {
        fixture.reset(true, true)
        const view = makeView(row.isChanging)
        verify(findChild(view, "pinField").activeFocus, "the PIN field has focus when shown")
        compare(view.focusedField, "pin")
        compare(findChild(view, "savePINButton").text, row.save)
        compare(findChild(view, "cancelPINButton").visible, row.cancel)
        compare(field(view, "pinField").placeholderText, "8–12 digit PIN")
        // Qt withholds the accessible name of a password edit; the label is its description.
        compare(field(view, "pinField").Accessible.description, "New Connection PIN")
        compare(field(view, "confirmationField").placeholderText, "Confirm PIN")
        compare(field(view, "confirmationField").Accessible.description, "Confirm Connection PIN")
        compare(field(view, "pinField").echoMode, TextInput.Password)
        // Escape cancels only in change mode.
        keyClick(Qt.Key_Escape)
        compare(cancelled, row.cancel ? 1 : 0)
    }

    function test_failures_data() {
        return [
            { tag: "both empty", pin: "", confirmation: "", message: ruleMessage, focus: "pin" },
            { tag: "too short", pin: "4820", confirmation: "4820", message: ruleMessage, focus: "pin" },
            { tag: "sequential", pin: "12345678", confirmation: "12345678", message: ruleMessage, focus: "pin" },
            { tag: "not digits", pin: "48201a37", confirmation: "48201a37", message: ruleMessage, focus: "pin" },
            { tag: "mismatch", pin: "48201937", confirmation: "48201938",
              message: "The two PIN entries do not match.", focus: "confirmation" },
            { tag: "store fails", pin: "73914682", confirmation: "73914682", failWrites: true,
              message: "Nimbletrace Receiver could not save this PIN: its secret store did not take it, so the previous PIN stays in use.", focus: "" },
        ]
    }

    function test_failures(row) {
        fixture.reset(true, true)
        fixture.failSecretWrites(row.failWrites === true)
        const view = makeView(true)
        enter(view, row.pin, row.confirmation)
        field(view, "confirmationField").forceActiveFocus()
        const before = Announcements.history.length
        mouseClick(findChild(view, "savePINButton"))
        fixture.failSecretWrites(false)

        const validation = findChild(view, "connection-pin.validation")
        verify(validation.visible)
        compare(validation.text, row.message)
        compare(validation.symbol, "exclamation-circle-filled")
        verify(Qt.colorEqual(validation.color, Colors.criticalOnInk), "the ink card takes the dark value")
        compare(Announcements.history.slice(before), [row.message])
        compare(view.focusedField, row.focus)
        compare(field(view, "pinField").activeFocus, row.focus === "pin")
        compare(field(view, "confirmationField").activeFocus, row.focus === "confirmation")
        compare(field(view, "pinField").text, row.pin, "the fields keep what was typed")
        compare(field(view, "confirmationField").text, row.confirmation)
        compare(fixture.storedPIN(), fixture.validPIN, "the old PIN stays in force")
        compare(saved, 0)
    }

    function test_return_in_the_confirmation_field_saves() {
        fixture.reset(true, true)
        const view = makeView(true)
        field(view, "pinField").text = "73914682"
        field(view, "confirmationField").forceActiveFocus()
        keyClick("7"); keyClick("3"); keyClick("9"); keyClick("1")
        keyClick("4"); keyClick("6"); keyClick("8"); keyClick("2")
        keyClick(Qt.Key_Return)
        compare(saved, 1)
        compare(fixture.storedPIN(), "73914682")
        compare(field(view, "pinField").text, "")
        compare(field(view, "confirmationField").text, "")
    }

    function type(text) {
        for (const character of text)
            keyClick(character)
    }

    function test_letters_are_refused_as_typed_and_the_rule_said_at_once_data() {
        return [
            { tag: "in the PIN field", field: "pinField" },
            { tag: "in the confirmation field", field: "confirmationField" },
        ]
    }

    function test_letters_are_refused_as_typed_and_the_rule_said_at_once(row) {
        fixture.reset(true, true)
        const view = makeView(true)
        const typedInto = field(view, row.field)
        typedInto.forceActiveFocus()
        const before = Announcements.history.length
        type("48a")
        compare(typedInto.text, "48", "the letter is not taken")
        const validation = findChild(view, "connection-pin.validation")
        verify(validation.visible, "the rule shows before Save")
        compare(validation.text, ruleMessage)
        compare(Announcements.history.slice(before), [ruleMessage])
        verify(typedInto.activeFocus, "the focus stays where the person types")
        type("b-")
        compare(Announcements.history.slice(before), [ruleMessage], "said once, not per key")
        type("2")
        compare(typedInto.text, "482")
        verify(!validation.visible, "a digit ends the refusal")
    }

    function test_pasted_text_with_letters_is_refused_whole() {
        fixture.reset(true, true)
        const view = makeView(true)
        const pin = field(view, "pinField")
        pin.forceActiveFocus()
        pin.insert(0, "4820abc7")
        compare(pin.text, "")
    }

    function test_a_message_goes_as_the_person_types_data() {
        return [
            { tag: "mismatch, then a key in the confirmation", pin: "48201937",
              confirmation: "48201938", message: "The two PIN entries do not match.",
              key: Qt.Key_Backspace },
            { tag: "rules, then a digit in the PIN field", pin: "1234", confirmation: "1234",
              message: ruleMessage, key: Qt.Key_5 },
        ]
    }

    function test_a_message_goes_as_the_person_types(row) {
        fixture.reset(true, true)
        const view = makeView(true)
        enter(view, row.pin, row.confirmation)
        mouseClick(findChild(view, "savePINButton"))
        const validation = findChild(view, "connection-pin.validation")
        compare(validation.text, row.message)
        // The save put the focus in the field the message is about.
        keyClick(row.key)
        verify(!validation.visible, "the message no longer applies")
        compare(view.validationMessage, "")
    }

    // Save, Cancel and the note below keep their places whether a message shows or not, at
    // the width the window gives the view and at a narrow one where messages wrap.
    function test_messages_move_nothing_data() {
        return [
            { tag: "wide", width: 480 },
            { tag: "narrow", width: 300 },
        ]
    }

    function test_messages_move_nothing(row) {
        fixture.reset(true, true)
        const view = makeView(true)
        view.width = row.width
        const places = () => ["savePINButton", "cancelPINButton", "storageNote"].map(name => {
            const item = findChild(view, name)
            const at = item.mapToItem(view, 0, 0)
            return [name, at.x, at.y]
        })
        waitForRendering(view)
        const empty = places()
        const states = [
            ["1234", "1234", false],          // the rules
            ["48201937", "48201938", false],  // a mismatch
            ["73914682", "73914682", true],   // the store fails
        ]
        for (const [pin, confirmation, fails] of states) {
            fixture.failSecretWrites(fails)
            enter(view, pin, confirmation)
            mouseClick(findChild(view, "savePINButton"))
            fixture.failSecretWrites(false)
            verify(findChild(view, "connection-pin.validation").visible)
            waitForRendering(view)
            compare(places(), empty, view.validationMessage)
        }
        enter(view, "", "")
        field(view, "pinField").forceActiveFocus()
        type("7")
        waitForRendering(view)
        compare(places(), empty, "typing again")
    }

    function test_storage_note_follows_the_secret_store_data() {
        return [
            { tag: "keyring", keyring: true, text: "Stored in this computer’s keyring" },
            { tag: "files", keyring: false, text: "Stored privately on this computer" },
        ]
    }

    function test_storage_note_follows_the_secret_store(row) {
        fixture.keepsSecretsInKeyring = row.keyring
        fixture.reset(true, true)
        fixture.keepsSecretsInKeyring = true
        const view = makeView(false)
        verify(findChild(view, "storageNote").text === row.text)
    }
}
