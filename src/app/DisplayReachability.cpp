// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/DisplayReachability.hpp"

#include <wayland-client-core.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace nimbletrace {
namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool waylandAnswers() {
    auto* display = wl_display_connect(nullptr);
    if (!display) {
        return false;
    }
    wl_display_disconnect(display);
    return true;
}

bool x11Answers() {
    auto* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

}  // namespace

DisplayReachability::Verdict DisplayReachability::check(std::string& display) {
    // A platform named for Qt is the only one it tries; one that needs no display server
    // (offscreen, for instance) is always there.
    const auto platform = variable("QT_QPA_PLATFORM");
    const bool onePlatform = !platform.empty() && platform.find(';') == std::string::npos;
    const bool onlyX11 = onePlatform && platform.starts_with("xcb");
    const bool onlyWayland = onePlatform && platform.starts_with("wayland");
    if (onePlatform && !onlyX11 && !onlyWayland) {
        return Verdict::reachable;
    }
    const auto wayland = onlyX11 ? std::string() : variable("WAYLAND_DISPLAY");
    const auto x11 = onlyWayland ? std::string() : variable("DISPLAY");
    if (wayland.empty() && x11.empty()) {
        return Verdict::noDisplay;
    }
    // Qt falls back from one to the other, so either answering is enough.
    if ((!wayland.empty() && waylandAnswers()) || (!x11.empty() && x11Answers())) {
        return Verdict::reachable;
    }
    display = !x11.empty() ? x11 : wayland;
    return Verdict::unreachable;
}

}  // namespace nimbletrace
