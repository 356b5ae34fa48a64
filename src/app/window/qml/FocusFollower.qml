// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick

// Keeps the keyboard focus where the person can see it, inside a scrolled region: the
// flickable scrolls the focused control into view whenever the focus moves to it (by Tab, a
// click, or an assistive technology's focus action), and when the focused control goes away
// (hidden, or replaced by a Loader) the focus moves to the next control after it, or into
// the view that took its place.
QtObject {
    id: follower
    required property Flickable flickable
    // The part of the flickable's content whose controls are followed.
    required property Item region
    // Room kept between the focused control and the viewport's edge: the focus ring is drawn
    // 4 outside the control.
    property real margin: 16
    readonly property Item focusItem: region.Window.activeFocusItem

    // The focused control and its ancestors up to the region, nearest first: once the control
    // is gone these say where it was.
    property var lastPlace: []

    function isInRegion(item) {
        for (let a = item; a; a = a.parent) {
            if (a === region)
                return true
        }
        return false
    }

    // A control a person can act on, as opposed to a focus scope left holding the focus.
    function isControl(item) {
        return item !== null && item.visible && (item.activeFocusOnTab || item.activeFocusOnPress === true)
    }

    function isShown(item) {
        for (let a = item; a; a = a.parent) {
            if (!a.visible)
                return false
            if (a === region)
                return true
        }
        return false
    }

    // The scroll position along one axis that shows [start, end] with the margin, moving as
    // little as it can; the start wins when both do not fit.
    function scrolledTo(position, viewSize, contentSize, start, end) {
        let shown = position
        if (end + margin > shown + viewSize)
            shown = end + margin - viewSize
        if (start - margin < shown)
            shown = start - margin
        return Math.max(0, Math.min(Math.max(0, contentSize - viewSize), shown))
    }

    function reveal(item) {
        const place = item.mapToItem(flickable.contentItem, 0, 0, item.width, item.height)
        flickable.contentY = scrolledTo(flickable.contentY, flickable.height, flickable.contentHeight,
                                        place.y, place.y + place.height)
        flickable.contentX = scrolledTo(flickable.contentX, flickable.width, flickable.contentWidth,
                                        place.x, place.x + place.width)
    }

    // The first shown place the lost control was in; the next control from there.
    function recover() {
        if (isControl(focusItem) || lastPlace.length === 0)
            return
        const lost = lastPlace[0]
        if (lost && isShown(lost) && isControl(lost))
            return
        for (const place of lastPlace) {
            if (!place || !isShown(place))
                continue
            const next = place.nextItemInFocusChain(true)
            if (next && isInRegion(next) && next !== place) {
                next.forceActiveFocus(Qt.OtherFocusReason)
                return
            }
        }
    }

    function remember(item) {
        const place = []
        for (let a = item; a && a !== region; a = a.parent)
            place.push(a)
        place.push(region)
        lastPlace = place
    }

    // Qt 6.4 leaves the active focus on an item that is hidden (or whose ancestor is), so
    // that the focus would sit on nothing visible: its going is watched here.
    property Connections hidingWatch: Connections {
        target: follower.focusItem
        function onVisibleChanged() {
            if (!follower.focusItem.visible)
                Qt.callLater(follower.recover)
        }
    }

    onFocusItemChanged: {
        const item = focusItem
        if (isControl(item) && isInRegion(item)) {
            remember(item)
            reveal(item)
        } else {
            // After the change that hid the control has settled: a Loader replaces its item
            // within the same turn of the event loop.
            Qt.callLater(recover)
        }
    }
}
