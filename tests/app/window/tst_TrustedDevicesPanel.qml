// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtTest
import Nimbletrace.Window

TestCase {
    id: testCase
    name: "TrustedDevicesPanel"
    width: 560
    height: 700
    visible: true
    when: windowShown

    readonly property string phoneA: "6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d"
    readonly property string phoneB: "0b6a2f44-1c7e-4e59-8d3a-5f2e7c9b1a04"
    property int forgetAllRequests: 0

    Component {
        id: panelComponent
        TrustedDevicesPanel {
            width: 520
            onForgetAllAction: testCase.forgetAllRequests += 1
        }
    }

    function makePanel() {
        forgetAllRequests = 0
        const panel = createTemporaryObject(panelComponent, testCase, { receiver: fixture.receiver })
        waitForRendering(panel)
        return panel
    }

    // Rows in display order, as the list made them.
    function rows(panel) {
        const list = findChild(panel, "deviceList")
        const found = []
        for (let i = 0; i < list.count; ++i) {
            const row = list.itemAtIndex(i)
            if (row !== null)
                found.push(row)
        }
        return found
    }

    // Device B paired first and disconnected, device A paired later and still connected.
    function arrangeTwoDevices() {
        fixture.reset(true, true)
        fixture.pairDevice("Work iPhone", phoneB)
        fixture.endSession(phoneB)
        fixture.advance(3)
        fixture.pairDevice("Studio iPad", phoneA)
    }

    // A locked keyring's devices are not "no devices": the panel says where they are and offers
    // the keyring's own unlock.
    function test_locked_keyring_data() {
        return [
            { tag: "keyring", inKeyring: true, text: "The trusted devices are kept in the locked keyring. Unlock it to see or change them.", unlock: true },
            { tag: "file store", inKeyring: false, text: "The trusted devices cannot be read from their store.", unlock: false },
        ]
    }

    function test_locked_keyring(data) {
        fixture.keepsSecretsInKeyring = data.inKeyring
        fixture.reset(true, true)
        fixture.restartWithUnreadableSecrets()
        const panel = makePanel()
        verify(findChild(panel, "keyringLocked").visible)
        compare(findChild(panel, "keyringLockedText").text, data.text)
        compare(findChild(panel, "unlockKeyringButton").visible, data.unlock)
        verify(!findChild(panel, "emptyState").visible, "a locked keyring shown as no devices")
        fixture.keepsSecretsInKeyring = true
        fixture.reset(true, true)
        verify(!findChild(makePanel(), "keyringLocked").visible)
    }

    // Locked while serving, the list read before stays, but no device can be forgotten until
    // the keyring is unlocked: a Forget that did nothing would say nothing either.
    function test_a_keyring_locked_while_serving_keeps_the_list_and_forgets_nothing() {
        arrangeTwoDevices()
        const panel = makePanel()
        fixture.lockSecrets(true)
        verify(findChild(panel, "keyringLocked").visible)
        compare(rows(panel).length, 2)
        for (const row of rows(panel))
            verify(!findChild(row, "forgetDeviceButton").enabled, row.name + " can be forgotten")
        verify(!findChild(panel, "forgetAllButton").enabled)
        fixture.lockSecrets(false)
        for (const row of rows(panel))
            verify(findChild(row, "forgetDeviceButton").enabled, row.name + " cannot be forgotten")
    }

    function test_empty_state() {
        fixture.reset(true, true)
        const panel = makePanel()
        verify(findChild(panel, "emptyState").visible)
        verify(!findChild(panel, "deviceList").visible)
        const forgetAll = findChild(panel, "forgetAllButton")
        verify(!forgetAll.enabled)
        compare(forgetAll.text, "Forget all devices")
        compare(forgetAll.Accessible.description, "Requires every device to pair again")
        compare(findChild(panel, "trustNote").text,
                "Trust credentials stay in this computer’s keyring. Nimbletrace does not use an account or cloud relay.")
        verify(panel.height >= 330)
    }

    function test_list_newest_first_with_connected_row() {
        arrangeTwoDevices()
        const panel = makePanel()
        verify(!findChild(panel, "emptyState").visible)
        const shown = rows(panel)
        compare(shown.length, 2)
        compare(shown[0].name, "Studio iPad")
        compare(shown[1].name, "Work iPhone")

        verify(shown[0].isConnected)
        verify(Qt.colorEqual(shown[0].border.color, Colors.success))
        compare(findChild(shown[0], "deviceSymbol").symbol, "phone-vibrating")
        verify(Qt.colorEqual(findChild(shown[0], "deviceSymbol").color, Colors.success))
        const connectedLine = findChild(shown[0], "connectedLine")
        verify(connectedLine.visible)
        compare(connectedLine.text, "Connected now")
        verify(!findChild(shown[0], "seenLine").visible)

        verify(!shown[1].isConnected)
        verify(Qt.colorEqual(shown[1].border.color, Colors.outline))
        compare(findChild(shown[1], "deviceSymbol").symbol, "phone")
        verify(Qt.colorEqual(findChild(shown[1], "deviceSymbol").color, Colors.secondaryText))
        compare(findChild(shown[1], "seenLine").text, "Last seen 3 seconds ago")

        const forget = findChild(shown[0], "forgetDeviceButton")
        compare(forget.Accessible.name, "Forget Studio iPad")
        compare(forget.Accessible.description, "Requires this device to pair again")
        verify(forget.width >= 44 && forget.height >= 44)
        verify(findChild(panel, "forgetAllButton").enabled)
    }

    function test_disconnect_turns_connected_now_into_last_seen() {
        arrangeTwoDevices()
        const panel = makePanel()
        fixture.endSession(phoneA)
        const row = rows(panel)[0]
        verify(!row.isConnected)
        verify(!findChild(row, "connectedLine").visible)
        const seen = findChild(row, "seenLine")
        verify(seen.visible)
        compare(seen.text, "Last seen now")
        fixture.advance(2 * 3600)
        panel.now = fixture.receiver.now()
        compare(seen.text, "Last seen 2 hours ago")
    }

    function test_last_seen_counts_seconds_then_minutes() {
        arrangeTwoDevices()
        const panel = makePanel()
        fixture.endSession(phoneA)
        const seen = findChild(rows(panel)[0], "seenLine")
        const timer = findChild(panel, "lastSeenTimer")
        compare(timer.interval, 1000, "under a minute old: every second")
        fixture.advance(30)
        tryCompare(seen, "text", "Last seen 30 seconds ago", 2500)
        fixture.advance(31)
        tryCompare(seen, "text", "Last seen 1 minute ago", 2500)
        compare(timer.interval, 60000, "then every minute")
    }

    function test_forget_one_cancel_changes_nothing() {
        arrangeTwoDevices()
        const panel = makePanel()
        mouseClick(findChild(rows(panel)[1], "forgetDeviceButton"))
        const dialog = findChild(panel, "forgetDeviceDialog")
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Forget this device?")
        compare(dialog.message, "Work iPhone will need your Connection PIN before it can control this computer again.")
        compare(dialog.actionText, "Forget Work iPhone")
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        verify(!panel.confirmingRevocation)
        compare(fixture.trustedDeviceCount(), 2)
    }

    function test_forget_one_forgets_the_record_the_dialog_was_opened_for() {
        arrangeTwoDevices()
        const panel = makePanel()
        mouseClick(findChild(rows(panel)[1], "forgetDeviceButton"))
        const dialog = findChild(panel, "forgetDeviceDialog")
        tryCompare(dialog, "opened", true)
        // The list changes order underneath the open dialog: a third device pairs.
        fixture.pairDevice("Kitchen iPad", "5a1d7c3e-2b4f-4e8a-9c6d-1f3b5d7e9a2c")
        mouseClick(findChild(dialog.contentItem, "dialogActionButton"))
        tryCompare(dialog, "visible", false)
        compare(fixture.trustedDeviceCount(), 2)
        const names = rows(panel).map(row => row.name)
        verify(names.indexOf("Work iPhone") < 0, names)
        verify(names.indexOf("Studio iPad") >= 0 && names.indexOf("Kitchen iPad") >= 0, names)
    }

    function test_forget_all_is_handed_to_the_window() {
        arrangeTwoDevices()
        const panel = makePanel()
        mouseClick(findChild(panel, "forgetAllButton"))
        compare(forgetAllRequests, 1)
        compare(fixture.trustedDeviceCount(), 2, "the panel itself forgets nothing")
    }

    function test_migrated_device_was_paired_in_year_one() {
        fixture.reset(true, true)
        fixture.addMigratedDevice()
        const panel = makePanel()
        const row = rows(panel)[0]
        compare(row.name, "Previously paired device")
        compare(findChild(row, "seenLine").text, "Paired on Jan 1, 1")
    }

    function test_long_name_is_shortened_but_announced_whole() {
        fixture.reset(true, true)
        const name = "Kitchen counter iPad Pro belonging to the whole family"
        fixture.pairDevice(name, phoneA)
        const panel = makePanel()
        const row = rows(panel)[0]
        const label = findChild(row, "deviceName")
        verify(label.truncated)
        compare(label.lineCount, 1)
        compare(findChild(row, "forgetDeviceButton").Accessible.name, "Forget " + name)
    }
}
