// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtTest
import Nimbletrace.Window
import "WindowChecks.js" as Checks

// Every text, symbol and focus ring the window draws, against the surface it is drawn on,
// in both appearances: 4.5:1 for text, 3:1 for large text, symbols and focus rings (WCAG 2.1
// AA). The states shown put every colour on every surface it appears on: the validation line
// on the ink card, the permission warning, a connected and a disconnected device, the login
// item's error, and the dialog.
TestCase {
    id: testCase
    name: "Contrast"
    width: 980
    height: 1400
    visible: true
    when: windowShown

    readonly property string phoneA: "6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d"
    readonly property string phoneB: "0b6a2f44-1c7e-4e59-8d3a-5f2e7c9b1a04"

    Component {
        id: contentComponent
        ContentView {
            anchors.fill: parent
        }
    }

    function cleanup() {
        fixture.permissionGranted = true
        fixture.setDark(false)
    }

    function failuresIn(root) {
        const failures = []
        for (const item of Checks.shownItems(root)) {
            if (!Checks.enabledAndOpaque(item))
                continue
            const isText = Checks.isText(item) && item.text !== ""
            const isSymbol = item.symbol !== undefined && item.symbol !== "" && item.sourceSize !== undefined
            if (isText || isSymbol) {
                const surface = Checks.surfaceBehind(item, item.background !== undefined)
                const needed = isText && !Checks.isLargeText(item) ? 4.5 : 3
                const ratio = Checks.contrast(item.color, surface)
                if (ratio < needed)
                    failures.push(Checks.describe(item) + " " + item.color + " on " + surface
                                  + ": " + ratio.toFixed(2) + " < " + needed)
            }
            if (item.focusRingColor !== undefined) {
                const surface = Checks.surfaceBehind(item, false)
                const ratio = Checks.contrast(item.focusRingColor, surface)
                if (ratio < 3)
                    failures.push("focus ring of " + Checks.describe(item) + " " + item.focusRingColor
                                  + " on " + surface + ": " + ratio.toFixed(2) + " < 3")
            }
        }
        return failures
    }

    function test_every_colour_on_its_surface_data() {
        return [
            { tag: "light: PIN setup with its validation line", dark: false, withPIN: false },
            { tag: "dark: PIN setup with its validation line", dark: true, withPIN: false },
            { tag: "light: pairing control and dialog", dark: false, withPIN: true },
            { tag: "dark: pairing control and dialog", dark: true, withPIN: true },
        ]
    }

    function test_every_colour_on_its_surface(row) {
        fixture.permissionGranted = false
        fixture.reset(true, true)
        fixture.pairDevice("Work iPhone", phoneB)
        fixture.endSession(phoneB)
        fixture.pairDevice("Studio iPad", phoneA)
        if (!row.withPIN)
            fixture.restart(true)
        fixture.setDark(row.dark)
        const content = createTemporaryObject(contentComponent, testCase,
                                              { receiver: fixture.receiver,
                                                launchAtLogin: fixture.makeLaunchAtLogin(false) })
        waitForRendering(content)
        mouseClick(findChild(content, "launchAtLoginToggle"))
        verify(findChild(content, "launchAtLoginError").visible)
        verify(findChild(content, "pointerPermissionPanel").visible)
        if (!row.withPIN) {
            mouseClick(findChild(content, "savePINButton"))
            verify(findChild(content, "connection-pin.validation").visible)
        } else {
            mouseClick(findChild(content, "forgetAllButton"))
            tryCompare(findChild(content, "forgetAllDialog"), "opened", true)
        }
        waitForRendering(content)
        const failures = failuresIn(content).concat(
            row.withPIN ? failuresIn(findChild(content, "forgetAllDialog").contentItem.parent) : [])
        compare(failures, [])
    }

    function test_the_checks_find_a_faint_text() {
        // The light critical value on the ink card, the fault this test guards against.
        const ink = Qt.rgba(0x10 / 255, 0x17 / 255, 0x22 / 255, 1)
        const lightCritical = Qt.rgba(0xB3 / 255, 0x26 / 255, 0x1E / 255, 1)
        verify(Checks.contrast(lightCritical, ink) < 3)
        fuzzyCompare(Checks.contrast(Qt.rgba(0, 0, 0, 1), Qt.rgba(1, 1, 1, 1)), 21, 0.01)
    }
}
