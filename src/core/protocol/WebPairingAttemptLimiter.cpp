// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/protocol/WebPairingAttemptLimiter.hpp"

namespace nimbletrace {

// Throttles pairing by counting failures in a window that opens with the first attempt let
// through. Callers ask allowsAttempt before trying and report the outcome afterwards. An expired
// block stays stored until the next question or success clears it.
bool WebPairingAttemptLimiter::allowsAttempt(WallInstant now) {
    if (blockedUntil) {
        if (now < *blockedUntil) {
            return false;
        }
        blockedUntil.reset();
        failedAttempts = 0;
        windowStarted = now;
    }
    if (windowStarted && now - *windowStarted >= countingWindowLength) {
        failedAttempts = 0;
        windowStarted = now;
        return true;
    }
    if (!windowStarted) {
        windowStarted = now;
    }
    return true;
}

void WebPairingAttemptLimiter::recordFailure(WallInstant now) {
    ++failedAttempts;
    // The count rises before the test, so with 11 tolerated the twelfth failure blocks: set at
    // second 100, it refuses until 160, when attempts pass again.
    if (failedAttempts > toleratedFailures) {
        blockedUntil = now + blockLength;
    }
}

void WebPairingAttemptLimiter::recordSuccess(WallInstant now) {
    windowStarted = now;
    failedAttempts = 0;
    blockedUntil.reset();
}

}  // namespace nimbletrace
