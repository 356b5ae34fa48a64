// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Controls.Basic
import Nimbletrace.Window

// A masked single-line field with a rounded border, in the monospaced body style. It takes
// digits only: any other character typed is refused at once and `refusedCharacter` tells the
// view, so the person learns the rule while typing rather than on Save.
TextField {
    id: field
    signal refusedCharacter()
    // The field's label for assistive technologies. Qt 6.4 answers an empty accessible name
    // for every password edit, and a password edit it must stay, so that screen readers do
    // not echo the digits typed. So the label is the accessible description too, which Qt
    // would otherwise fill with the placeholder whenever accessibility becomes active.
    property string accessibleName
    Accessible.name: accessibleName
    Accessible.description: accessibleName
    Accessible.onDescriptionChanged: {
        if (Accessible.description !== accessibleName)
            Accessible.description = accessibleName
    }
    echoMode: TextInput.Password
    passwordCharacter: "•"
    inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
    // Pasted or composed text too: the validator refuses what is not all digits.
    validator: RegularExpressionValidator {
        regularExpression: /[0-9]*/
    }
    Keys.onPressed: event => {
        if (isPrintable(event.text) && !/^[0-9]+$/.test(event.text)
                && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))) {
            event.accepted = true
            field.refusedCharacter()
        }
    }

    function isPrintable(text) {
        return text.length > 0 && text.charCodeAt(0) >= 0x20 && text.charCodeAt(0) !== 0x7F
    }
    font.family: Typography.monospaceFamily
    font.pixelSize: Typography.body
    color: Colors.primaryText
    placeholderTextColor: Colors.secondaryText
    selectionColor: Colors.accent
    selectedTextColor: "#FFFFFF"
    implicitHeight: 40
    leftPadding: 12
    rightPadding: 12
    Accessible.role: Accessible.EditableText

    // The fields sit on the ink card: the ring outside the field is drawn for it.
    readonly property color focusRingColor: Colors.accentOnInk
    readonly property alias focusRing: ring

    background: Rectangle {
        radius: 8
        color: Colors.panelBackground
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Colors.accent : Colors.outline
        Rectangle {
            id: ring
            objectName: "focusRing"
            anchors.fill: parent
            anchors.margins: -4
            radius: parent.radius + 4
            color: "transparent"
            border.width: 2
            border.color: field.focusRingColor
            visible: field.activeFocus
        }
    }
}
