// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>

#include "core/protocol/BacklogAllowance.hpp"
#include "ports/WallInstant.hpp"

namespace nimbletrace {

/// Caps how many decoded messages an authorised controller may send per fixed one-second
/// wall-clock window; the session ends when it is exceeded.
///
/// Messages are counted when the receiver reads them. When the receiver itself could not read
/// for a while, a controller within its budget has sent on meanwhile, and all of that is read
/// at once when the receiver runs again; allowBacklog() lets that much through beyond the
/// window's budget, for a while after the stall. A controller that sends more than its budget
/// is held to it as before: the allowance is what a controller within the budget could have sent
/// while it waited, no more, and there is none without a stall of the receiver's.
struct InputRateLimiter {
    /// Length of a counting window, in seconds.
    static constexpr double windowLength = 1.0;

    WallInstant windowStarted = WallInstant::distantPast();
    std::int64_t messagesInWindow = 0;
    std::int64_t maximumMessagesPerSecond = 360;

    /// Counts one message and says whether it is within the budget. A refused message is still
    /// counted. The first message at least one second after the window's start opens a new one.
    bool recordMessage(WallInstant now);

    /// Admits the backlog of a stall of the receiver's beyond the budget (BacklogAllowance).
    void allowBacklog(const ReceiverStall& stall, WallInstant now);

    BacklogAllowance backlog;

    bool operator==(const InputRateLimiter&) const = default;
};

}  // namespace nimbletrace
