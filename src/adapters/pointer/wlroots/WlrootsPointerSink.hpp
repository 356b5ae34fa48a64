// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "adapters/pointer/wayland/WaylandFixedCarry.hpp"
#include "ports/PointerSink.hpp"
#include "ports/Scheduler.hpp"

namespace nimbletrace {

class WlrootsVirtualPointer;

/// Posts pointer events through a wlroots compositor's virtual pointer.
///
/// Like the portal's sink, it posts relative motion and reports a location of its own (the
/// last target, starting at the origin): Wayland tells no client where the pointer is. Motion
/// goes in whole 1/256 px with the remainder carried. Scroll is finger scroll; the phone says
/// nothing when the finger lifts, so a scroll that pauses for `scrollEndSeconds` is ended with
/// axis_stop, which lets clients start their kinetic scrolling as they would on a trackpad.
///
/// Main thread only, like the core that calls it.
class WlrootsPointerSink final : public PointerSink {
  public:
    /// Longer than the gap between two scroll messages of one gesture (a phone sends them at
    /// 60 Hz or more), short enough that kinetic scrolling starts as the finger lifts.
    static constexpr double scrollEndSeconds = 0.15;

    WlrootsPointerSink(WlrootsVirtualPointer& pointer, Scheduler& scheduler);
    ~WlrootsPointerSink() override;

    std::optional<PointerLocation> currentLocation() override;
    void move(PointerLocation target, PointerDelta delta) override;
    void press(PointerButton button) override;
    void release(PointerButton button) override;
    void scroll(std::int32_t vertical, std::int32_t horizontal) override;

  private:
    void endScroll();

    WlrootsVirtualPointer& pointer_;
    Scheduler& scheduler_;
    PointerLocation virtualLocation_;
    WaylandFixedCarry motionX_;
    WaylandFixedCarry motionY_;
    bool scrollingVertically_ = false;
    bool scrollingHorizontally_ = false;
    std::unique_ptr<CancellableTask> scrollEnd_;
};

}  // namespace nimbletrace
