// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <optional>

#include "adapters/pointer/portal/PortalScrollDirection.hpp"
#include "adapters/pointer/wayland/WaylandFixedCarry.hpp"
#include "ports/PointerSink.hpp"

namespace nimbletrace {

class RemoteDesktopPortalSession;

/// Posts pointer events through the desktop portal's remote desktop session, the way a Wayland
/// desktop lets another process drive its pointer.
///
/// Wayland tells no client where the pointer is, and the portal takes relative motion, so this
/// sink posts each move's delta and reports a location of its own: the last target it was
/// given, starting at the origin. Motion and scroll go in whole 1/256 px with the remainder
/// carried (see WaylandFixedCarry), scroll on mutter's coarser grid. Nothing is posted, and no
/// location reported, while the session does not offer the pointer.
///
/// Main thread only, like the core that calls it.
class PortalPointerSink final : public PointerSink {
  public:
    PortalPointerSink(RemoteDesktopPortalSession& session, PortalScrollDirection direction);

    std::optional<PointerLocation> currentLocation() override;
    void move(PointerLocation target, PointerDelta delta) override;
    void press(PointerButton button) override;
    void release(PointerButton button) override;
    void scroll(std::int32_t vertical, std::int32_t horizontal) override;

  private:
    RemoteDesktopPortalSession& session_;
    PortalScrollDirection direction_;
    PointerLocation virtualLocation_;
    WaylandFixedCarry motionX_;
    WaylandFixedCarry motionY_;
    WaylandFixedCarry verticalScroll_{WaylandFixedCarry::mutterScrollStep};
    WaylandFixedCarry horizontalScroll_{WaylandFixedCarry::mutterScrollStep};
};

}  // namespace nimbletrace
