// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/protocol/BacklogAllowance.hpp"

#include <algorithm>
#include <cmath>

namespace nimbletrace {

void BacklogAllowance::allow(const ReceiverStall& stall, std::int64_t budgetPerSecond,
                             WallInstant now) {
    if (!std::isfinite(stall.seconds) || stall.seconds <= 0.0) {
        return;
    }
    // A day of stall is more than any socket holds; the cap keeps the product in range.
    const double seconds = std::min(stall.seconds, 86400.0);
    const auto amount =
        static_cast<std::int64_t>(std::ceil(seconds * static_cast<double>(budgetPerSecond)));
    if (stall.began != stallBegan) {
        allowed = now < until ? allowed - drawn : 0;
        drawn = 0;
        ofStall = 0;
        stallBegan = stall.began;
    }
    if (amount > ofStall) {
        allowed += amount - ofStall;
        ofStall = amount;
    }
    until = std::max(until, stall.allowedUntil);
}

bool BacklogAllowance::draw(std::int64_t amount) {
    if (amount > allowed - drawn) {
        return false;
    }
    drawn += amount;
    return true;
}

void BacklogAllowance::expireBy(WallInstant now) {
    if (allowed != 0 && now >= until) {
        allowed = 0;
        drawn = 0;
    }
}

}  // namespace nimbletrace
