// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>

#include "adapters/pointer/wayland/WaylandFixedCarry.hpp"
#include "ports/PointerSink.hpp"

namespace nimbletrace {

class WlrootsVirtualPointer;

/// Posts pointer events through a wlroots compositor's virtual pointer.
///
/// Like the portal's sink, it posts relative motion in the compositor's logical pixels, which are
/// display points at every output scale. Motion goes in whole 1/256 px with the remainder
/// carried. Scroll is finger scroll, and the end of a series goes as axis_stop on the axes that
/// scrolled, which lets clients start their kinetic scrolling as they would on a trackpad.
///
/// Main thread only, like the core that calls it.
class WlrootsPointerSink final : public PointerSink {
  public:
    explicit WlrootsPointerSink(WlrootsVirtualPointer& pointer);

    void move(PointerDelta delta) override;
    bool press(PointerButton button) override;
    bool release(PointerButton button) override;
    void scroll(ScrollAmount amount) override;
    void endScroll() override;

  private:
    WlrootsVirtualPointer& pointer_;
    WaylandFixedCarry motionX_;
    WaylandFixedCarry motionY_;
    bool scrollingVertically_ = false;
    bool scrollingHorizontally_ = false;
};

}  // namespace nimbletrace
