// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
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
