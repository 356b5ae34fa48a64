// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/protocol/BacklogAllowance.hpp"
#include "ports/WallInstant.hpp"

namespace nimbletrace {

/// One session's guard against a peer that sends too much, too fast or too badly: bytes and
/// complete lines per fixed one-second wall-clock window, and malformed lines over the
/// session's life. The budgets cap the work one peer can cause at 400 decodes and 256 KiB a
/// second. `Native` names the controller's own TLS protocol, as in the PIN item's stored account
/// "native-pairing-pin"; there is no other protocol here.
struct NativeFrameIngressLimiter {
    /// Length of a counting window, in seconds.
    static constexpr double windowLength = 1.0;

    WallInstant windowStarted = WallInstant::distantPast();
    std::int64_t bytesInWindow = 0;
    std::int64_t framesInWindow = 0;
    std::int64_t malformedFrames = 0;
    std::int64_t maximumBytesPerSecond = 262144;
    std::int64_t maximumFramesPerSecond = 400;
    std::int64_t maximumMalformedFrames = 2;

    /// Opens a fresh window when `now` is at least one second after the current one's start.
    /// A fixed window, not a sliding one: a wall clock set back keeps the current window until
    /// it passes one second after that start again. `malformedFrames` is never reset. Ends a
    /// backlog allowance whose time is up.
    void refreshWindow(WallInstant now);

    /// Counts a chunk of `count` bytes if the window's byte budget has room for all of it.
    bool admitBytes(std::size_t count);

    /// Counts one complete line if the window's line budget has room for it.
    bool admitFrame();

    /// Counts one line that failed to decode if the session may survive it: only an authorised
    /// session tolerates malformed lines, and only `maximumMalformedFrames` of them.
    bool admitMalformedFrame(bool sessionIsAuthorized);

    /// Admits the backlog of a stall of the receiver's beyond both per-second budgets
    /// (BacklogAllowance): lines and bytes a controller within them sent over the stall.
    void allowBacklog(const ReceiverStall& stall, WallInstant now);

    BacklogAllowance frameBacklog;
    BacklogAllowance byteBacklog;

    bool operator==(const NativeFrameIngressLimiter&) const = default;
};

}  // namespace nimbletrace
