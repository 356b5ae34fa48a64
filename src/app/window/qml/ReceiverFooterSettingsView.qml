// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Layouts
import Nimbletrace.Window

// The two settings: open at login, and invert incoming scrolling. The groups sit side by
// side when their natural width fits, else one above the other. Below them, quitting the
// background receiver, which closing the window does not do.
PanelSurface {
    id: view
    required property ReceiverBridge receiver
    required property LaunchAtLoginController launchAtLogin
    readonly property bool isWide: launchGroup.implicitWidth + scrollGroup.implicitWidth + 2 * 20 + 1
                                   <= width - 48

    spacing: 12

    ViewLabel {
        text: qsTr("Receiver settings")
        font.pixelSize: Typography.headline
        font.bold: true
        color: Colors.primaryText
    }
    GridLayout {
        objectName: "settingGroups"
        columns: view.isWide ? 3 : 1
        columnSpacing: 20
        rowSpacing: 12
        Layout.fillWidth: true

        ColumnLayout {
            id: launchGroup
            spacing: 4
            Layout.fillWidth: true
            Layout.minimumHeight: 44
            Layout.alignment: Qt.AlignTop | Qt.AlignLeft
            SettingToggle {
                objectName: "launchAtLoginToggle"
                text: qsTr("Open Nimbletrace Receiver at login")
                checked: view.launchAtLogin.isEnabled
                onToggled: {
                    view.launchAtLogin.setEnabled(checked)
                    checked = Qt.binding(() => view.launchAtLogin.isEnabled)
                }
            }
            ViewLabel {
                text: qsTr("Keeps automatic reconnect ready after your computer starts.")
                font.pixelSize: Typography.callout
                color: Colors.secondaryText
                wrapMode: view.isWide ? Text.NoWrap : Text.Wrap
                Layout.fillWidth: !view.isWide
            }
        }
        Rectangle {
            objectName: "settingsSeparator"
            color: Colors.outline
            opacity: 0.6
            implicitWidth: 1
            implicitHeight: 1
            Layout.fillHeight: view.isWide
            Layout.fillWidth: !view.isWide
        }
        ColumnLayout {
            id: scrollGroup
            spacing: 4
            Layout.fillWidth: true
            Layout.minimumHeight: 44
            Layout.alignment: Qt.AlignTop | Qt.AlignLeft
            SettingToggle {
                objectName: "invertScrollingToggle"
                text: qsTr("Invert incoming scrolling")
                checked: view.receiver.invertIncomingScrolling
                onToggled: {
                    view.receiver.invertIncomingScrolling = checked
                    checked = Qt.binding(() => view.receiver.invertIncomingScrolling)
                }
            }
            ViewLabel {
                text: qsTr("Flips the scroll direction chosen on your iPhone or iPad.")
                font.pixelSize: Typography.callout
                color: Colors.secondaryText
                wrapMode: view.isWide ? Text.NoWrap : Text.Wrap
                Layout.fillWidth: !view.isWide
            }
        }
    }
    SymbolLabel {
        objectName: "scrollingError"
        visible: view.receiver.scrollingError !== ""
        symbol: "exclamation-triangle-filled"
        text: view.receiver.scrollingError
        pixelSize: Typography.callout
        color: Colors.critical
        wraps: true
        Layout.fillWidth: true
    }
    SymbolLabel {
        objectName: "launchAtLoginError"
        visible: view.launchAtLogin.errorMessage !== ""
        symbol: "exclamation-triangle-filled"
        text: view.launchAtLogin.errorMessage
        pixelSize: Typography.callout
        color: Colors.critical
        wraps: true
        Layout.fillWidth: true
    }
    RowLayout {
        objectName: "quitRow"
        spacing: 12
        Layout.fillWidth: true
        ViewLabel {
            text: "Nimbletrace Receiver keeps running after this window closes, so trusted devices can reconnect."
            font.pixelSize: Typography.callout
            color: Colors.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        ActionButton {
            objectName: "quitButton"
            text: "Quit Nimbletrace Receiver"
            kind: "bordered"
            destructive: true
            hint: "Stops the receiver: trusted devices cannot reconnect until it starts again."
            onClicked: view.receiver.quitReceiver()
        }
    }
}
