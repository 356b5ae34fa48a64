// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtTest
import Nimbletrace.Window

// The keyboard as Linux users expect it: (focused control, key) → effect. Enter and Space
// press the focused button, whatever its kind; Enter in a PIN field is the default action;
// Escape cancels the change mode and the dialogs; Enter on Cancel saves nothing.
TestCase {
    id: testCase
    name: "Keyboard"
    width: 980
    height: 760
    visible: true
    when: windowShown

    readonly property string phoneA: "6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d"
    readonly property string newPIN: "73915062"
    property int requestsBefore: 0

    Component {
        id: contentComponent
        ContentView {
            anchors.fill: parent
        }
    }

    function cleanup() {
        fixture.permissionGranted = true
    }

    // The window with a stored PIN and one trusted device; in change mode when `changing`,
    // with the new PIN typed into both fields.
    function arrange(state) {
        fixture.reset(true, true)
        fixture.pairDevice("Studio iPad", phoneA)
        fixture.endSession(phoneA)
        if (state === "create")
            fixture.restart(true)
        fixture.permissionGranted = false
        const content = createTemporaryObject(contentComponent, testCase,
                                              { receiver: fixture.receiver,
                                                launchAtLogin: fixture.makeLaunchAtLogin(true) })
        waitForRendering(content)
        const panel = findChild(content, "pairingStatusPanel")
        if (state === "change" || state === "create") {
            if (state === "change")
                panel.isChangingPIN = true
            waitForRendering(content)
            findChild(content, "pinField").text = newPIN
            findChild(content, "confirmationField").text = newPIN
        }
        if (state === "pairing open")
            fixture.receiver.openPairingWindow()
        if (state === "dialog") {
            mouseClick(findChild(content, "forgetDeviceButton"))
            tryCompare(findChild(content, "forgetDeviceDialog"), "opened", true)
        }
        return content
    }

    function showsSetup(content) {
        return findChild(content, "pinField") !== null
    }

    function test_key_on_control_data() {
        const stored = () => fixture.storedPIN()
        return [
            { tag: "Enter on Cancel leaves change mode and saves nothing", state: "change",
              focus: "cancelPINButton", key: Qt.Key_Return,
              check: c => !showsSetup(c) && stored() === fixture.validPIN },
            { tag: "keypad Enter on Cancel saves nothing", state: "change",
              focus: "cancelPINButton", key: Qt.Key_Enter,
              check: c => !showsSetup(c) && stored() === fixture.validPIN },
            { tag: "Space on Cancel", state: "change", focus: "cancelPINButton", key: Qt.Key_Space,
              check: c => !showsSetup(c) && stored() === fixture.validPIN },
            { tag: "Enter on Save saves", state: "change", focus: "savePINButton", key: Qt.Key_Return,
              check: c => !showsSetup(c) && stored() === newPIN },
            { tag: "Space on Save saves", state: "change", focus: "savePINButton", key: Qt.Key_Space,
              check: c => !showsSetup(c) && stored() === newPIN },
            { tag: "Enter in the PIN field saves", state: "change", focus: "pinField", key: Qt.Key_Return,
              check: c => !showsSetup(c) && stored() === newPIN },
            { tag: "Enter in the confirmation field saves", state: "create", focus: "confirmationField",
              key: Qt.Key_Return, check: c => !showsSetup(c) && stored() === newPIN },
            { tag: "Escape in change mode cancels", state: "change", focus: "pinField", key: Qt.Key_Escape,
              check: c => !showsSetup(c) && stored() === fixture.validPIN },
            { tag: "Escape in create mode does nothing", state: "create", focus: "pinField",
              key: Qt.Key_Escape, check: c => showsSetup(c) && stored() === "" },
            { tag: "Enter on Reveal PIN (bordered on ink)", state: "control", focus: "revealButton",
              key: Qt.Key_Return, check: c => findChild(c, "pinText").text === fixture.validPIN },
            { tag: "Space on Reveal PIN", state: "control", focus: "revealButton", key: Qt.Key_Space,
              check: c => findChild(c, "pinText").text === fixture.validPIN },
            { tag: "Enter on Change PIN (borderless)", state: "control", focus: "changePINButton",
              key: Qt.Key_Return, check: c => showsSetup(c) },
            { tag: "Enter on Add a device (prominent)", state: "control", focus: "addDeviceButton",
              key: Qt.Key_Return, check: c => fixture.receiver.isPairingWindowOpen },
            { tag: "Enter on Close pairing", state: "pairing open", focus: "closePairingButton",
              key: Qt.Key_Return, check: c => !fixture.receiver.isPairingWindowOpen },
            { tag: "Enter on a row's forget button", state: "control", focus: "forgetDeviceButton",
              key: Qt.Key_Return, check: c => findChild(c, "forgetDeviceDialog").opened },
            { tag: "Enter on Forget all devices (destructive)", state: "control", focus: "forgetAllButton",
              key: Qt.Key_Return, check: c => c.confirmingReset },
            { tag: "Enter on Check permission again", state: "control", focus: "checkPermissionButton",
              key: Qt.Key_Return, before: () => fixture.permissionGranted = true,
              check: c => !findChild(c, "pointerPermissionPanel").visible },
            { tag: "Enter on Allow cursor control", state: "control", focus: "requestPointerPermissionButton",
              key: Qt.Key_Return, before: () => testCase.requestsBefore = fixture.permissionRequests(),
              check: c => fixture.permissionRequests() === testCase.requestsBefore + 1 },
            { tag: "Space on a toggle", state: "control", focus: "invertScrollingToggle", key: Qt.Key_Space,
              check: c => fixture.receiver.invertIncomingScrolling },
            { tag: "dialog: Enter on the focused Cancel forgets nothing", state: "dialog", focus: "",
              key: Qt.Key_Return,
              check: c => !findChild(c, "forgetDeviceDialog").visible && fixture.trustedDeviceCount() === 1 },
            { tag: "dialog: Escape forgets nothing", state: "dialog", focus: "", key: Qt.Key_Escape,
              check: c => !findChild(c, "forgetDeviceDialog").visible && fixture.trustedDeviceCount() === 1 },
            { tag: "dialog: Enter on the action forgets", state: "dialog", focus: "dialogActionButton",
              key: Qt.Key_Return,
              check: c => !findChild(c, "forgetDeviceDialog").visible && fixture.trustedDeviceCount() === 0 },
            { tag: "dialog: Space on the action forgets", state: "dialog", focus: "dialogActionButton",
              key: Qt.Key_Space,
              check: c => !findChild(c, "forgetDeviceDialog").visible && fixture.trustedDeviceCount() === 0 },
        ]
    }

    function test_key_on_control(row) {
        const content = arrange(row.state)
        if (row.focus !== "") {
            const dialog = findChild(content, "forgetDeviceDialog")
            const control = findChild(dialog.opened ? dialog.contentItem : content, row.focus)
            verify(control, row.focus)
            control.forceActiveFocus(Qt.TabFocusReason)
            verify(control.activeFocus)
        }
        if (row.before)
            row.before()
        keyClick(row.key)
        waitForRendering(content)
        tryVerify(() => row.check(content), 1000, row.tag)
    }

    function test_dialog_opens_with_a_visible_ring_on_cancel() {
        const content = arrange("dialog")
        const cancel = findChild(findChild(content, "forgetDeviceDialog").contentItem, "dialogCancelButton")
        verify(cancel.activeFocus)
        verify(cancel.focusRing.visible)
    }

    function test_tab_order_in_the_change_mode() {
        const content = arrange("change")
        const order = ["pinField", "confirmationField", "savePINButton", "cancelPINButton"]
        findChild(content, order[0]).forceActiveFocus(Qt.TabFocusReason)
        for (let i = 1; i < order.length; ++i) {
            keyClick(Qt.Key_Tab)
            verify(findChild(content, order[i]).activeFocus, order[i])
            if (findChild(content, order[i]).focusRing)
                verify(findChild(content, order[i]).focusRing.visible, "ring on " + order[i])
        }
    }

    // A long device list makes rows only for what is in view, and the settings stay a short
    // way down the window and next in the Tab order after the list's rows.
    function test_settings_stay_near_and_reachable_past_a_long_device_list() {
        fixture.reset(true, true)
        fixture.addMigratedDevices(300)
        fixture.permissionGranted = true
        const content = createTemporaryObject(contentComponent, testCase,
                                              { receiver: fixture.receiver,
                                                launchAtLogin: fixture.makeLaunchAtLogin(true) })
        waitForRendering(content)
        const list = findChild(content, "deviceList")
        compare(list.count, 300)
        let made = 0
        for (let i = 0; i < list.count; ++i)
            made += list.itemAtIndex(i) !== null ? 1 : 0
        verify(made > 0 && made < 20, made + " rows made")
        const settings = findChild(content, "settingsView")
        const top = settings.mapToItem(content, 0, 0).y
        verify(top < 2 * content.height, "settings at " + top)

        findChild(content, "forgetAllButton").forceActiveFocus(Qt.TabFocusReason)
        const toggle = findChild(content, "launchAtLoginToggle")
        for (let presses = 0; presses < 5 && !toggle.activeFocus; ++presses)
            keyClick(Qt.Key_Tab)
        verify(toggle.activeFocus, "Tab reaches the settings")
    }

    function test_ctrl_w_closes_the_window() {
        fixture.reset(true, true)
        const component = Qt.createComponent("qrc:/qt/qml/Nimbletrace/Window/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        const window = createTemporaryObject(component, testCase, { receiver: fixture.receiver })
        window.requestActivate()
        tryCompare(window, "active", true)
        keySequence("Ctrl+W")
        tryCompare(window, "visible", false)
    }
}
