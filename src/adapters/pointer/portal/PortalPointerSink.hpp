// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>

#include "adapters/pointer/portal/PortalScrollDirection.hpp"
#include "adapters/pointer/wayland/WaylandFixedCarry.hpp"
#include "ports/PointerSink.hpp"

namespace nimbletrace {

class RemoteDesktopPortalSession;

/// Posts pointer events through the desktop portal's remote desktop session, the way a Wayland
/// desktop lets another process drive its pointer.
///
/// The portal takes relative motion in the compositor's logical pixels, which are display
/// points at every output scale. Motion and scroll go in whole 1/256 px with the remainder
/// carried (see WaylandFixedCarry), scroll on mutter's coarser grid. The end of a scroll series
/// goes as one NotifyPointerAxis with `finish`, the portal's last axis event of a series, from
/// which the toolkits start kinetic scrolling. Nothing is posted while the session does not
/// offer the pointer.
///
/// Main thread only, like the core that calls it.
class PortalPointerSink final : public PointerSink {
  public:
    PortalPointerSink(RemoteDesktopPortalSession& session, PortalScrollDirection direction);

    void move(PointerDelta delta) override;
    bool press(PointerButton button) override;
    bool release(PointerButton button) override;
    void scroll(ScrollAmount amount) override;
    void endScroll() override;

  private:
    RemoteDesktopPortalSession& session_;
    PortalScrollDirection direction_;
    WaylandFixedCarry motionX_;
    WaylandFixedCarry motionY_;
    WaylandFixedCarry verticalScroll_{WaylandFixedCarry::mutterScrollStep};
    WaylandFixedCarry horizontalScroll_{WaylandFixedCarry::mutterScrollStep};
    bool scrolled_ = false;  // an axis event went since the last finish
};

}  // namespace nimbletrace
