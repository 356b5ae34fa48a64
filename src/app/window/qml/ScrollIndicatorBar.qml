// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Controls.Basic
import Nimbletrace.Window

// The window's scroll bar, drawn whenever it is on so that the user sees there is more
// below: a handle in secondaryText on a faint track, in both appearances.
ScrollBar {
    id: bar
    objectName: "scrollIndicator"
    minimumSize: 0.08
    padding: 2

    contentItem: Rectangle {
        implicitWidth: 8
        radius: width / 2
        color: Colors.secondaryText
        opacity: bar.pressed ? 1 : (bar.hovered ? 0.9 : 0.75)
        visible: bar.policy === ScrollBar.AlwaysOn || bar.size < 1
    }
    background: Rectangle {
        implicitWidth: 12
        radius: width / 2
        color: Qt.rgba(Colors.outline.r, Colors.outline.g, Colors.outline.b, 0.18)
        visible: bar.policy === ScrollBar.AlwaysOn
    }
}
