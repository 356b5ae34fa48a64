// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/PointerBackendSelection.hpp"

#include <cstdlib>

namespace nimbletrace {

namespace {

std::string environmentText(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

PointerBackendDecision chooseOnWayland(const WaylandPointerOffers& offers) {
    if (offers.remoteDesktopPortal && offers.remoteDesktopPortal()) {
        return {PointerBackend::portal, {}};
    }
    if (offers.virtualPointerManager && offers.virtualPointerManager()) {
        return {PointerBackend::wlroots, {}};
    }
    return {PointerBackend::none,
            "the desktop portal offers no remote desktop and the compositor no "
            "zwlr_virtual_pointer_manager_v1"};
}

}  // namespace

DesktopSession DesktopSession::fromEnvironment() {
    return {environmentText("XDG_SESSION_TYPE"), environmentText("WAYLAND_DISPLAY"),
            environmentText("DISPLAY"), environmentText("XDG_CURRENT_DESKTOP")};
}

PointerBackendDecision selectPointerBackend(PointerBackendChoice choice,
                                            const DesktopSession& session,
                                            const WaylandPointerOffers& offers) {
    switch (choice) {
        case PointerBackendChoice::x11:
            return {PointerBackend::x11, {}};
        case PointerBackendChoice::portal:
            return {PointerBackend::portal, {}};
        case PointerBackendChoice::wlroots:
            return {PointerBackend::wlroots, {}};
        case PointerBackendChoice::none:
            return {PointerBackend::none, "as asked (--pointer none)"};
        case PointerBackendChoice::automatic:
            break;
    }
    if (session.isWayland()) {
        return chooseOnWayland(offers);
    }
    if (session.x11Display.empty()) {
        return {PointerBackend::none, "no display (neither WAYLAND_DISPLAY nor DISPLAY is set)"};
    }
    return {PointerBackend::x11, {}};
}

std::string pointerLine(const PointerBackendDecision& decision) {
    switch (decision.backend) {
        case PointerBackend::x11:
            return "pointer x11";
        case PointerBackend::portal:
            return "pointer portal";
        case PointerBackend::wlroots:
            return "pointer wlroots";
        case PointerBackend::none:
            break;
    }
    return decision.reason.empty() ? "pointer none" : "pointer none " + decision.reason;
}

}  // namespace nimbletrace
