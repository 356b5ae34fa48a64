// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>

namespace nimbletrace {

struct PointerDelta {
    double dx = 0.0;
    double dy = 0.0;
    bool operator==(const PointerDelta&) const = default;
};

/// One scroll in whole pixels. Positive dy scrolls down and positive dx right, the way the
/// controller's messages and Linux's own axes (evdev, libinput, Wayland) count: no layer between
/// the message and the sink turns a sign.
struct ScrollAmount {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    bool operator==(const ScrollAmount&) const = default;
};

enum class PointerButton : std::uint8_t { left, right, middle };

/// Where synthetic pointer events go: the desktop's pointer, driven the way Linux's input sinks
/// (XTest, the portal's remote desktop, a virtual pointer) take it: relative motion, buttons and
/// scroll amounts. None of them is told where the pointer is or asked where it went: the desktop
/// adds relative motion to wherever the pointer really is.
class PointerSink {
  public:
    virtual ~PointerSink() = default;

    /// Moves the pointer by `delta` in display points; motion while a button is pressed is a
    /// drag, there is no separate event for it.
    virtual void move(PointerDelta delta) = 0;

    /// Each answers whether the event reached the desktop; false while none can be reached
    /// (the display server gone, the portal session not started), so the caller knows the
    /// button did not change.
    virtual bool press(PointerButton button) = 0;
    virtual bool release(PointerButton button) = 0;

    /// Finger scroll by `amount` display points; a backend with coarser steps carries the rest.
    virtual void scroll(ScrollAmount amount) = 0;

    /// The scroll series since the last end is over (the finger has lifted): clients may start
    /// their kinetic scrolling. Comes once after the last scroll of a series.
    virtual void endScroll() = 0;
};

}  // namespace nimbletrace
