// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/WindowSizing.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace nimbletrace {
namespace {

QRect availableArea(const QScreen* screen) {
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

/// The window manager reports the frame only after the window is mapped: the first exposure
/// is the first moment it is known, and before the user could have resized anything.
class FirstExposureFit : public QObject {
  public:
    explicit FirstExposureFit(QWindow* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
            fit();
            deleteLater();
        }
        return false;
    }

  private:
    void fit() {
        const QRect area = availableArea(window_->screen());
        if (area.isEmpty()) {
            return;
        }
        const QMargins frame = window_->frameMargins();
        window_->setMinimumSize(WindowSizing::fitted(window_->minimumSize(), area.size(), frame));
        window_->resize(WindowSizing::fitted(window_->size(), area.size(), frame));
        const QRect outer = window_->frameGeometry();
        const int x = std::clamp(outer.x(), area.left(), area.right() + 1 - outer.width());
        const int y = std::clamp(outer.y(), area.top(), area.bottom() + 1 - outer.height());
        if (x != outer.x() || y != outer.y()) {
            window_->setFramePosition({x, y});
        }
    }

    QPointer<QWindow> window_;
};

}  // namespace

QSize WindowSizing::fitted(QSize wanted, QSize available, QMargins frame) {
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    return wanted.boundedTo(room.expandedTo(QSize(1, 1)));
}

QSize WindowSizing::fittedToScreen(QSize wanted) {
    const QRect area = availableArea(QGuiApplication::primaryScreen());
    return area.isEmpty() ? wanted : fitted(wanted, area.size());
}

void WindowSizing::keepFrameOnScreen(QWindow* window) {
    if (window != nullptr) {
        new FirstExposureFit(window);
    }
}

}  // namespace nimbletrace
