// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/WindowTypes.hpp"

#include <QQmlEngine>

#include "app/window/LaunchAtLoginController.hpp"
#include "app/window/ReceiverBridge.hpp"
#include "app/window/ViewText.hpp"
#include "app/window/WindowPalette.hpp"
#include "app/window/WindowSizing.hpp"

namespace nimbletrace {

void registerWindowTypes(WindowPalette& palette) {
    constexpr const char* module = "Nimbletrace";
    qmlRegisterSingletonInstance(module, 1, 0, "Colors", &palette);
    qmlRegisterSingletonType<ViewText>(
        module, 1, 0, "ViewText", [](QQmlEngine*, QJSEngine*) -> QObject* { return new ViewText; });
    qmlRegisterSingletonType<WindowSizing>(
        module, 1, 0, "WindowSizing",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new WindowSizing; });
    qmlRegisterType<LaunchAtLoginController>(module, 1, 0, "LaunchAtLoginController");
    qmlRegisterUncreatableType<ReceiverBridge>(module, 1, 0, "ReceiverBridge",
                                               "The window is given its receiver.");
}

void addWindowImportPath(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/"));
}

}  // namespace nimbletrace
