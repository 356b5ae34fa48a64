// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtTest
import Nimbletrace.Window

TestCase {
    id: testCase
    name: "PairingStatusPanel"
    width: 520
    height: 760
    visible: true
    when: windowShown

    readonly property string phone: "6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d"

    Component {
        id: panelComponent
        PairingStatusPanel {
            width: 480
        }
    }

    function makePanel() {
        return createTemporaryObject(panelComponent, testCase, { receiver: fixture.receiver })
    }

    // Brings the fixture's receiver into the row's state.
    function arrange(state) {
        switch (state) {
        case "stopped":
            fixture.reset(true, false)
            break
        case "no PIN, stopped":
            fixture.reset(false, false)
            break
        case "no PIN, waiting":
            fixture.reset(false, true)
            break
        case "no PIN, connected":
            fixture.reset(true, true)
            fixture.pairDevice("Studio iPad", phone)
            fixture.endSession(phone)
            fixture.restart(true)
            fixture.resumeDevice(phone)
            break
        case "failed":
            fixture.reset(true, true)
            fixture.failListener("The receiver could not listen on port 4000.")
            break
        case "waiting":
            fixture.reset(true, true)
            break
        case "secrets unreadable":
            fixture.reset(true, true)
            fixture.restartWithUnreadableSecrets()
            break
        case "waiting, pairing open":
            fixture.reset(true, true)
            fixture.receiver.openPairingWindow()
            verify(fixture.receiver.isPairingWindowOpen)
            break
        case "connected":
            fixture.reset(true, true)
            fixture.pairDevice("Studio iPad", phone)
            break
        }
    }

    function test_status_table_data() {
        return [
            { tag: "no PIN, waiting", headline: "Set up Connection PIN",
              detail: "Create a private Connection PIN before adding a new iPhone or iPad.",
              symbol: "broadcast", colour: "primaryText", setup: true },
            { tag: "no PIN, stopped", headline: "Set up Connection PIN",
              detail: "Create a private Connection PIN before adding a new iPhone or iPad.",
              symbol: "ellipsis-circle", colour: "primaryText", setup: true },
            { tag: "no PIN, connected", headline: "Set up Connection PIN",
              detail: "Create a private Connection PIN before adding a new iPhone or iPad.",
              symbol: "check-circle-filled", colour: "success", setup: true },
            { tag: "failed", headline: "Receiver needs attention",
              detail: "The receiver could not listen on port 4000. The receiver tries again by itself; free the port, or choose another with nimbletrace-receiver set-port.",
              symbol: "exclamation-triangle-filled", colour: "critical", setup: false },
            { tag: "secrets unreadable", headline: "Receiver needs attention",
              detail: "Nimbletrace Receiver could not read its keyring. Unlock it; the receiver tries again by itself.",
              symbol: "exclamation-triangle-filled", colour: "critical", setup: false },
            { tag: "stopped", headline: "Starting receiver", detail: "Preparing the local receiver.",
              symbol: "ellipsis-circle", colour: "primaryText", setup: false },
            { tag: "waiting, pairing open", headline: "Add Device is open",
              detail: "Open Nimbletrace on your device, choose this computer, then enter your Connection PIN.",
              symbol: "broadcast", colour: "primaryText", setup: false },
            { tag: "waiting", headline: "Ready for trusted devices",
              detail: "Trusted devices reconnect automatically. Choose Add Device before pairing someone new.",
              symbol: "broadcast", colour: "primaryText", setup: false },
            { tag: "connected", headline: "Connected",
              detail: "Studio iPad is controlling this computer over your local network.",
              symbol: "check-circle-filled", colour: "success", setup: false },
        ]
    }

    function test_status_table(row) {
        arrange(row.tag)
        const panel = makePanel()
        const headline = findChild(panel, "receiver.status")
        compare(headline.text, row.headline)
        compare(headline.symbol, row.symbol)
        verify(Qt.colorEqual(headline.color, Colors[row.colour]),
               "headline colour " + headline.color + ", expected " + row.colour)
        compare(findChild(panel, "statusDetail").text, row.detail)
        const pinArea = findChild(panel, "pinArea")
        compare(pinArea.item.isChanging !== undefined, row.setup, "setup view shown")
        if (row.setup)
            verify(!findChild(pinArea.item, "cancelPINButton").visible, "create mode has no Cancel")
    }

    function test_input_lines() {
        arrange("connected")
        const panel = makePanel()
        const input = findChild(panel, "receiver.input-status")
        const lastInput = findChild(panel, "receiver.last-input-status")
        verify(input.visible)
        compare(input.text, "Ready for pointer, click, drag, and scroll")
        compare(input.symbol, "pointing-hand")
        verify(!lastInput.visible)

        fixture.sendInput(phone)
        compare(input.text, "Trackpad input received")
        compare(input.symbol, "pulse-line")

        fixture.endSession(phone)
        verify(!input.visible, "no input line once disconnected")
        verify(lastInput.visible)
        compare(lastInput.text, "Last trackpad input was received successfully")
        verify(Qt.colorEqual(lastInput.color, Colors.success))
    }

    function test_no_last_input_line_without_input() {
        arrange("connected")
        const panel = makePanel()
        fixture.endSession(phone)
        verify(!findChild(panel, "receiver.last-input-status").visible)
    }

    function test_status_changes_are_announced_but_pairing_window_is_not() {
        arrange("waiting")
        const panel = makePanel()
        const before = Announcements.history.length
        fixture.receiver.openPairingWindow()
        verify(fixture.receiver.isPairingWindowOpen)
        compare(findChild(panel, "receiver.status").text, "Add Device is open")
        compare(Announcements.history.length, before, "opening pairing is no status change")

        fixture.pairDevice("Studio iPad", phone)
        compare(Announcements.history.slice(before), ["Connected"])
        fixture.failListener("Listener failed.")
        compare(Announcements.history.slice(before), ["Connected", "Receiver needs attention"])
    }

    function test_change_PIN_switches_views_and_cancel_returns() {
        arrange("waiting")
        const panel = makePanel()
        const pinArea = findChild(panel, "pinArea")
        mouseClick(findChild(pinArea.item, "changePINButton"))
        verify(panel.isChangingPIN)
        compare(pinArea.item.isChanging, true)
        mouseClick(findChild(pinArea.item, "cancelPINButton"))
        verify(!panel.isChangingPIN)
        verify(findChild(pinArea.item, "pinText").shows("•••• ••••"), "control view, masked again")
        compare(fixture.storedPIN(), fixture.validPIN)
    }

    function test_first_PIN_saved_shows_the_control_view() {
        arrange("no PIN, waiting")
        const panel = makePanel()
        const pinArea = findChild(panel, "pinArea")
        findChild(pinArea.item, "pinField").text = "48201937"
        findChild(pinArea.item, "confirmationField").text = "48201937"
        mouseClick(findChild(pinArea.item, "savePINButton"))
        verify(findChild(pinArea.item, "pinText") !== null, "control view after the first save")
        compare(findChild(panel, "receiver.status").text, "Ready for trusted devices")
    }

    function test_content_inset_alike_at_top_and_bottom() {
        fixture.reset(true, true)
        fixture.pairDevice("Studio iPad", "6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d")
        const panel = makePanel()
        waitForRendering(panel)
        const shown = []
        for (const id of ["receiver.status", "pinArea", "receiver.input-status"])
            shown.push(findChild(panel, id))
        verify(panel.height > 330, "taller than its minimum: " + panel.height)
        const top = shown[0].mapToItem(panel, 0, 0).y
        const last = shown[shown.length - 1]
        const bottom = panel.height - (last.mapToItem(panel, 0, 0).y + last.height)
        fuzzyCompare(top, 24, 1)
        fuzzyCompare(bottom, 24, 1)
    }

    // A saved port another user's receiver holds is said in the window's words, with the free
    // port the receiver found; another failure is shown as the receiver says it.
    function test_busy_port_failure_in_the_window_s_words() {
        fixture.reset(true, true)
        fixture.failListener("The receiver could not listen on port 47320: Address already in use. Port 47321 is free, in the range 47320-47329 that the firewall profiles open.")
        const panel = makePanel()
        compare(findChild(panel, "receiver.status").text, "Receiver needs attention")
        compare(findChild(panel, "statusDetail").text,
                "Port 47320 is in use by another program or another user’s Nimbletrace Receiver, so phones cannot connect; the receiver keeps trying it. To use port 47321, which is free, run “nimbletrace-receiver set-port 47321” in a terminal, then choose Quit Nimbletrace Receiver below and open Nimbletrace Receiver again.")
    }

    // What phones find follows the receiver live: nothing before the daemon spoke, the
    // warning while it cannot advertise, the name (after renaming) once it does.
    function test_discovery_follows_the_advertiser() {
        arrange("waiting")
        const panel = makePanel()
        const name = findChild(panel, "receiver.advertised-name")
        const warning = findChild(panel, "receiver.advertising-warning")
        verify(!name.visible && !warning.visible, "nothing said before the daemon answers")

        fixture.reportAdvertisingUnavailable("no Avahi daemon answers on the system bus, so phones cannot find this receiver (install or start avahi-daemon)")
        verify(warning.visible && !name.visible)
        const texts = []
        for (let i = 0; i < warning.children.length; ++i)
            texts.push(warning.children[i].text)
        compare(texts, ["Phones cannot find this computer",
                        "The network discovery service (avahi-daemon) is not running. Start it with “sudo systemctl enable --now avahi-daemon”; phones list this computer as soon as it runs."])
        verify(Qt.colorEqual(warning.children[0].color, Colors.critical))

        fixture.reportAdvertised("Test Desktop #2")
        verify(name.visible && !warning.visible)
        compare(name.text, "Phones list this computer as “Test Desktop #2”.")
    }
}
