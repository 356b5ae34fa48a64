// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <gtest/gtest.h>

#include "core/protocol/InputRateLimiter.hpp"

namespace nimbletrace {
namespace {

constexpr WallInstant start{800000000.0};

/// Records `count` messages at `now` and says how many were within the budget.
int recordMessages(InputRateLimiter& limiter, int count, WallInstant now) {
    int admitted = 0;
    for (int message = 0; message < count; ++message) {
        admitted += limiter.recordMessage(now) ? 1 : 0;
    }
    return admitted;
}

TEST(InputRateLimiterTest, StartsWithNoWindowAndTheSessionBudget) {
    const InputRateLimiter limiter;
    EXPECT_EQ(limiter.windowStarted, WallInstant::distantPast());
    EXPECT_EQ(limiter.messagesInWindow, 0);
    EXPECT_EQ(limiter.maximumMessagesPerSecond, 360);
}

TEST(InputRateLimiterTest, FirstMessageOpensAWindow) {
    InputRateLimiter limiter;
    EXPECT_TRUE(limiter.recordMessage(start));
    EXPECT_EQ(limiter.windowStarted, start);
    EXPECT_EQ(limiter.messagesInWindow, 1);
}

TEST(InputRateLimiterTest, AdmitsTheBudgetAndRefusesTheNextMessageInTheWindow) {
    InputRateLimiter limiter;
    EXPECT_EQ(recordMessages(limiter, 360, start), 360);
    // At 0.999 s the window opened at the start is still running, so its spent budget still
    // applies.
    EXPECT_FALSE(limiter.recordMessage(start + 0.999));
    EXPECT_FALSE(limiter.recordMessage(start + 0.999));
    EXPECT_EQ(limiter.messagesInWindow, 362);  // refused messages are still counted
}

TEST(InputRateLimiterTest, OpensANewWindowOneSecondAfterTheStart) {
    InputRateLimiter limiter;
    EXPECT_EQ(recordMessages(limiter, 361, start), 360);
    // The boundary belongs to the new window: exactly 1.0 s is enough, and the count restarts at
    // this message.
    EXPECT_TRUE(limiter.recordMessage(start + 1.0));
    EXPECT_EQ(limiter.windowStarted, start + 1.0);
    EXPECT_EQ(limiter.messagesInWindow, 1);
}

// A stall of the receiver's lets the budget per second of it through beyond the window's.
TEST(InputRateLimiterTest, AStallsBacklogIsAdmittedBeyondTheBudgetUntilItsAllowanceEnds) {
    InputRateLimiter limiter;
    limiter.allowBacklog({start + -2.0, 1.5, start + 1.0}, start);
    EXPECT_EQ(recordMessages(limiter, 1000, start), 360 + 540);
    limiter.allowBacklog({start + -2.0, 1.0, start + 1.0}, start);  // the same stall, shorter
    EXPECT_FALSE(limiter.recordMessage(start + 0.5));
}

TEST(InputRateLimiterTest, AStallsAllowanceIsGoneOnceItEnded) {
    InputRateLimiter limiter;
    limiter.allowBacklog({start + -2.0, 2.0, start + 0.5}, start);
    EXPECT_EQ(recordMessages(limiter, 10, start), 10);
    EXPECT_EQ(recordMessages(limiter, 360, start + 0.5), 350);
}

TEST(InputRateLimiterTest, AStallThatWentOnGrowsItsAllowanceAndANewOneAddsToWhatIsLeft) {
    InputRateLimiter limiter;
    limiter.allowBacklog({start + -2.0, 0.5, start + 1.0}, start);
    limiter.allowBacklog({start + -2.0, 1.0, start + 1.0}, start);
    EXPECT_EQ(recordMessages(limiter, 700, start), 700);  // 360 and 340 of the 360 allowed
    limiter.allowBacklog({start + 0.2, 0.25, start + 1.5}, start + 0.5);  // 20 left, and 90
    EXPECT_EQ(recordMessages(limiter, 200, start + 0.5), 110);
}

TEST(InputRateLimiterTest, WindowIsFixedNotSliding) {
    InputRateLimiter limiter;
    EXPECT_EQ(recordMessages(limiter, 1, start), 1);
    // 1 + 359 spends the first window's 360 just before it ends.
    EXPECT_EQ(recordMessages(limiter, 359, start + 0.9), 359);
    // A sliding window would still hold the 359 messages from 0.9 s.
    EXPECT_EQ(recordMessages(limiter, 360, start + 1.0), 360);
}

TEST(InputRateLimiterTest, WindowKeepsRunningWhileTheClockIsSetBack) {
    InputRateLimiter limiter;
    EXPECT_EQ(recordMessages(limiter, 360, start), 360);
    // A negative elapsed time neither opens a window nor moves its start, so setting the clock
    // back frees no budget.
    EXPECT_FALSE(limiter.recordMessage(start + -60.0));
    EXPECT_EQ(limiter.windowStarted, start);
    EXPECT_TRUE(limiter.recordMessage(start + 1.0));
}

}  // namespace
}  // namespace nimbletrace
