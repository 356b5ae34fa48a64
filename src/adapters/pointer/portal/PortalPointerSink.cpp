// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/portal/PortalPointerSink.hpp"

#include "adapters/pointer/portal/RemoteDesktopPortalSession.hpp"
#include "adapters/pointer/wayland/LinuxButtonCode.hpp"

namespace nimbletrace {

PortalPointerSink::PortalPointerSink(RemoteDesktopPortalSession& session,
                                     PortalScrollDirection direction)
    : session_(session), direction_(direction) {}

std::optional<PointerLocation> PortalPointerSink::currentLocation() {
    if (!session_.offersPointer()) {
        return std::nullopt;
    }
    return virtualLocation_;
}

void PortalPointerSink::move(PointerLocation target, PointerDelta delta) {
    if (!session_.offersPointer()) {
        return;
    }
    const std::int64_t dx = motionX_.add(delta.dx);
    const std::int64_t dy = motionY_.add(delta.dy);
    if (dx != 0 || dy != 0) {
        session_.notifyPointerMotion(WaylandFixedCarry::pixelsFrom256ths(dx),
                                     WaylandFixedCarry::pixelsFrom256ths(dy));
    }
    virtualLocation_ = target;
}

void PortalPointerSink::press(PointerButton button) {
    session_.notifyPointerButton(static_cast<std::int32_t>(linuxButtonCode(button)), true);
}

void PortalPointerSink::release(PointerButton button) {
    session_.notifyPointerButton(static_cast<std::int32_t>(linuxButtonCode(button)), false);
}

// The caller's positive amounts scroll up and left, as an X wheel's buttons 4 and 6 do; the
// portal's positive amounts scroll down and right, as Wayland's axis values do.
void PortalPointerSink::scroll(std::int32_t vertical, std::int32_t horizontal) {
    if (!session_.offersPointer()) {
        return;
    }
    const std::int64_t up = verticalScroll_.add(vertical);
    const std::int64_t left = horizontalScroll_.add(horizontal);
    if (up != 0 || left != 0) {
        session_.notifyPointerAxis(-WaylandFixedCarry::pixelsFrom256ths(left),
                                   direction_.vertical(-WaylandFixedCarry::pixelsFrom256ths(up)));
    }
}

}  // namespace nimbletrace
