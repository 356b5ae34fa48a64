// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
pragma Singleton
import QtQuick

// The semantic text styles, as pixel sizes derived from the desktop's own font size so the
// user's font scaling carries through. Bold variants set font.bold.
QtObject {
    readonly property int body: {
        const font = Qt.application.font
        const pixels = font.pixelSize > 0 ? font.pixelSize : Math.round(font.pointSize * 96 / 72)
        return Math.max(14, pixels)
    }
    readonly property int callout: Math.round(body * 0.93)
    readonly property int headline: body
    readonly property int title2: Math.round(body * 1.43)
    readonly property int largeTitle: Math.round(body * 2)
    readonly property string monospaceFamily: "monospace"
}
