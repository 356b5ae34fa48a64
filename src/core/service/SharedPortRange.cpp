// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/service/SharedPortRange.hpp"

namespace nimbletrace {

std::optional<std::uint16_t> SharedPortRange::nextFree(
    std::uint16_t held, const std::function<bool(std::uint16_t)>& isHeld) {
    constexpr int size = last - first + 1;
    const int start = contains(held) ? held - first + 1 : 0;
    for (int step = 0; step < size; ++step) {
        const auto candidate = static_cast<std::uint16_t>(first + (start + step) % size);
        if (candidate != held && !isHeld(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::string SharedPortRange::freePortSentence(std::uint16_t free) {
    return " Port " + std::to_string(free) + " is free, in the range " + std::to_string(first) +
           "-" + std::to_string(last) + " that the firewall profiles open.";
}

}  // namespace nimbletrace
