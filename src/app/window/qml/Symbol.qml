// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
import QtQuick
import QtQuick.Controls.impl

// One symbol of the window, drawn in a single colour. `symbol` is the symbol's name; the
// picture behind each name is chosen in Symbols.cmake.
IconImage {
    property string symbol
    property int size: Typography.body
    source: symbol === "" ? "" : "qrc:/symbols/" + symbol + ".svg"
    sourceSize: Qt.size(size, size)
    width: size
    height: size
    fillMode: Image.PreserveAspectFit
    Accessible.ignored: true
}
