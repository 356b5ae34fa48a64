// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/session/MainThreadStallMeter.hpp"

#include <gtest/gtest.h>

#include "support/ManualScheduler.hpp"

namespace nimbletrace {
namespace {

using testing::ManualScheduler;

class MainThreadStallMeterTest : public ::testing::Test {
  protected:
    void moveFor(double seconds) {
        for (int move = 0; move < static_cast<int>(seconds * 120); ++move) {
            meter.noteInput();
            scheduler.advance(1.0 / 120);
        }
    }

    ManualScheduler scheduler;
    MainThreadStallMeter meter{scheduler};
};

TEST_F(MainThreadStallMeterTest, AtRestNothingIsDueAndNothingCountsAsAStall) {
    scheduler.advance(MainThreadStallMeter::checkInterval + 0.01);
    EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
    moveFor(1.0);
    scheduler.advance(2 * MainThreadStallMeter::checkInterval + 0.01);
    EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
    // However long the rest, input that comes after it finds no stall.
    scheduler.holdMainThread(30.0);
    meter.noteInput();
    scheduler.advance(1.0);
    EXPECT_FALSE(meter.lastStall());
}

// A stall going on is seen by the first read after it (before the overdue check runs), and
// the check keeps it once it has run; input after a rest starts the checks again.
TEST_F(MainThreadStallMeterTest, AStallWhileInputFlowsIsMeasuredAlsoAfterARest) {
    for (const double rest : {0.0, 5.0}) {
        scheduler.advance(rest);
        moveFor(1.0);
        const WallInstant lastRan = scheduler.now();
        scheduler.holdMainThread(2.0);
        const auto going = meter.lastStall();
        ASSERT_TRUE(going) << "after a rest of " << rest << " s";
        EXPECT_GT(going->seconds, 2.0 - MainThreadStallMeter::checkInterval);
        EXPECT_LE(going->seconds, 2.0);
        EXPECT_LE(going->lastRanAt, lastRan);
        EXPECT_EQ(going->endedAt, scheduler.now());
        scheduler.advance(0.01);  // the overdue check
        const auto kept = meter.lastStall();
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->lastRanAt, going->lastRanAt);
    }
}

}  // namespace
}  // namespace nimbletrace
