// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <gtest/gtest.h>

#include "core/protocol/WebPairingAttemptLimiter.hpp"

namespace nimbletrace {
namespace {

// Checks the limiter purely through the wall instants handed to it, so expiry is a matter of
// adding seconds to one base and no test waits. A test drives recordFailure, recordSuccess and
// allowsAttempt, then compares the count, the window start and the block end, or the whole value
// at once. allowsAttempt is more than a question: it can open or restart the counting window, so
// where a test calls it decides what the later expectations are. The limits pinned down are twelve
// failures, a window of sixty seconds and a block of sixty seconds.
constexpr WallInstant start{800000000.0};

// Records all failures at the same instant with no query between them, so the window can neither
// open nor restart halfway through the count.
void recordFailures(WebPairingAttemptLimiter& limiter, int count, WallInstant now) {
    for (int failure = 0; failure < count; ++failure) {
        limiter.recordFailure(now);
    }
}

TEST(WebPairingAttemptLimiterTest, FreshLimiterAllowsAndOpensItsWindow) {
    WebPairingAttemptLimiter limiter;
    // The three values are the window start, the failure count and the block end; before the first
    // query there is no window.
    EXPECT_EQ(limiter, (WebPairingAttemptLimiter{std::nullopt, 0, std::nullopt}));
    EXPECT_TRUE(limiter.allowsAttempt(start));
    EXPECT_EQ(limiter, (WebPairingAttemptLimiter{start, 0, std::nullopt}));
}

TEST(WebPairingAttemptLimiterTest, ElevenFailuresDoNotBlock) {
    WebPairingAttemptLimiter limiter;
    limiter.allowsAttempt(start);
    recordFailures(limiter, 11, start + 5.0);
    EXPECT_EQ(limiter.blockedUntil, std::nullopt);
    EXPECT_TRUE(limiter.allowsAttempt(start + 6.0));
    EXPECT_EQ(limiter.failedAttempts, 11);
}

TEST(WebPairingAttemptLimiterTest, TwelfthFailureBlocksForAMinuteFromItsOwnTime) {
    WebPairingAttemptLimiter limiter;
    limiter.allowsAttempt(start);
    recordFailures(limiter, 11, start + 1.0);
    // The block runs from this twelfth failure, 30 + 60 = 90, and neither from the window start
    // (60) nor from the earlier eleven (61).
    limiter.recordFailure(start + 30.0);
    EXPECT_EQ(limiter.blockedUntil, start + 90.0);
    EXPECT_EQ(limiter.windowStarted, start);  // failures do not move the window
    EXPECT_FALSE(limiter.allowsAttempt(start + 30.0));
    EXPECT_FALSE(limiter.allowsAttempt(start + 89.999));
    EXPECT_EQ(limiter.failedAttempts, 12);  // a refused query changes nothing
}

TEST(WebPairingAttemptLimiterTest, EveryFailureAtTheThresholdRenewsTheBlock) {
    WebPairingAttemptLimiter limiter;
    recordFailures(limiter, 12, start);
    // The first twelve set the end to 60 s; this thirteenth, recorded during the block, moves it
    // to 40 + 60 = 100 s.
    limiter.recordFailure(start + 40.0);
    EXPECT_EQ(limiter.blockedUntil, start + 100.0);
}

TEST(WebPairingAttemptLimiterTest, BlockEndsExactlyAtItsEndAndResetsTheCount) {
    WebPairingAttemptLimiter limiter;
    recordFailures(limiter, 12, start);
    // The end is exclusive: at exactly 60 s the block is over, and the same query opens a new
    // window there with a count of zero.
    EXPECT_TRUE(limiter.allowsAttempt(start + 60.0));
    EXPECT_EQ(limiter, (WebPairingAttemptLimiter{start + 60.0, 0, std::nullopt}));
}

TEST(WebPairingAttemptLimiterTest, CountingWindowRestartsAfterAMinute) {
    WebPairingAttemptLimiter limiter;
    limiter.allowsAttempt(start);
    recordFailures(limiter, 11, start + 10.0);
    EXPECT_TRUE(limiter.allowsAttempt(start + 59.999));
    EXPECT_EQ(limiter.failedAttempts, 11);
    EXPECT_TRUE(limiter.allowsAttempt(start + 60.0));
    EXPECT_EQ(limiter, (WebPairingAttemptLimiter{start + 60.0, 0, std::nullopt}));
}

TEST(WebPairingAttemptLimiterTest, LateFailureIsDiscardedByTheNextQuery) {
    WebPairingAttemptLimiter limiter;
    limiter.allowsAttempt(start);
    recordFailures(limiter, 11, start + 1.0);
    limiter.recordFailure(start + 70.0);  // the twelfth, but in an expired window
    EXPECT_EQ(limiter.blockedUntil, start + 130.0);
    // A running block outweighs an expired window: the window from 0 s ended at 60 s, yet the
    // query at 70 s is refused because the block lasts until 130 s.
    EXPECT_FALSE(limiter.allowsAttempt(start + 70.0));
}

TEST(WebPairingAttemptLimiterTest, FailureAfterTheWindowExpiredIsNotCarriedOver) {
    WebPairingAttemptLimiter limiter;
    limiter.allowsAttempt(start);
    recordFailures(limiter, 5, start + 1.0);
    // The sixth failure stays below the threshold, so no block stands in the way and the query at
    // 61 s drops all six with the old window.
    limiter.recordFailure(start + 61.0);
    EXPECT_TRUE(limiter.allowsAttempt(start + 61.0));
    EXPECT_EQ(limiter, (WebPairingAttemptLimiter{start + 61.0, 0, std::nullopt}));
}

TEST(WebPairingAttemptLimiterTest, FirstFailureMayPrecedeTheWindow) {
    WebPairingAttemptLimiter limiter;
    limiter.recordFailure(start);
    // Opening the first window keeps the failure counted before it, whereas restarting an expired
    // one sets the count to zero.
    EXPECT_TRUE(limiter.allowsAttempt(start + 1.0));
    EXPECT_EQ(limiter, (WebPairingAttemptLimiter{start + 1.0, 1, std::nullopt}));
}

TEST(WebPairingAttemptLimiterTest, SuccessClearsABlock) {
    WebPairingAttemptLimiter limiter;
    recordFailures(limiter, 12, start);
    // Success lifts the block 50 s before its end and starts a new window at its own time.
    limiter.recordSuccess(start + 10.0);
    EXPECT_EQ(limiter, (WebPairingAttemptLimiter{start + 10.0, 0, std::nullopt}));
    EXPECT_TRUE(limiter.allowsAttempt(start + 10.0));
}

TEST(WebPairingAttemptLimiterTest, AssigningAFreshValueResets) {
    WebPairingAttemptLimiter limiter;
    recordFailures(limiter, 12, start);
    limiter = {};
    EXPECT_EQ(limiter, WebPairingAttemptLimiter{});
    EXPECT_TRUE(limiter.allowsAttempt(start));
}

}  // namespace
}  // namespace nimbletrace
