// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>

#include "ports/WallInstant.hpp"

namespace nimbletrace {

/// A stall of the receiver's own, as a per-second budget sees it: for `seconds` nothing read
/// the controller's socket, so what the controller sent meanwhile is read at once afterwards.
struct ReceiverStall {
    WallInstant began;  // names the stall: asked again while it goes on, the same instant
    double seconds;     // how long the controller may have been sending into the socket
    WallInstant allowedUntil;
};

/// Room beyond a per-second budget for the backlog of a stall of the receiver's: as much as
/// the budget admits over the stall's seconds, usable until the stall's `allowedUntil`. Asked
/// again for the same stall (it went on), the larger amount holds; a new stall adds its amount
/// to what is left of the last one's.
struct BacklogAllowance {
    WallInstant stallBegan = WallInstant::distantPast();
    std::int64_t ofStall = 0;  // the amount granted for that stall
    std::int64_t allowed = 0;  // that, and what was left of the stall before
    std::int64_t drawn = 0;
    WallInstant until = WallInstant::distantPast();

    void allow(const ReceiverStall& stall, std::int64_t budgetPerSecond, WallInstant now);
    /// Takes `amount` if that much is left.
    bool draw(std::int64_t amount);
    /// Ends the allowance when `now` is past its end; one never granted stays as it is.
    void expireBy(WallInstant now);

    bool operator==(const BacklogAllowance&) const = default;
};

}  // namespace nimbletrace
