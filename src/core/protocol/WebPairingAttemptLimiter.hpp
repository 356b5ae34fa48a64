// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <optional>

#include "ports/WallInstant.hpp"

namespace nimbletrace {

/// Counts failed pairing attempts across all connections: twelve failures within a minute block
/// pairing for a minute, so a PIN cannot be guessed quickly. A fresh value (`{}`) is the reset
/// state that the service assigns. The name is the protocol vocabulary's; `Web` in it is
/// historical: it guards every pairing, which here is always over TLS.
struct WebPairingAttemptLimiter {
    /// Length of a counting window, in seconds.
    static constexpr double countingWindowLength = 60.0;
    /// Failures beyond this many in one window start a block.
    static constexpr std::int64_t toleratedFailures = 11;
    /// Length of a block, in seconds.
    static constexpr double blockLength = 60.0;

    std::optional<WallInstant> windowStarted;
    std::int64_t failedAttempts = 0;
    std::optional<WallInstant> blockedUntil;

    /// May a pairing attempt proceed now? False only while a block is in force; otherwise it
    /// keeps the counting window: it ends an expired block, restarts an expired window and
    /// opens the first one.
    bool allowsAttempt(WallInstant now);

    /// Counts one failed attempt; every failure at or above the threshold sets the block anew
    /// from its own `now`. The counting window is not touched.
    void recordFailure(WallInstant now);

    /// Clears the count and any block after a successful pairing; the window starts at `now`.
    void recordSuccess(WallInstant now);

    bool operator==(const WebPairingAttemptLimiter&) const = default;
};

}  // namespace nimbletrace
