// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Window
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
        testCase.width = 980
        testCase.height = 760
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
              key: Qt.Key_Return, check: c => findChild(c, "pinText").shows(fixture.validPIN) },
            { tag: "Space on Reveal PIN", state: "control", focus: "revealButton", key: Qt.Key_Space,
              check: c => findChild(c, "pinText").shows(fixture.validPIN) },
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

    readonly property var fourDevices: [
        ["Studio iPad", "6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d"],
        ["Kitchen iPhone", "0b6a2f44-1c7e-4e59-8d3a-5f2e7c9b1a04"],
        ["Desk iPhone", "8c2d4e6f-1a3b-4c5d-9e7f-0a1b2c3d4e5f"],
        ["Travel iPad", "3e5f7a9b-2c4d-4e6f-8a0b-1c2d3e4f5a6b"],
    ]

    // The window with four trusted devices and the permission missing, as large as its first
    // size on a screen of `screen` device pixels at the scale this test runs at.
    function arrangeFourDevices(screen) {
        fixture.reset(true, true)
        for (const [name, id] of fourDevices) {
            fixture.pairDevice(name, id)
            fixture.endSession(id)
        }
        fixture.permissionGranted = false
        fixture.restart(false)
        const scale = Screen.devicePixelRatio
        testCase.width = Math.min(980, Math.floor(screen[0] / scale))
        testCase.height = Math.min(760, Math.floor(screen[1] / scale))
        const content = createTemporaryObject(contentComponent, testCase,
                                              { receiver: fixture.receiver,
                                                launchAtLogin: fixture.makeLaunchAtLogin(true) })
        waitForRendering(content)
        return content
    }

    function focusedItem() {
        return testCase.Window.activeFocusItem
    }

    // The focused control lies wholly inside the scroll view's viewport.
    function verifyFocusVisible(content, what) {
        const item = focusedItem()
        verify(item && item.visible, what + ": nothing visible has focus")
        const viewport = findChild(content, "receiver.main")
        const place = item.mapToItem(viewport, 0, 0, item.width, item.height)
        const where = what + ": " + (item.objectName || item) + " at " + place.x + ", " + place.y
                      + " in " + viewport.width + " x " + viewport.height
        verify(place.y >= 0 && place.y + place.height <= viewport.height, where)
        verify(place.x >= 0 && place.x + place.width <= viewport.width, where)
    }

    function test_tab_walk_keeps_the_focus_in_view_data() {
        return [
            { tag: "1280 x 800", screen: [1280, 800] },
            { tag: "1024 x 600", screen: [1024, 600] },
        ]
    }

    function test_tab_walk_keeps_the_focus_in_view(row) {
        const content = arrangeFourDevices(row.screen)
        const viewport = findChild(content, "receiver.main")
        verify(viewport.contentHeight > viewport.height, "the content scrolls at this size")
        findChild(content, "changePINButton").forceActiveFocus(Qt.TabFocusReason)
        const first = focusedItem()
        const seen = []
        for (let step = 0; step < 40; ++step) {
            verifyFocusVisible(content, "after " + step + " Tabs")
            waitForRendering(content)
            seen.push(focusedItem().objectName)
            keyClick(Qt.Key_Tab)
            if (focusedItem() === first)
                break
        }
        compare(focusedItem(), first, "the walk came round: " + seen)
        verify(seen.indexOf("quitButton") >= 0 && seen.indexOf("requestPointerPermissionButton") >= 0,
               "the walk passed every panel: " + seen)
        // The way back up, from the top to the last control and on.
        for (let step = 0; step < 3; ++step) {
            keyClick(Qt.Key_Backtab)
            verifyFocusVisible(content, "after " + (step + 1) + " Shift+Tabs")
        }
    }

    // Every state the screenshots show, walked by Tab as the window's own check of what the
    // AT-SPI walk reads (which cannot reach a locked keyring or a test's fake receiver): each
    // control Tab reaches is shown, enabled, named and of a role; and every control left out
    // of the walk is one that is disabled.
    function test_every_control_tab_reaches_is_named_data() {
        const device = "6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d"
        return [
            { tag: "no PIN", arrange: () => fixture.reset(false, true) },
            { tag: "PIN set", arrange: () => fixture.reset(true, true) },
            { tag: "pairing open", arrange: () => { fixture.reset(true, true); fixture.receiver.openPairingWindow() } },
            { tag: "connected", arrange: () => { fixture.reset(true, true); fixture.pairDevice("Studio iPad", device) } },
            { tag: "locked keyring", arrange: () => { fixture.reset(true, true); fixture.restartWithUnreadableSecrets() } },
            { tag: "permission missing", arrange: () => { fixture.permissionGranted = false; fixture.reset(true, true) } },
        ]
    }

    function test_every_control_tab_reaches_is_named(row) {
        row.arrange()
        const content = createTemporaryObject(contentComponent, testCase,
                                              { receiver: fixture.receiver,
                                                launchAtLogin: fixture.makeLaunchAtLogin(true) })
        waitForRendering(content)
        const first = findChild(content, "receiver.main").contentItem.nextItemInFocusChain(true)
        first.forceActiveFocus(Qt.TabFocusReason)
        const reached = []
        for (let step = 0; step < 40; ++step) {
            const item = focusedItem()
            const name = item.accessibleName !== undefined ? item.accessibleName : item.Accessible.name
            verify(item.visible && item.enabled, row.tag + ": " + item)
            verify(name, row.tag + ": a control without a name: " + item)
            verify(item.Accessible.role !== Accessible.NoRole, row.tag + ": " + name + " has no role")
            reached.push(name)
            keyClick(Qt.Key_Tab)
            if (focusedItem() === first)
                break
        }
        compare(focusedItem(), first, row.tag + ": the walk came round: " + reached)
        verify(reached.indexOf("Quit Nimbletrace Receiver") >= 0, row.tag + ": " + reached)
        const forgetAll = findChild(content, "forgetAllButton")
        compare(reached.indexOf("Forget all devices") >= 0, forgetAll.enabled,
                row.tag + ": Forget all devices is reached exactly when it can be used")
    }

    // A focused control that goes away leaves the focus on a visible control nearby: the
    // panel that took its place, or the next one.
    function test_focus_moves_on_when_its_control_goes_data() {
        return [
            { tag: "permission granted", focus: "checkPermissionButton",
              act: c => { fixture.permissionGranted = true; keyClick(Qt.Key_Return) },
              gone: c => !findChild(c, "pointerPermissionPanel").visible },
            { tag: "PIN saved", focus: "confirmationField", change: true,
              act: c => keyClick(Qt.Key_Return), gone: c => findChild(c, "pinField") === null },
            { tag: "pairing closed", focus: "closePairingButton", open: true,
              act: c => keyClick(Qt.Key_Return), gone: c => !fixture.receiver.isPairingWindowOpen },
        ]
    }

    function test_focus_moves_on_when_its_control_goes(row) {
        const content = arrangeFourDevices([1024, 600])
        if (row.open)
            fixture.receiver.openPairingWindow()
        if (row.change) {
            findChild(content, "pairingStatusPanel").isChangingPIN = true
            waitForRendering(content)
            findChild(content, "pinField").text = newPIN
            findChild(content, "confirmationField").text = newPIN
        }
        waitForRendering(content)
        findChild(content, row.focus).forceActiveFocus(Qt.TabFocusReason)
        waitForRendering(content)
        row.act(content)
        tryVerify(() => row.gone(content), 1000)
        tryVerify(() => focusedItem() && focusedItem().activeFocusOnTab, 1000,
                  "a control has the focus again")
        waitForRendering(content)
        verifyFocusVisible(content, row.tag)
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
