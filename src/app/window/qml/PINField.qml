import QtQuick
import QtQuick.Controls.Basic
import Nimbletrace
import Nimbletrace.Window

// A masked single-line field with a rounded border, in the monospaced body style.
TextField {
    id: field
    // The field's name for assistive technologies. Qt 6.4 answers an empty name for any
    // item whose accessible state says password edit, which would leave the field
    // unlabelled; so the state is cleared once the echo mode has set it. The field's text
    // as assistive technologies read it stays the masked display text.
    property string accessibleName
    Component.onCompleted: {
        Accessible.passwordEdit = false
        Accessible.name = accessibleName
    }
    echoMode: TextInput.Password
    passwordCharacter: "•"
    inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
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

    background: Rectangle {
        radius: 8
        color: Colors.panelBackground
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Colors.accent : Colors.outline
    }
}
