// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/protocol/InputRateLimiter.hpp"

namespace nimbletrace {

bool InputRateLimiter::recordMessage(WallInstant now) {
    if (now - windowStarted >= windowLength) {
        windowStarted = now;
        messagesInWindow = 0;
    }
    ++messagesInWindow;
    if (messagesInWindow <= maximumMessagesPerSecond) {
        return true;
    }
    backlog.expireBy(now);
    return backlog.draw(1);
}

void InputRateLimiter::allowBacklog(const ReceiverStall& stall, WallInstant now) {
    backlog.allow(stall, maximumMessagesPerSecond, now);
}

}  // namespace nimbletrace
