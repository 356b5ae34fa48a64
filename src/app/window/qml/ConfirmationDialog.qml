// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Nimbletrace.Window

// A modal question before something is removed: a title, a message, one destructive action
// and the standard Cancel. It sits on the window's overlay, centred, at most `maximumWidth`
// wide and never wider than the window less its margins. The buttons stand side by side
// when both fit, else one above the other; a label too long even for that is shortened in
// the middle. It opens with Cancel focused; Escape and Cancel dismiss it without acting.
Dialog {
    id: dialog
    property string message
    property string actionText
    readonly property real maximumWidth: 480
    readonly property real windowMargin: 24

    signal confirmed()

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(maximumWidth, (parent ? parent.width : maximumWidth) - 2 * windowMargin)
    modal: true
    padding: 24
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

    // A focus reason of Tab, so that the focus ring shows where Enter will act.
    onOpened: cancelButton.forceActiveFocus(Qt.TabFocusReason)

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
        // Placed by bindings rather than a layout: a layout hidden in a closed popup keeps
        // the sizes it had when the window was narrower.
        Item {
            id: buttons
            objectName: "dialogButtons"
            readonly property real spacing: 12
            readonly property bool fitsInRow:
                cancelButton.implicitWidth + spacing + actionButton.implicitWidth <= width
            implicitHeight: fitsInRow ? Math.max(cancelButton.height, actionButton.height)
                                      : cancelButton.height + spacing + actionButton.height
            Layout.fillWidth: true
            Layout.topMargin: 4
            ActionButton {
                id: cancelButton
                objectName: "dialogCancelButton"
                text: qsTr("Cancel")
                kind: "bordered"
                width: buttons.fitsInRow ? implicitWidth : buttons.width
                x: buttons.fitsInRow ? actionButton.x - buttons.spacing - width : 0
                onClicked: dialog.reject()
            }
            ActionButton {
                id: actionButton
                objectName: "dialogActionButton"
                text: dialog.actionText
                kind: "prominent"
                tint: Colors.critical
                destructive: true
                width: buttons.fitsInRow ? implicitWidth : buttons.width
                x: buttons.fitsInRow ? buttons.width - width : 0
                y: buttons.fitsInRow ? 0 : cancelButton.height + buttons.spacing
                onClicked: {
                    dialog.close()
                    dialog.confirmed()
                }
            }
        }
    }
}
