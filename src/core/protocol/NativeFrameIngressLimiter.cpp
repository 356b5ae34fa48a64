// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/protocol/NativeFrameIngressLimiter.hpp"

#include <algorithm>
#include <cstdint>

namespace nimbletrace {

void NativeFrameIngressLimiter::refreshWindow(WallInstant now) {
    frameBacklog.expireBy(now);
    byteBacklog.expireBy(now);
    if (now - windowStarted >= windowLength) {
        windowStarted = now;
        bytesInWindow = 0;
        framesInWindow = 0;
    }
}

bool NativeFrameIngressLimiter::admitBytes(std::size_t count) {
    const std::int64_t room = std::max<std::int64_t>(0, maximumBytesPerSecond - bytesInWindow);
    if (static_cast<std::uint64_t>(room) >= count) {
        bytesInWindow += static_cast<std::int64_t>(count);  // count <= room: no overflow
        return true;
    }
    // Past the room, only a backlog allowance admits the rest; no chunk comes near 2^62 bytes.
    const auto beyond = static_cast<std::int64_t>(
        std::min<std::uint64_t>(count - static_cast<std::uint64_t>(room), std::uint64_t{1} << 62));
    if (!byteBacklog.draw(beyond)) {
        return false;
    }
    bytesInWindow += room;
    return true;
}

bool NativeFrameIngressLimiter::admitFrame() {
    if (framesInWindow >= maximumFramesPerSecond && !frameBacklog.draw(1)) {
        return false;
    }
    ++framesInWindow;
    return true;
}

void NativeFrameIngressLimiter::allowBacklog(const ReceiverStall& stall, WallInstant now) {
    frameBacklog.allow(stall, maximumFramesPerSecond, now);
    byteBacklog.allow(stall, maximumBytesPerSecond, now);
}

bool NativeFrameIngressLimiter::admitMalformedFrame(bool sessionIsAuthorized) {
    if (!sessionIsAuthorized || malformedFrames >= maximumMalformedFrames) {
        return false;
    }
    ++malformedFrames;
    return true;
}

}  // namespace nimbletrace
