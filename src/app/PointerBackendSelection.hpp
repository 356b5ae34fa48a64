// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <functional>
#include <string>

#include "app/ReceiverOptions.hpp"

namespace nimbletrace {

enum class PointerBackend { x11, portal, wlroots, none };

/// What the choice of pointer backend depends on in the environment.
struct DesktopSession {
    std::string sessionType;     // XDG_SESSION_TYPE
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string x11Display;      // DISPLAY
    std::string currentDesktop;  // XDG_CURRENT_DESKTOP

    static DesktopSession fromEnvironment();
    bool isWayland() const { return sessionType == "wayland" || !waylandDisplay.empty(); }
};

/// What a Wayland desktop offers for driving its pointer, asked only when the choice depends on
/// it, each at most once, the virtual pointer first.
struct WaylandPointerOffers {
    std::function<bool()> remoteDesktopPortal;    // the portal answers for RemoteDesktop
    std::function<bool()> virtualPointerManager;  // the display has the wlroots global
};

struct PointerBackendDecision {
    PointerBackend backend = PointerBackend::none;
    /// Why this backend, or why none drives the pointer.
    std::string reason;
    bool operator==(const PointerBackendDecision&) const = default;
};

/// `automatic` on Wayland, where XTest would reach only the pointer of X clients inside
/// Xwayland: the wlroots virtual pointer when the compositor has it (sway and the other wlroots
/// compositors, also where a GNOME or KDE portal is installed beside them), else the desktop
/// portal when it offers remote desktop (GNOME, KDE), else none. Elsewhere X11 where an X
/// display is named, and none otherwise. Every decision carries its reason.
PointerBackendDecision selectPointerBackend(PointerBackendChoice choice,
                                            const DesktopSession& session,
                                            const WaylandPointerOffers& offers);

/// The headless line that says which backend drives the pointer and why: "pointer wlroots (the
/// compositor offers ...)", or "pointer none <reason>".
std::string pointerLine(const PointerBackendDecision& decision);

}  // namespace nimbletrace
