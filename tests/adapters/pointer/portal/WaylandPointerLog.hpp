// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nimbletrace::testing {

class ChildProcess;

/// One wl_pointer event as the compositor delivered it to a fullscreen test client.
/// Coordinates and axis values are in 1/256 px, exactly as they came over the wire.
struct WaylandPointerEvent {
    enum class Kind { enter, leave, motion, button, axis, axisSource, axisStop, frame, other };
    Kind kind = Kind::other;
    std::int64_t first = 0;   // x; button code; axis (0 vertical, 1 horizontal); source
    std::int64_t second = 0;  // y; button state (1 pressed); axis value
};

/// The events as text, for failure messages.
std::string describe(const std::vector<WaylandPointerEvent>& events);

/// Reads back what the compositor does with injected input: runs the wayland-pointer-log
/// client on the test desktop's display and parses what it prints. The pointer is where the
/// last enter or motion put it: the client's surface covers the whole screen.
class WaylandPointerLog {
  public:
    /// Starts the client and waits until its surface is on screen; nullptr when it is not.
    static std::unique_ptr<WaylandPointerLog> open();
    ~WaylandPointerLog();

    /// Every event so far, after those already taken.
    std::vector<WaylandPointerEvent> events();
    /// Forgets the events so far.
    void discard();

    /// Waits until `done` holds for the events so far, running the Qt event loop meanwhile.
    bool waitFor(const std::function<bool(const std::vector<WaylandPointerEvent>&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5));

    /// Waits until an enter or motion puts the pointer at (x, y), in 1/256 px.
    bool waitForPointerAt(std::int64_t x, std::int64_t y,
                          std::chrono::milliseconds timeout = std::chrono::seconds(1));

    /// Lets events that are on their way arrive, so a test can show that none came.
    void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(300));

  private:
    explicit WaylandPointerLog(std::unique_ptr<ChildProcess> client);
    void readLines();

    std::unique_ptr<ChildProcess> client_;
    std::size_t parsedUpTo_ = 0;
    std::vector<WaylandPointerEvent> events_;
};

/// Runs the Qt event loop until `done` holds or the time is up; the last answer of `done`.
bool spinUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace nimbletrace::testing
