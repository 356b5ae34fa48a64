// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Layouts
import Nimbletrace.Window

// A message line that keeps its room while it is empty: as high as the tallest of
// `reservedTexts` at its width, so that a message appearing or going moves nothing around it
// (a click aimed at the button below it lands on the button). Shown, it reads as its text.
Item {
    id: line
    property string symbol
    property string text
    property color color: Colors.primaryText
    property int pixelSize: Typography.body
    property list<string> reservedTexts
    // The shown label's own name, by which tests and tools find it.
    property string labelName

    implicitHeight: Math.max(shown.implicitHeight, reserved.height)
    Accessible.ignored: true

    SymbolLabel {
        id: shown
        objectName: line.labelName
        visible: line.text !== ""
        width: line.width
        symbol: line.symbol
        text: line.text
        color: line.color
        pixelSize: line.pixelSize
        wraps: true
    }
    // The same label with each reserved text, laid out but never drawn.
    Item {
        id: reserved
        width: line.width
        opacity: 0
        Accessible.ignored: true
        height: {
            let most = 0
            for (let i = 0; i < children.length; ++i)
                most = Math.max(most, children[i].implicitHeight || 0)
            return most
        }
        Repeater {
            model: line.reservedTexts
            delegate: SymbolLabel {
                width: reserved.width
                symbol: line.symbol
                text: modelData
                pixelSize: line.pixelSize
                wraps: true
                Accessible.ignored: true
            }
        }
    }
}
