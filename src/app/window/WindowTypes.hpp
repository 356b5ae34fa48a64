// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QUrl>

class QQmlEngine;

namespace nimbletrace {

class WindowPalette;

/// What the window's QML needs from C++: the module "Nimbletrace" with the singletons
/// `Colors` (the palette given), `ViewText` and `WindowSizing`, and the type
/// `LaunchAtLoginController`.
/// Register once per process, before the first engine loads the views.
void registerWindowTypes(WindowPalette& palette);

/// Lets the engine import the views' module "Nimbletrace.Window" from resources.
void addWindowImportPath(QQmlEngine& engine);

/// The window itself: an ApplicationWindow that needs the initial property `receiver`.
inline QUrl mainWindowUrl() {
    return QUrl(QStringLiteral("qrc:/Nimbletrace/Window/Main.qml"));
}

}  // namespace nimbletrace
