// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Layouts
import Nimbletrace.Window

// A symbol followed by a text, read by assistive technologies as the text alone.
RowLayout {
    id: label
    property string symbol
    property string text
    property color color: Colors.primaryText
    property int pixelSize: Typography.body
    property bool bold: false
    property bool wraps: false
    readonly property alias textItem: caption

    spacing: Math.round(pixelSize * 0.45)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Symbol {
        symbol: label.symbol
        color: label.color
        size: Math.round(label.pixelSize * 1.15)
        Layout.alignment: label.wraps ? Qt.AlignTop : Qt.AlignVCenter
        Layout.topMargin: label.wraps ? Math.max(0, (caption.font.pixelSize * 1.35 - size) / 2) : 0
    }
    Text {
        id: caption
        text: label.text
        color: label.color
        font.pixelSize: label.pixelSize
        font.bold: label.bold
        wrapMode: label.wraps ? Text.Wrap : Text.NoWrap
        lineHeight: 1.1
        Layout.fillWidth: label.wraps
        Accessible.ignored: true
    }
}
