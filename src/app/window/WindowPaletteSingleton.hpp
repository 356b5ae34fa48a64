// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QJSEngine>
#include <QObject>
#include <QQmlEngine>

#include "app/window/WindowPalette.hpp"

namespace nimbletrace {

/// Publishes the program's one WindowPalette to QML as the singleton `Colors`. The palette
/// belongs to the program, which follows the desktop's colour scheme with it, so every engine
/// is given that same object rather than a palette of its own.
struct WindowPaletteSingleton {
    Q_GADGET
    QML_FOREIGN(nimbletrace::WindowPalette)
    QML_NAMED_ELEMENT(Colors)
    QML_SINGLETON

  public:
    /// The palette the engines are given; set before the first engine loads the views.
    inline static WindowPalette* palette = nullptr;

    static WindowPalette* create(QQmlEngine*, QJSEngine*) {
        Q_ASSERT(palette != nullptr);
        QJSEngine::setObjectOwnership(palette, QJSEngine::CppOwnership);
        return palette;
    }
};

}  // namespace nimbletrace
