// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace nimbletrace {

/// A window over the whole default screen of the test display, on its own connection, that
/// records the pointer events the server delivers to it. Every wait is bounded.
class ScreenCoveringWindow {
  public:
    static constexpr std::chrono::seconds eventTimeout{5};

    /// Opens $DISPLAY, maps the window and waits until it is shown; nullptr when that fails.
    static std::unique_ptr<ScreenCoveringWindow> open();

    ~ScreenCoveringWindow();
    ScreenCoveringWindow(const ScreenCoveringWindow&) = delete;
    ScreenCoveringWindow& operator=(const ScreenCoveringWindow&) = delete;

    /// Events up to and including the first that `isLast` accepts; nothing when it does not
    /// arrive within the timeout.
    std::optional<std::vector<XEvent>> eventsThrough(
        const std::function<bool(const XEvent&)>& isLast);

    /// Drops every event the server has generated for this window so far.
    void discardEvents();

    /// The pointer position as the server reports it to this connection.
    std::pair<int, int> pointerPosition();

    /// Moves the pointer from this connection, as the user's own mouse would.
    void warpPointer(int x, int y);

    /// Moves the pointer to (x, y) by XTest motion from this connection: the same virtual XTest
    /// device the sink posts through, driven by another client.
    void fakeMotion(int x, int y);

    /// Moves the pointer by (dx, dy) from wherever it is: a relative warp from this connection.
    void warpPointerBy(int dx, int dy);

    /// XTest relative motion by (dx, dy) from this connection, as another client posts it.
    void fakeRelativeMotion(int dx, int dy);

    int screenWidth() const;
    int screenHeight() const;

  private:
    ScreenCoveringWindow(Display* display, Window window);
    std::optional<XEvent> nextEvent(std::chrono::steady_clock::time_point deadline);

    Display* display_;
    Window window_;
};

}  // namespace nimbletrace
