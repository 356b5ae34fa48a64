// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtTest
import QtQuick.Controls
import Nimbletrace.Window
import "WindowChecks.js" as Checks

TestCase {
    id: testCase
    name: "ContentView"
    width: 980
    height: 760
    visible: true
    when: windowShown

    readonly property string phoneA: "6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d"

    Component {
        id: contentComponent
        ContentView {
            anchors.fill: parent
        }
    }

    function makeContent(launchAtLogin) {
        const content = createTemporaryObject(contentComponent, testCase,
                                              { receiver: fixture.receiver,
                                                launchAtLogin: launchAtLogin || fixture.makeLaunchAtLogin(true) })
        waitForRendering(content)
        return content
    }

    function cleanup() {
        testCase.width = 980
        testCase.height = 760
        fixture.permissionGranted = true
        fixture.setDark(false)
    }

    function test_layout_follows_the_width_data() {
        return [
            { tag: "980 wide: side by side", width: 980, wide: true },
            { tag: "760 wide: stacked", width: 760, wide: false },
        ]
    }

    function test_layout_follows_the_width(row) {
        fixture.reset(true, true)
        testCase.width = row.width
        const content = makeContent()
        const status = findChild(content, "pairingStatusPanel")
        const devices = findChild(content, "trustedDevicesPanel")
        compare(content.isWide, row.wide)
        if (row.wide) {
            compare(status.y, devices.y)
            verify(devices.x >= status.x + status.width + 20 - 1)
            fuzzyCompare(status.width, devices.width, 1)
        } else {
            compare(status.x, devices.x)
            verify(devices.y >= status.y + status.height + 20 - 1)
        }
        compare(findChild(content, "settingsView").isWide, row.wide)
        compare(Checks.shortenedButtonLabels(content), [], "every button has room for its label")
        compare(findChild(content, "receiver.main").Accessible.name, "Nimbletrace Receiver controls")
    }

    function test_content_taller_than_the_window_shows_its_scroll_bar() {
        fixture.permissionGranted = false
        fixture.reset(true, true)
        fixture.pairDevice("Studio iPad", phoneA)
        testCase.width = 760
        testCase.height = 620
        const content = makeContent()
        const bar = findChild(content, "scrollIndicator")
        verify(findChild(content, "receiver.main").contentHeight > content.height)
        compare(bar.policy, ScrollBar.AlwaysOn)
        verify(bar.visible && bar.contentItem.visible && bar.contentItem.height > 0)
        verify(Checks.contrast(bar.contentItem.color, Colors.windowBackground) >= 3,
               "the handle stands out from the window")
    }

    function test_permission_panel_only_while_permission_is_missing() {
        fixture.permissionGranted = false
        fixture.reset(true, true)
        const content = makeContent()
        const panel = findChild(content, "pointerPermissionPanel")
        verify(panel.visible)
        mouseClick(findChild(panel, "checkPermissionButton"))
        verify(panel.visible, "still missing: the panel stays")
        // Counted from here: a controller of an earlier case may have asked by itself.
        const requestsBefore = fixture.permissionRequests()
        mouseClick(findChild(panel, "requestPointerPermissionButton"))
        compare(fixture.permissionRequests(), requestsBefore + 1)
        fixture.permissionGranted = true
        mouseClick(findChild(panel, "checkPermissionButton"))
        verify(!panel.visible)
        verify(panel.height === 0 || !panel.visible)
    }

    // In the window the panels share the row by their contents' widths: a revealed PIN wider
    // or taller than its mask would widen its panel, re-wrap the texts and move the buttons.
    function test_revealing_the_PIN_moves_nothing_data() {
        return [
            { tag: "side by side", width: 980 },
            { tag: "stacked", width: 760 },
            // Twelve digits are wider than the mask.
            { tag: "twelve digits, side by side", width: 980, pin: "739146820531" },
            { tag: "twelve digits, stacked", width: 760, pin: "739146820531" },
        ]
    }

    function test_revealing_the_PIN_moves_nothing(row) {
        fixture.reset(true, true)
        if (row.pin) {
            // The local client answers at once; the bridge says so in its signal.
            let saved = false
            const answered = ok => { saved = ok }
            fixture.receiver.connectionPINSaveAnswered.connect(answered)
            fixture.receiver.saveConnectionPIN(row.pin)
            fixture.receiver.connectionPINSaveAnswered.disconnect(answered)
            verify(saved, "the PIN was saved")
        }
        testCase.width = row.width
        const content = makeContent()
        const places = () => ["changePINButton", "revealButton", "addDeviceButton", "statusDetail",
                              "pairingStatusPanel", "trustedDevicesPanel"].map(name => {
            const item = findChild(content, name)
            const at = item.mapToItem(content, 0, 0)
            return [name, at.x, at.y, item.width, item.height]
        })
        const masked = places()
        mouseClick(findChild(content, "revealButton"))
        waitForRendering(content)
        verify(findChild(content, "pinText").shows(row.pin || fixture.validPIN), "revealed")
        compare(places(), masked)
        // And it fits: the reveal button stays inside its card.
        const reveal = findChild(content, "revealButton")
        const card = findChild(content, "pinArea")
        verify(reveal.mapToItem(card, 0, 0).x + reveal.width <= card.width - 24,
               "the reveal button lies inside the card")
    }

    function test_forget_all_dialog_data() {
        return [
            { tag: "cancel", confirm: false, remaining: 1 },
            { tag: "forget devices", confirm: true, remaining: 0 },
        ]
    }

    function test_forget_all_dialog(row) {
        fixture.reset(true, true)
        fixture.pairDevice("Studio iPad", phoneA)
        fixture.endSession(phoneA)
        const listeners = fixture.listenersCreated()
        const content = makeContent()
        mouseClick(findChild(content, "forgetAllButton"))
        const dialog = findChild(content, "forgetAllDialog")
        tryCompare(dialog, "opened", true)
        verify(content.confirmingReset)
        compare(dialog.title, "Forget all paired devices?")
        compare(dialog.message, "Every device will need to pair again using your Connection PIN after you choose Add Device.")
        compare(findChild(dialog.contentItem, "dialogActionButton").text, "Forget Devices")
        compare(findChild(dialog.contentItem, "dialogCancelButton").text, "Cancel")
        mouseClick(findChild(dialog.contentItem, row.confirm ? "dialogActionButton" : "dialogCancelButton"))
        tryCompare(dialog, "visible", false)
        verify(!content.confirmingReset)
        compare(fixture.trustedDeviceCount(), row.remaining)
        if (!row.confirm)
            compare(fixture.listenersCreated(), listeners, "cancel leaves the listener alone")
    }

    function test_palette_switch_recolours_without_recreating() {
        fixture.reset(true, true)
        const content = makeContent()
        const panel = findChild(content, "pairingStatusPanel")
        verify(Qt.colorEqual(content.color, "#F4F7FB"))
        verify(Qt.colorEqual(panel.color, "#FFFFFF"))
        fixture.setDark(true)
        compare(findChild(content, "pairingStatusPanel"), panel, "the same view")
        verify(Qt.colorEqual(content.color, "#0B111B"))
        verify(Qt.colorEqual(panel.color, "#111A27"))
    }

    function test_launch_at_login_with_a_refusing_autostart_folder() {
        fixture.reset(true, true)
        const content = makeContent(fixture.makeLaunchAtLogin(false))
        const toggle = findChild(content, "launchAtLoginToggle")
        const error = findChild(content, "launchAtLoginError")
        verify(!toggle.checked)
        verify(!error.visible)
        mouseClick(toggle)
        verify(!toggle.checked, "the toggle returns to the actual state")
        verify(error.visible)
        verify(error.text.startsWith("Could not "), error.text)
        compare(error.symbol, "exclamation-triangle-filled")
        verify(Qt.colorEqual(error.color, Colors.critical))
        verify(!fixture.autostartEntryExists())
    }

    function test_launch_at_login_turns_on_and_off() {
        fixture.reset(true, true)
        const content = makeContent(fixture.makeLaunchAtLogin(true))
        const toggle = findChild(content, "launchAtLoginToggle")
        mouseClick(toggle)
        verify(toggle.checked)
        verify(fixture.autostartEntryExists())
        verify(!findChild(content, "launchAtLoginError").visible)
        mouseClick(toggle)
        verify(!toggle.checked)
        verify(!fixture.autostartEntryExists())
    }

    function test_invert_scrolling_toggle_writes_the_service() {
        fixture.reset(true, true)
        const content = makeContent()
        const toggle = findChild(content, "invertScrollingToggle")
        verify(!toggle.checked)
        mouseClick(toggle)
        verify(fixture.receiver.invertIncomingScrolling)
        fixture.receiver.invertIncomingScrolling = false
        verify(!toggle.checked, "the toggle follows the service")
    }

    function test_invert_scrolling_that_cannot_be_kept_says_so_and_shows_the_kept_value() {
        fixture.reset(true, true)
        const content = makeContent()
        const toggle = findChild(content, "invertScrollingToggle")
        const error = findChild(content, "scrollingError")
        fixture.failPreferenceWrites(true)
        mouseClick(toggle)
        verify(!toggle.checked, "the toggle shows the value kept")
        verify(!fixture.receiver.invertIncomingScrolling)
        verify(error.visible)
        compare(error.text, "Could not save the scrolling setting: the preferences file cannot be written.")
        verify(Qt.colorEqual(error.color, Colors.critical))

        fixture.failPreferenceWrites(false)
        mouseClick(toggle)
        verify(toggle.checked)
        verify(!error.visible, "a change that is kept clears the message")
        mouseClick(toggle)  // the preference outlives the fixture's resets
        verify(!toggle.checked)
    }

    function test_quit_control_asks_the_receiver_to_quit() {
        fixture.reset(true, true)
        const content = makeContent()
        const button = findChild(content, "quitButton")
        compare(button.text, "Quit Nimbletrace Receiver")
        compare(fixture.quitRequests(), 0)
        mouseClick(button)
        compare(fixture.quitRequests(), 1)
    }
}
