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

}  // namespace

DesktopSession DesktopSession::fromEnvironment() {
    return {environmentText("XDG_SESSION_TYPE"), environmentText("WAYLAND_DISPLAY"),
            environmentText("DISPLAY")};
}

PointerBackend selectPointerBackend(PointerBackendChoice choice, const DesktopSession& session) {
    switch (choice) {
        case PointerBackendChoice::x11:
            return PointerBackend::x11;
        case PointerBackendChoice::portal:
            return PointerBackend::portal;
        case PointerBackendChoice::none:
            return PointerBackend::none;
        case PointerBackendChoice::automatic:
            break;
    }
    if (session.sessionType == "wayland" || !session.waylandDisplay.empty()) {
        return PointerBackend::portal;
    }
    return session.x11Display.empty() ? PointerBackend::none : PointerBackend::x11;
}

}  // namespace nimbletrace
