// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QString>
#include <QUrl>

class QQmlEngine;

namespace nimbletrace {

class WindowPalette;

/// Gives the QML module "Nimbletrace.Window" (the views and the C++ types they use) `palette`
/// as its singleton `Colors`, for every engine of the process. The module itself comes with
/// the library, whose plugin the link imports. Call once per process, before the first
/// engine loads the views.
void registerWindowTypes(WindowPalette& palette);

/// Lets the engine find the module in the program's resources.
void addWindowImportPath(QQmlEngine& engine);

/// One of the module's views, by its type name.
inline QUrl windowViewUrl(const QString& typeName) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Nimbletrace/Window/%1.qml").arg(typeName));
}

/// The window itself: an ApplicationWindow that needs the initial property `receiver`.
inline QUrl mainWindowUrl() {
    return windowViewUrl(QStringLiteral("Main"));
}

}  // namespace nimbletrace
