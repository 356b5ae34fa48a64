import QtQuick

// A text of the window, read by assistive technologies as what it says. (Qt 6.4 exposes a
// Text to AT-SPI only once it has accessibility properties of its own.)
Text {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
