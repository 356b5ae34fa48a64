// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import Nimbletrace.Window

// An alert object for assistive technologies. Each announcement sets its name and shows it
// anew; Qt reports the showing as an AT-SPI "object:state-changed:showing" on an object of
// role alert, which screen readers such as Orca speak. It draws nothing.
Item {
    id: region
    width: 1
    height: 1
    visible: false
    Accessible.role: Accessible.AlertMessage
    Accessible.name: Announcements.text

    Connections {
        target: Announcements
        function onSerialChanged() {
            region.visible = false
            region.visible = true
        }
    }
}
