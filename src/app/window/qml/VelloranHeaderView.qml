// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Layouts
import Nimbletrace.Window

// The header: mark, product name and tagline, and the "Local only" badge.
RowLayout {
    spacing: 12

    PrecisionMarkView {
        Layout.alignment: Qt.AlignVCenter
    }
    ColumnLayout {
        spacing: 2
        Layout.alignment: Qt.AlignVCenter
        ViewLabel {
            text: qsTr("Nimbletrace")
            font.pixelSize: Typography.largeTitle
            font.bold: true
            color: Colors.primaryText
        }
        ViewLabel {
            text: qsTr("Precision trackpad receiver for Linux")
            font.pixelSize: Typography.headline
            font.bold: true
            color: Colors.secondaryText
        }
    }
    Item {
        Layout.fillWidth: true
        Layout.minimumWidth: 12
    }
    Rectangle {
        objectName: "localOnlyBadge"
        radius: 16
        color: Colors.raisedBackground
        border.color: Colors.outline
        border.width: 1
        implicitWidth: badgeLabel.implicitWidth + 24
        implicitHeight: Math.max(44, badgeLabel.implicitHeight)
        Layout.alignment: Qt.AlignVCenter
        SymbolLabel {
            id: badgeLabel
            anchors.centerIn: parent
            symbol: "globe"
            text: qsTr("Local only")
            pixelSize: Typography.callout
            bold: true
            color: Colors.success
        }
    }
}
