// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick

// A text of the window, read by assistive technologies as what it says. (Qt 6.4 exposes a
// Text to AT-SPI only once it has accessibility properties of its own.)
Text {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
