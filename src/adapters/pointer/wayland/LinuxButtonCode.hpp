// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>

#include "ports/PointerSink.hpp"

namespace nimbletrace {

/// A button's Linux input event code (linux/input-event-codes.h), which Wayland's pointer
/// protocols and the remote desktop portal both take for buttons.
constexpr std::uint32_t linuxButtonCode(PointerButton button) {
    constexpr std::uint32_t linuxLeftButton = 0x110;    // BTN_LEFT
    constexpr std::uint32_t linuxRightButton = 0x111;   // BTN_RIGHT
    constexpr std::uint32_t linuxMiddleButton = 0x112;  // BTN_MIDDLE
    switch (button) {
        case PointerButton::right:
            return linuxRightButton;
        case PointerButton::middle:
            return linuxMiddleButton;
        case PointerButton::left:
            break;
    }
    return linuxLeftButton;
}

}  // namespace nimbletrace
