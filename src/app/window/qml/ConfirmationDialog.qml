// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Nimbletrace
import Nimbletrace.Window

// A modal question before something is removed: a title, a message, one destructive action
// and the standard Cancel. Escape and Cancel dismiss it without acting.
Dialog {
    id: dialog
    property string message
    property string actionText

    signal confirmed()

    modal: true
    anchors.centerIn: T.Overlay.overlay
    width: Math.min(440, (parent ? parent.width : 440) - 48)
    padding: 24
    topPadding: 24
    closePolicy: Popup.CloseOnEscape
    focus: true
    background: Rectangle {
        radius: 16
        color: Colors.raisedBackground
        border.color: Colors.outline
        border.width: 1
    }
    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, Colors.isDark ? 0.55 : 0.35)
    }
    header: Item {}
    footer: Item {}

    onOpened: cancelButton.forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 16
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.title
        Accessible.description: dialog.message
        ViewLabel {
            objectName: "dialogTitle"
            text: dialog.title
            font.pixelSize: Typography.headline
            font.bold: true
            color: Colors.primaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        ViewLabel {
            objectName: "dialogMessage"
            text: dialog.message
            font.pixelSize: Typography.body
            color: Colors.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 12
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 4
            ActionButton {
                id: cancelButton
                objectName: "dialogCancelButton"
                text: "Cancel"
                kind: "bordered"
                onClicked: dialog.reject()
            }
            ActionButton {
                objectName: "dialogActionButton"
                text: dialog.actionText
                kind: "prominent"
                tint: Colors.critical
                destructive: true
                onClicked: {
                    dialog.close()
                    dialog.confirmed()
                }
            }
        }
    }
}
