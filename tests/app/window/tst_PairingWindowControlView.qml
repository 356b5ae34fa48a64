// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtTest
import Nimbletrace.Window

TestCase {
    id: testCase
    name: "PairingWindowControlView"
    width: 520
    height: 500
    visible: true
    when: windowShown

    Component {
        id: viewComponent
        PairingWindowControlView {
            width: 480
        }
    }

    function makeView() {
        return createTemporaryObject(viewComponent, testCase, { receiver: fixture.receiver })
    }

    function test_PIN_is_masked_until_revealed() {
        fixture.reset(true, true)
        const view = makeView()
        const pin = findChild(view, "pinText")
        const reveal = findChild(view, "revealButton")
        verify(pin.shows("•••• ••••"), "masked")
        compare(pin.Accessible.name, "Connection PIN")
        compare(pin.Accessible.description, "Hidden")
        compare(reveal.text, "Reveal PIN")
        compare(reveal.symbol, "eye")
        verify(Qt.colorEqual(reveal.labelColor, Colors.accentOnInk), "the accent tint, as drawn on ink")
        const width = reveal.width
        const x = reveal.mapToItem(view, 0, 0).x

        waitForRendering(view)
        const maskedImage = pinPixels(view, pin)
        mouseClick(reveal)
        verify(pin.shows(fixture.validPIN), "revealed")
        waitForRendering(view)
        const revealedImage = pinPixels(view, pin)
        verify(revealedImage.some(pixel => pixel !== revealedImage[0]), "the digits are drawn")
        verify(maskedImage.some(pixel => pixel !== maskedImage[0]), "the mask is drawn")
        verify(revealedImage.some((pixel, index) => pixel !== maskedImage[index]),
               "the digits replace the mask")
        compare(pin.Accessible.description, "4, 8, 2, 0, 1, 9, 3, 7")
        compare(reveal.text, "Hide PIN")
        compare(reveal.symbol, "eye-crossed-out")
        compare(reveal.width, width, "one width for both labels")
        compare(reveal.mapToItem(view, 0, 0).x, x, "the button does not move")
        verify(!findChild(reveal, "buttonText").truncated)

        mouseClick(reveal)
        verify(pin.shows("•••• ••••"), "masked")
        compare(pin.Accessible.description, "Hidden")
    }

    // The PIN's pixels as the view draws them, row by row (a painted item's own grab is blank).
    function pinPixels(view, pin) {
        const image = grabImage(view)
        const at = pin.mapToItem(view, 0, 0)
        const pixels = []
        for (let y = Math.ceil(at.y); y < at.y + pin.height; ++y) {
            for (let x = Math.ceil(at.x); x < at.x + pin.width; ++x) {
                pixels.push(String(image.pixel(x, y)))
            }
        }
        return pixels
    }

    // Where each control and the text below the PIN sit, and how the text wraps.
    function placesOf(view) {
        const places = {}
        for (const name of ["changePINButton", "revealButton", "addDeviceButton"]) {
            const item = findChild(view, name)
            const at = item.mapToItem(view, 0, 0)
            places[name] = [at.x, at.y, item.width, item.height]
        }
        places.height = view.height
        return places
    }

    function test_revealing_moves_nothing_around_the_PIN() {
        fixture.reset(true, true)
        const view = makeView()
        waitForRendering(view)
        const masked = placesOf(view)
        mouseClick(findChild(view, "revealButton"))
        waitForRendering(view)
        verify(findChild(view, "pinText").shows(fixture.validPIN), "revealed")
        compare(placesOf(view), masked)
    }

    function test_countdown_data() {
        return [
            { tag: "90.2 s left", elapsed: 29.8, text: "Closes in 91 seconds" },
            { tag: "0.4 s left", elapsed: 119.6, text: "Closes in 1 seconds" },
            { tag: "after the end, before the service closes", elapsed: 125, text: "Closes in 0 seconds" },
        ]
    }

    function test_countdown(row) {
        fixture.reset(true, true)
        const view = makeView()
        mouseClick(findChild(view, "addDeviceButton"))
        verify(findChild(view, "openPairingBlock").visible)
        const countdown = findChild(view, "countdown")
        compare(countdown.text, "Closes in 120 seconds")
        // The wall clock alone: the service's expiry timer stays pending, as when it is late.
        fixture.advanceWallClockOnly(row.elapsed)
        view.redraw()
        compare(countdown.text, row.text)
        compare(countdown.Accessible.name, "Pairing window time remaining")
        compare(countdown.Accessible.description, row.text)
    }

    function test_countdown_is_redrawn_every_second() {
        fixture.reset(true, true)
        const view = makeView()
        mouseClick(findChild(view, "addDeviceButton"))
        fixture.advanceWallClockOnly(10)
        tryCompare(findChild(view, "countdown"), "text", "Closes in 110 seconds", 2500)
    }

    function test_expiry_returns_to_the_closed_layout() {
        fixture.reset(true, true)
        const view = makeView()
        mouseClick(findChild(view, "addDeviceButton"))
        fixture.advance(120)
        verify(!findChild(view, "openPairingBlock").visible)
        verify(findChild(view, "closedPairingBlock").visible)
    }

    function test_close_pairing_returns_to_the_closed_layout_at_once() {
        fixture.reset(true, true)
        const view = makeView()
        mouseClick(findChild(view, "addDeviceButton"))
        const listeners = fixture.listenersCreated()
        mouseClick(findChild(view, "closePairingButton"))
        verify(!fixture.receiver.isPairingWindowOpen)
        verify(findChild(view, "closedPairingBlock").visible)
        compare(fixture.listenersCreated(), listeners + 1, "the listener is rebuilt")
    }

    function test_failed_open_shows_and_announces_the_error() {
        fixture.reset(false, true)
        const view = makeView()
        const before = Announcements.history.length
        mouseClick(findChild(view, "addDeviceButton"))
        const error = findChild(view, "pairingError")
        verify(error.visible)
        compare(error.text, "Set a valid Connection PIN before adding a device.")
        compare(error.symbol, "exclamation-circle-filled")
        verify(Qt.colorEqual(error.color, Colors.criticalOnInk), "the ink card takes the dark value")
        compare(Announcements.history.slice(before), ["Set a valid Connection PIN before adding a device."])
        verify(!fixture.receiver.isPairingWindowOpen)
        verify(findChild(view, "closedPairingBlock").visible)
    }

    function test_a_receiver_that_does_not_answer_is_said_so_until_it_answers() {
        fixture.reset(true, true)
        const view = makeView()
        fixture.setAnswering(false)
        mouseClick(findChild(view, "addDeviceButton"))
        const error = findChild(view, "pairingError")
        compare(error.text, "Nimbletrace Receiver is not answering")
        verify(!fixture.receiver.receiverAnswering)
        fixture.setAnswering(true)
        verify(!error.visible, "the message goes once the receiver answers")
        mouseClick(findChild(view, "addDeviceButton"))
        verify(fixture.receiver.isPairingWindowOpen)
    }
}
