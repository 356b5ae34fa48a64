import QtQuick
import QtQuick.Controls.Basic
import Nimbletrace
import Nimbletrace.Window

// A masked single-line field with a rounded border, in the monospaced body style.
TextField {
    id: field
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
    Accessible.passwordEdit: true

    background: Rectangle {
        radius: 8
        color: Colors.panelBackground
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Colors.accent : Colors.outline
    }
}
