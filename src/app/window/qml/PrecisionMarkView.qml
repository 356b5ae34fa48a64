// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import Nimbletrace.Window

// The decorative mark at the start of the header: a near-black plate with an accent plate
// over it, and a small key on the accent plate's bottom-trailing corner.
Item {
    implicitWidth: 64
    implicitHeight: 56
    Accessible.ignored: true

    Rectangle {
        objectName: "backPlate"
        width: 48
        height: 38
        radius: 11
        color: Colors.inkBackground
        // Near-black on the dark window, the plate would lose its shape without an edge.
        border.width: Colors.isDark ? 1 : 0
        border.color: Colors.secondaryText
        x: (parent.width - width) / 2 - 5
        y: (parent.height - height) / 2 + 5
    }
    Rectangle {
        objectName: "frontPlate"
        width: 48
        height: 38
        radius: 11
        color: Colors.accent
        x: (parent.width - width) / 2 + 5
        y: (parent.height - height) / 2 - 5

        Rectangle {
            objectName: "key"
            width: 14
            height: 9
            radius: 4
            color: Colors.panelBackground
            x: parent.width - width + 1
            y: parent.height - height + 1
        }
    }
}
