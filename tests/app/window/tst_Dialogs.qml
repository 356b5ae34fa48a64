// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtTest
import Nimbletrace.Window
import "WindowChecks.js" as Checks

// The confirmation dialogs fit: on the window's overlay, centred, at most 480 wide and within
// the window's margins, with every item inside the dialog and no text running past its item,
// for device names of 1, 25 and 64 characters of wide and narrow glyphs. Run at 1× and, by a
// second test, with QT_SCALE_FACTOR=2.
TestCase {
    id: testCase
    name: "Dialogs"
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

    function cleanup() {
        testCase.width = 980
        testCase.height = 760
    }

    function verifyFits(dialog) {
        const overlay = dialog.parent
        const margin = 0.5
        verify(dialog.width <= 480 + margin, "at most 480 wide: " + dialog.width)
        verify(dialog.width <= overlay.width - 48 + margin, "within the window's margins")
        verify(dialog.x >= 0 && dialog.y >= 0, "inside the window")
        verify(dialog.x + dialog.width <= overlay.width + margin, "inside the window")
        verify(dialog.y + dialog.height <= overlay.height + margin, "inside the window")
        fuzzyCompare(dialog.x + dialog.width / 2, overlay.width / 2, 1)
        fuzzyCompare(dialog.y + dialog.height / 2, overlay.height / 2, 1)
        for (const name of ["dialogCancelButton", "dialogActionButton"]) {
            const button = findChild(dialog.contentItem, name)
            verify(button.visible && button.width >= Math.min(button.implicitWidth, dialog.availableWidth) - 1,
                   name + " has its width: " + button.width)
        }
        for (const item of Checks.shownItems(dialog.contentItem)) {
            const at = item.mapToItem(overlay, 0, 0)
            const what = Checks.describe(item) + " at " + at.x + "," + at.y + " " + item.width + "×" + item.height
            verify(at.x >= dialog.x - margin && at.y >= dialog.y - margin, what)
            verify(at.x + item.width <= dialog.x + dialog.width + margin, what)
            verify(at.y + item.height <= dialog.y + dialog.height + margin, what)
            if (Checks.isText(item))
                verify(item.contentWidth <= item.width + margin, "text runs past its item: " + what)
            if (item.objectName === "buttonText" && item.truncated)
                verify(Checks.buttonOf(item).width >= dialog.availableWidth - 1,
                       "shortened only when the whole row is too narrow: " + what)
        }
    }

    function test_forget_one_fits_data() {
        const rows = []
        const names = [
            { tag: "1 wide", name: "W" },
            { tag: "1 narrow", name: "i" },
            { tag: "25 ordinary", name: "Alexander’s iPhone 15 Pro" },
            { tag: "25 wide", name: "W".repeat(25) },
            { tag: "25 narrow", name: "i".repeat(25) },
            { tag: "64 wide", name: "W".repeat(64) },
            { tag: "64 narrow", name: "i".repeat(64) },
            { tag: "64 words", name: "Alexander’s iPhone 15 Pro Max in the blue case on kitchen tables" },
        ]
        for (const width of [980, 760]) {
            for (const entry of names)
                rows.push({ tag: entry.tag + ", window " + width, name: entry.name, width: width })
        }
        return rows
    }

    function test_forget_one_fits(row) {
        compare(row.name.length, parseInt(row.tag))
        fixture.reset(true, true)
        fixture.pairDevice(row.name, phoneA)
        fixture.endSession(phoneA)
        testCase.width = row.width
        const content = createTemporaryObject(contentComponent, testCase, { receiver: fixture.receiver })
        waitForRendering(content)
        mouseClick(findChild(content, "forgetDeviceButton"))
        const dialog = findChild(content, "forgetDeviceDialog")
        tryCompare(dialog, "opened", true)
        const action = findChild(dialog.contentItem, "dialogActionButton")
        compare(action.text, "Forget " + row.name, "the whole name stays the button's name")
        waitForRendering(content)
        verifyFits(dialog)
    }

    function test_forget_all_fits_after_the_window_widens() {
        fixture.reset(true, true)
        testCase.width = 200
        const content = createTemporaryObject(contentComponent, testCase, { receiver: fixture.receiver })
        waitForRendering(content)
        testCase.width = 980
        content.confirmingReset = true
        const dialog = findChild(content, "forgetAllDialog")
        tryCompare(dialog, "opened", true)
        waitForRendering(content)
        verifyFits(dialog)
    }

    function test_forget_all_fits_the_smallest_window() {
        fixture.reset(true, true)
        fixture.pairDevice("Studio iPad", phoneA)
        testCase.width = 760
        testCase.height = 620
        const content = createTemporaryObject(contentComponent, testCase, { receiver: fixture.receiver })
        waitForRendering(content)
        content.confirmingReset = true
        const dialog = findChild(content, "forgetAllDialog")
        tryCompare(dialog, "opened", true)
        waitForRendering(content)
        verifyFits(dialog)
    }
}
