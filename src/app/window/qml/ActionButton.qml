// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Nimbletrace.Window

// The window's buttons in three styles: "prominent" (filled with the tint), "bordered" (a
// quiet fill, label in the tint) and "borderless" (label only). All are large controls at
// least 44 high. `onInk` draws a plain control for the dark ink cards; `destructive` marks
// an action that removes something. `symbolOnly` draws the symbol and keeps the text for
// assistive technologies alone. Given less width than it asks for, the button shortens its
// text in the middle; `reservedText` is a second label it keeps room for, so that switching
// to it moves nothing. Enter and Space press it.
Button {
    id: button
    property string symbol
    property string kind: "bordered"
    property color tint: "transparent"
    property bool onInk: false
    property bool destructive: false
    property bool symbolOnly: false
    property string hint
    property string reservedText

    readonly property bool tinted: tint.a > 0
    readonly property color labelColor: {
        if (kind === "prominent")
            return Colors.isDark ? Colors.windowBackground : "#FFFFFF"
        if (destructive)
            return Colors.critical
        if (tinted)
            return tint
        return onInk ? Colors.inkText : Colors.primaryText
    }
    readonly property color fillColor: {
        if (kind === "prominent")
            return tint
        if (kind === "borderless")
            return "transparent"
        if (onInk)
            return Qt.rgba(1, 1, 1, tinted ? 0.16 : 0.10)
        const base = tinted ? tint : Colors.outline
        return Qt.rgba(base.r, base.g, base.b, Colors.isDark ? 0.22 : 0.12)
    }
    // Drawn outside the fill, so it shows against the surface the button sits on.
    readonly property color focusRingColor: onInk ? Colors.accentOnInk : Colors.accent
    readonly property alias focusRing: ring

    implicitHeight: 44
    implicitWidth: symbolOnly ? 44 : Math.max(44, content.implicitWidth + leftPadding + rightPadding)
    leftPadding: symbolOnly ? 0 : (kind === "borderless" ? 8 : 16)
    rightPadding: leftPadding
    font.pixelSize: Typography.body
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.45

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: hint
    // Qt 6.4 runs an item's press action whether or not the item is enabled.
    Accessible.onPressAction: if (button.enabled) button.clicked()

    function pressFromKeyboard(event) {
        event.accepted = true
        if (!event.isAutoRepeat)
            button.clicked()
    }
    Keys.onReturnPressed: event => pressFromKeyboard(event)
    Keys.onEnterPressed: event => pressFromKeyboard(event)

    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        RowLayout {
            id: content
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            spacing: 7
            Symbol {
                visible: button.symbol !== ""
                symbol: button.symbol
                color: button.labelColor
                size: Math.round(button.font.pixelSize * 1.1)
                Layout.alignment: Qt.AlignVCenter
            }
            Text {
                id: caption
                objectName: "buttonText"
                visible: !button.symbolOnly
                text: button.text
                color: button.labelColor
                font.pixelSize: button.font.pixelSize
                font.bold: button.kind === "prominent"
                elide: Text.ElideMiddle
                horizontalAlignment: Text.AlignHCenter
                // Rounded up: layouts give whole pixels, and a fraction short elides.
                readonly property real naturalWidth: Math.ceil(Math.max(implicitWidth, reserved.advanceWidth))
                Layout.fillWidth: true
                Layout.maximumWidth: naturalWidth
                Layout.preferredWidth: naturalWidth
                Layout.alignment: Qt.AlignVCenter
                Accessible.ignored: true
            }
        }
        TextMetrics {
            id: reserved
            font: caption.font
            text: button.reservedText
        }
    }

    background: Item {
        implicitWidth: 44
        implicitHeight: 44
        Rectangle {
            id: fill
            anchors.fill: parent
            radius: 10
            color: button.fillColor
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: button.kind === "prominent" ? "#000000" : button.labelColor
                opacity: button.down ? 0.16 : (button.hovered ? 0.07 : 0)
            }
        }
        Rectangle {
            id: ring
            objectName: "focusRing"
            anchors.fill: parent
            anchors.margins: -4
            radius: fill.radius + 4
            color: "transparent"
            border.width: 2
            border.color: button.focusRingColor
            visible: button.visualFocus
        }
    }
}
