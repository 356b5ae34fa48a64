// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string>

#include "app/ReceiverOptions.hpp"

namespace nimbletrace {

enum class PointerBackend { x11, portal, none };

/// What the choice of pointer backend depends on in the environment.
struct DesktopSession {
    std::string sessionType;     // XDG_SESSION_TYPE
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string x11Display;      // DISPLAY

    static DesktopSession fromEnvironment();
};

/// `automatic` picks the desktop portal on Wayland sessions, where XTest would reach only the
/// pointer of X clients inside Xwayland, X11 where an X display is named, and none otherwise.
PointerBackend selectPointerBackend(PointerBackendChoice choice, const DesktopSession& session);

}  // namespace nimbletrace
