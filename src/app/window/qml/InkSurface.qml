// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Layouts
import Nimbletrace.Window

// The dark inner card: content inset 24 on a rounded rectangle of radius 16 filled with
// inkBackground, without a stroke. Text on it uses inkText in both appearances.
Rectangle {
    default property alias content: column.data
    radius: 16
    color: Colors.inkBackground
    implicitWidth: column.implicitWidth + 48
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
    }
}
