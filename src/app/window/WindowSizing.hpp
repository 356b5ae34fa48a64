// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QWindow>

namespace nimbletrace {

/// Fits the window's first size to the screen it opens on: its ideal size where that fits,
/// else the screen's available area (without panels and docks, and without the window
/// manager's frame once that is known). Published to QML as the singleton `WindowSizing`.
class WindowSizing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    /// `wanted`, no larger than `available` less `frame`, in each direction.
    static QSize fitted(QSize wanted, QSize available, QMargins frame = {});

    /// `wanted` fitted to the available area of the primary screen, where a new window opens.
    Q_INVOKABLE static QSize fittedToScreen(QSize wanted);

    /// Once the window is first shown and its frame is known: shrinks it, and its minimum
    /// size, until the frame fits its screen's available area, and moves it inside.
    Q_INVOKABLE static void keepFrameOnScreen(QWindow* window);
};

}  // namespace nimbletrace
