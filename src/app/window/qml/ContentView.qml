// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Nimbletrace.Window

// The window's root view: header, the status and devices panels (side by side when both fit
// at their ideal width, else stacked), the permission panel while it is needed, the settings
// and the network hint; and the confirmation before every device is forgotten.
Rectangle {
    id: content
    required property ReceiverBridge receiver
    property bool confirmingReset: false
    property LaunchAtLoginController launchAtLogin: LaunchAtLoginController {}

    // The width at which a main panel reads comfortably; two of these side by side, or stacked.
    readonly property real panelIdealWidth: Math.round(Typography.body * 28)
    readonly property bool isWide: 2 * panelIdealWidth + 20 <= scrollView.availableWidth - 64

    color: Colors.windowBackground

    onConfirmingResetChanged: if (confirmingReset) forgetAllDialog.open()

    ScrollView {
        id: scrollView
        objectName: "receiver.main"
        anchors.fill: parent
        // Wider than the viewport only where the panels cannot shrink to it (a window at its
        // smallest on a small screen at 2×): then it scrolls sideways too, rather than
        // cutting controls off at the right edge.
        contentWidth: Math.max(availableWidth, column.x + column.contentRight + 32)
        ScrollBar.vertical: ScrollIndicatorBar {
            parent: scrollView
            x: scrollView.width - width - 2
            y: 2
            height: scrollView.height - 4
            policy: scrollView.contentHeight > scrollView.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }
        ScrollBar.horizontal.policy: scrollView.contentWidth > scrollView.availableWidth + 1
                                     ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        Accessible.role: Accessible.Pane
        Accessible.name: qsTr("Nimbletrace Receiver controls")

        ColumnLayout {
            id: column
            width: scrollView.availableWidth - 64
            x: 32
            y: 32
            spacing: 20
            // The right edge of what the column holds, past its own width where a panel's
            // content is wider than the panel can be made. Measured once the layouts have
            // settled: the scroll bars it shows change the width they are given.
            property real contentRight: width
            function measureContentRight() {
                let right = width
                for (const panel of [statusAndDevices, settingsView])
                    right = Math.max(right, panel.x + panel.childrenRect.x + panel.childrenRect.width)
                contentRight = right
            }
            onWidthChanged: Qt.callLater(measureContentRight)
            Connections {
                target: statusAndDevices
                function onChildrenRectChanged() {
                    Qt.callLater(column.measureContentRight)
                }
            }
            Connections {
                target: settingsView
                function onChildrenRectChanged() {
                    Qt.callLater(column.measureContentRight)
                }
            }

            // Bottom inset of the column inside the scroll area.
            Component.onCompleted: scrollView.contentHeight = Qt.binding(() => column.implicitHeight + 64)

            VelloranHeaderView {
                Layout.fillWidth: true
            }
            GridLayout {
                id: statusAndDevices
                objectName: "statusAndDevices"
                columns: content.isWide ? 2 : 1
                columnSpacing: 20
                rowSpacing: 20
                Layout.fillWidth: true

                PairingStatusPanel {
                    objectName: "pairingStatusPanel"
                    receiver: content.receiver
                    Layout.fillWidth: true
                    Layout.preferredWidth: content.panelIdealWidth
                    Layout.alignment: Qt.AlignTop
                }
                TrustedDevicesPanel {
                    objectName: "trustedDevicesPanel"
                    receiver: content.receiver
                    Layout.fillWidth: true
                    Layout.preferredWidth: content.panelIdealWidth
                    Layout.alignment: Qt.AlignTop
                    onForgetAllAction: content.confirmingReset = true
                }
            }
            CursorPermissionPanel {
                objectName: "pointerPermissionPanel"
                visible: !content.receiver.hasAccessibilityPermission
                receiver: content.receiver
                Layout.fillWidth: true
            }
            ReceiverFooterSettingsView {
                id: settingsView
                objectName: "settingsView"
                receiver: content.receiver
                launchAtLogin: content.launchAtLogin
                Layout.fillWidth: true
            }
            SymbolLabel {
                objectName: "networkHint"
                symbol: "wifi"
                text: qsTr("Keep this computer and your device on the same Wi-Fi. Guest networks may block local discovery.")
                pixelSize: Typography.callout
                color: Colors.secondaryText
                wraps: true
                Layout.fillWidth: true
            }
        }
    }

    FocusFollower {
        objectName: "focusFollower"
        flickable: scrollView.contentItem
        region: column
    }

    ConfirmationDialog {
        id: forgetAllDialog
        objectName: "forgetAllDialog"
        title: qsTr("Forget all paired devices?")
        message: qsTr("Every device will need to pair again using your Connection PIN after you choose Add Device.")
        actionText: qsTr("Forget Devices")
        onConfirmed: content.receiver.forgetAllDevices()
        onClosed: content.confirmingReset = false
    }

    AnnouncementRegion {}
}
