// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/WindowTypes.hpp"

#include <QQmlEngine>

#include "app/window/WindowPaletteSingleton.hpp"

namespace nimbletrace {

void registerWindowTypes(WindowPalette& palette) {
    WindowPaletteSingleton::palette = &palette;
}

void addWindowImportPath(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

}  // namespace nimbletrace
