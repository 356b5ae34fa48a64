// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/PointerBackendSelection.hpp"

#include <cstdlib>

namespace nimbletrace {

namespace {

std::string environmentText(const char* name) {
    const char* value = std::getenv(name);
    // Unset and empty variables both give an empty string.
    return value == nullptr ? std::string() : std::string(value);
}

// The virtual pointer wins wherever the compositor offers it: it needs no consent and lands
// exactly, and a GNOME or KDE portal installed on sway as a fallback may not even drive it.
PointerBackendDecision chooseOnWayland(const WaylandPointerOffers& offers) {
    if (offers.virtualPointerManager && offers.virtualPointerManager()) {
        return {PointerBackend::wlroots, "the compositor offers zwlr_virtual_pointer_manager_v1"};
    }
    if (offers.remoteDesktopPortal && offers.remoteDesktopPortal()) {
        return {PointerBackend::portal,
                "the desktop portal offers remote desktop and the compositor no "
                "zwlr_virtual_pointer_manager_v1"};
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
            return {PointerBackend::x11, "as asked (--pointer x11)"};
        case PointerBackendChoice::portal:
            return {PointerBackend::portal, "as asked (--pointer portal)"};
        case PointerBackendChoice::wlroots:
            return {PointerBackend::wlroots, "as asked (--pointer wlroots)"};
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
    return {PointerBackend::x11, "no Wayland session, and DISPLAY names an X display"};
}

namespace {

const char* backendName(PointerBackend backend) {
    switch (backend) {
        case PointerBackend::x11:
            return "x11";
        case PointerBackend::portal:
            return "portal";
        case PointerBackend::wlroots:
            return "wlroots";
        case PointerBackend::none:
            break;
    }
    return "none";
}

}  // namespace

std::string pointerLine(const PointerBackendDecision& decision) {
    const std::string line = std::string("pointer ") + backendName(decision.backend);
    if (decision.reason.empty()) {
        return line;
    }
    // What drives the pointer is the line's word; why comes after it in parentheses. Nothing
    // driving it keeps the older shape, the reason straight after "none".
    return decision.backend == PointerBackend::none ? line + " " + decision.reason
                                                    : line + " (" + decision.reason + ")";
}

}  // namespace nimbletrace
