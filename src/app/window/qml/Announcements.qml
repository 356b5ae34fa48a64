pragma Singleton
import QtQuick

// Spoken notifications for screen readers. The window's AnnouncementRegion turns each one
// into an AT-SPI alert that is shown, which Orca reads out as it appears.
QtObject {
    property string text: ""
    property int serial: 0
    property var history: []

    function announce(message) {
        text = message
        history = history.concat([message])
        serial += 1
    }
}
