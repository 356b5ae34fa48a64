// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Layouts
import Nimbletrace.Window

// The card of the large panels: content inset 24, a rounded rectangle of radius 24 filled
// with panelBackground and stroked with outline, taking all the width it is offered.
// `minimumHeight` keeps it at least that high, with its content at the top; with
// `fillsHeight` the content column takes the card's whole height, so that a flexible item in
// it can push what follows to the bottom. Its corners are circular arcs, not continuous
// ones: drawn as superellipses through Qt Quick Shapes, the cards, rows and badge made each
// frame of a scrolling window about three times as slow in the software renderer (the
// keyboard walk of the view tests took 27 s instead of 8 s).
Rectangle {
    id: surface
    default property alias content: column.data
    property alias spacing: column.spacing
    property real minimumHeight: 0
    property color strokeColor: Colors.outline
    property real strokeWidth: 1
    property bool fillsHeight: false
    readonly property real contentHeight: column.implicitHeight
    readonly property real naturalContentWidth: column.implicitWidth

    radius: 24
    color: Colors.panelBackground
    border.color: strokeColor
    border.width: strokeWidth
    implicitWidth: column.implicitWidth + 48
    implicitHeight: Math.max(minimumHeight, column.implicitHeight + 48)

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: parent.width - 48
        height: surface.fillsHeight ? parent.height - 48 : implicitHeight
        spacing: 20
    }
}
