// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Controls.Basic
import Nimbletrace.Window

// A labelled on/off switch tinted with the accent colour.
Switch {
    id: toggle
    font.pixelSize: Typography.body
    spacing: 10
    padding: 0
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked
    // Qt 6.4 answers AT-SPI's "Toggle" and "Press" on a switch by setting `checked` itself,
    // without `toggled`: the switch then showed a state nothing had saved, and its binding to
    // the model was gone. Both actions take the click's path instead.
    Accessible.onToggleAction: activateAsClicked()
    Accessible.onPressAction: activateAsClicked()

    function activateAsClicked() {
        if (!toggle.enabled)
            return
        toggle.toggle()
        toggle.toggled()
    }

    // Drawn outside the switch's track, so it shows against the panel behind it.
    readonly property color focusRingColor: Colors.accent
    readonly property alias focusRing: ring

    indicator: Rectangle {
        implicitWidth: 42
        implicitHeight: 24
        x: toggle.leftPadding
        y: toggle.topPadding + (toggle.availableHeight - height) / 2
        radius: height / 2
        color: toggle.checked ? Colors.accent : Colors.outline
        Rectangle {
            id: ring
            objectName: "focusRing"
            anchors.fill: parent
            anchors.margins: -4
            radius: height / 2
            color: "transparent"
            border.width: 2
            border.color: toggle.focusRingColor
            visible: toggle.visualFocus
        }
        Rectangle {
            width: 20
            height: 20
            radius: 10
            y: 2
            x: toggle.checked ? parent.width - width - 2 : 2
            color: "#FFFFFF"
            Behavior on x {
                NumberAnimation { duration: 120 }
            }
        }
    }
    contentItem: Text {
        text: toggle.text
        font: toggle.font
        color: Colors.primaryText
        verticalAlignment: Text.AlignVCenter
        leftPadding: toggle.indicator.width + toggle.spacing
        Accessible.ignored: true
    }
}
