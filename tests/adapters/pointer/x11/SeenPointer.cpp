// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "SeenPointer.hpp"

#include <X11/Xlib.h>

namespace nimbletrace {

std::optional<SeenPointer> SeenPointer::readFrom(const std::string& displayName) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) {
        return std::nullopt;
    }
    SeenPointer seen;
    Window root = 0;
    Window child = 0;
    int windowX = 0;
    int windowY = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &seen.x, &seen.y, &windowX,
                  &windowY, &seen.buttons);
    XCloseDisplay(display);
    return seen;
}

}  // namespace nimbletrace
