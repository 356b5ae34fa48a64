// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/protocol/NativeFrameIngressLimiter.hpp"

#include <cstdint>

namespace nimbletrace {

void NativeFrameIngressLimiter::refreshWindow(WallInstant now) {
    if (now - windowStarted >= windowLength) {
        windowStarted = now;
        bytesInWindow = 0;
        framesInWindow = 0;
    }
}

bool NativeFrameIngressLimiter::admitBytes(std::size_t count) {
    const std::int64_t room = maximumBytesPerSecond - bytesInWindow;
    if (room < 0 || static_cast<std::uint64_t>(room) < count) {
        return false;
    }
    bytesInWindow += static_cast<std::int64_t>(count);  // count <= room: no overflow
    return true;
}

bool NativeFrameIngressLimiter::admitFrame() {
    if (framesInWindow >= maximumFramesPerSecond) {
        return false;
    }
    ++framesInWindow;
    return true;
}

bool NativeFrameIngressLimiter::admitMalformedFrame(bool sessionIsAuthorized) {
    if (!sessionIsAuthorized || malformedFrames >= maximumMalformedFrames) {
        return false;
    }
    ++malformedFrames;
    return true;
}

}  // namespace nimbletrace
