// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>

#include "ports/WallInstant.hpp"

namespace nimbletrace {

/// Caps how many decoded messages an authorised controller may send per fixed one-second
/// wall-clock window; the session ends when it is exceeded.
struct InputRateLimiter {
    /// Length of a counting window, in seconds.
    static constexpr double windowLength = 1.0;

    WallInstant windowStarted = WallInstant::distantPast();
    std::int64_t messagesInWindow = 0;
    std::int64_t maximumMessagesPerSecond = 360;

    /// Counts one message and says whether it is within the budget. A refused message is still
    /// counted. The first message at least one second after the window's start opens a new one.
    bool recordMessage(WallInstant now);

    bool operator==(const InputRateLimiter&) const = default;
};

}  // namespace nimbletrace
