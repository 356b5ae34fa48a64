// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nimbletrace {

/// The ports the installed firewall profiles open, one for each user's receiver on a computer
/// that several people use: each saves a port of its own from the range.
struct SharedPortRange {
    static constexpr std::uint16_t first = 47320;
    static constexpr std::uint16_t last = 47329;

    static constexpr bool contains(std::uint16_t port) { return port >= first && port <= last; }

    /// The first port of the range after `held` (from the range's start when `held` lies
    /// outside it, round to the start after the end) that `isHeld` says is free; nothing when
    /// every other port of the range is taken.
    static std::optional<std::uint16_t> nextFree(std::uint16_t held,
                                                 const std::function<bool(std::uint16_t)>& isHeld);

    /// " Port 47321 is free, in the range 47320-47329 that the firewall profiles open.", said
    /// after a listener's "could not listen on port N" when N is taken; the window finds it
    /// there and says it in its own words.
    static std::string freePortSentence(std::uint16_t free);
};

}  // namespace nimbletrace
