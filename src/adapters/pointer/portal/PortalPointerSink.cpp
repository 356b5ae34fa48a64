// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/portal/PortalPointerSink.hpp"

#include "adapters/pointer/portal/RemoteDesktopPortalSession.hpp"
#include "adapters/pointer/wayland/LinuxButtonCode.hpp"

namespace nimbletrace {

// Turns moves, button changes and scrolls into calls on the portal session, and sends nothing
// while the session does not offer the pointer. Distances pass through a separate carry for each
// axis, which gives whole numbers of 256ths, and a call is made only when one of them is not zero.
// scrolled_ links scroll() to endScroll().
PortalPointerSink::PortalPointerSink(RemoteDesktopPortalSession& session,
                                     PortalScrollDirection direction)
    : session_(session), direction_(direction) {}

void PortalPointerSink::move(PointerDelta delta) {
    if (!session_.offersPointer()) {
        return;
    }
    const std::int64_t dx = motionX_.add(delta.dx);
    const std::int64_t dy = motionY_.add(delta.dy);
    if (dx != 0 || dy != 0) {
        session_.notifyPointerMotion(WaylandFixedCarry::pixelsFrom256ths(dx),
                                     WaylandFixedCarry::pixelsFrom256ths(dy));
    }
}

bool PortalPointerSink::press(PointerButton button) {
    if (!session_.offersPointer()) {
        // False tells the caller that nothing was handed to the session.
        return false;
    }
    session_.notifyPointerButton(static_cast<std::int32_t>(linuxButtonCode(button)), true);
    return true;
}

bool PortalPointerSink::release(PointerButton button) {
    if (!session_.offersPointer()) {
        return false;
    }
    session_.notifyPointerButton(static_cast<std::int32_t>(linuxButtonCode(button)), false);
    return true;
}

void PortalPointerSink::scroll(ScrollAmount amount) {
    if (!session_.offersPointer()) {
        return;
    }
    const std::int64_t down = verticalScroll_.add(amount.dy);
    const std::int64_t right = horizontalScroll_.add(amount.dx);
    if (down != 0 || right != 0) {
        // The horizontal part goes first, and only the vertical part passes through direction_.
        session_.notifyPointerAxis(WaylandFixedCarry::pixelsFrom256ths(right),
                                   direction_.vertical(WaylandFixedCarry::pixelsFrom256ths(down)));
        scrolled_ = true;
    }
}

void PortalPointerSink::endScroll() {
    // An end is sent only after a scroll call has gone out. A series whose amounts all came to
    // zero gets none.
    if (scrolled_ && session_.offersPointer()) {
        session_.finishPointerAxis();
    }
    // Cleared even when no end could be sent, so a later endScroll() does not finish a series that
    // was never begun since.
    scrolled_ = false;
}

}  // namespace nimbletrace
