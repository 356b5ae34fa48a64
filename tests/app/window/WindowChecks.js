// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// Walks and measures of the window's item tree, shared by the view tests.
.pragma library

// Every item under `root` (itself included) that is shown: visible, and not under a
// hidden ancestor.
function shownItems(root) {
    const found = []
    const visit = item => {
        if (!item.visible)
            return
        found.push(item)
        for (let i = 0; i < item.children.length; ++i)
            visit(item.children[i])
    }
    visit(root)
    return found
}

function isRectangle(item) {
    return item.radius !== undefined && item.border !== undefined && item.color !== undefined
}

function isText(item) {
    return typeof item.text === "string" && item.color !== undefined && item.font !== undefined
           && item.contentWidth !== undefined
}

function enabledAndOpaque(item) {
    for (let a = item; a; a = a.parent) {
        if (!a.enabled || a.opacity < 1)
            return false
    }
    return true
}

function relativeLuminance(colour) {
    const channel = c => c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
    return 0.2126 * channel(colour.r) + 0.7152 * channel(colour.g) + 0.0722 * channel(colour.b)
}

function contrast(a, b) {
    const la = relativeLuminance(a)
    const lb = relativeLuminance(b)
    return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
}

// The colour the item is drawn on: the fills of its ancestors (the item's own field
// background for a text field, a button's fill, cards and rows), translucent ones blended
// over the first opaque one below them.
function surfaceBehind(item, includeSelf) {
    const layers = []
    for (let a = includeSelf ? item : item.parent; a; a = a.parent) {
        let fill
        if (a.fillColor !== undefined)
            fill = a.fillColor
        else if (a.background && a.background.color !== undefined && a.background.visible)
            fill = a.background.color
        else if (a !== item && isRectangle(a))
            fill = a.color
        if (fill === undefined || fill.a === 0)
            continue
        layers.push(fill)
        if (fill.a >= 1)
            break
    }
    let result = layers.length > 0 ? layers[layers.length - 1] : Qt.rgba(1, 1, 1, 1)
    for (let i = layers.length - 2; i >= 0; --i) {
        const l = layers[i]
        result = Qt.rgba(l.r * l.a + result.r * (1 - l.a), l.g * l.a + result.g * (1 - l.a),
                         l.b * l.a + result.b * (1 - l.a), 1)
    }
    return result
}

// WCAG 2.1 large text: 18 pt, or 14 pt bold (at 96 px per inch).
function isLargeText(item) {
    return item.font.pixelSize >= 24 || (item.font.bold && item.font.pixelSize >= 18.66)
}

function describe(item) {
    return (item.objectName || "") + " \"" + (item.text !== undefined ? item.text : item.symbol) + "\""
}

// The button whose label `item` is.
function buttonOf(item) {
    let a = item
    while (a && a.kind === undefined)
        a = a.parent
    return a
}

// The labels of buttons that are shortened under `root`.
function shortenedButtonLabels(root) {
    return shownItems(root).filter(item => item.objectName === "buttonText" && item.truncated)
                           .map(item => item.text)
}
