/*
 * Counts messages, refused ones included, in fixed windows; one arriving at or after a window's
 * end starts the next.
 */
#include "core/protocol/InputRateLimiter.hpp"

namespace nimbletrace {

bool InputRateLimiter::recordMessage(WallInstant now) {
    if (now - windowStarted >= windowLength) {
        windowStarted = now;
        messagesInWindow = 0;
    }
    ++messagesInWindow;
    return messagesInWindow <= maximumMessagesPerSecond;
}

}  // namespace nimbletrace
