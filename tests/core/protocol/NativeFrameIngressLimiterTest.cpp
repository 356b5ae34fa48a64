// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <gtest/gtest.h>

#include "core/protocol/NativeFrameIngressLimiter.hpp"

namespace nimbletrace {
namespace {

constexpr WallInstant start{800000000.0};

TEST(NativeFrameIngressLimiterTest, StartsWithTheSessionBudgets) {
    const NativeFrameIngressLimiter limiter;
    EXPECT_EQ(limiter.windowStarted, WallInstant::distantPast());
    EXPECT_EQ(limiter.bytesInWindow, 0);
    EXPECT_EQ(limiter.framesInWindow, 0);
    EXPECT_EQ(limiter.malformedFrames, 0);
    EXPECT_EQ(limiter.maximumBytesPerSecond, 262144);
    EXPECT_EQ(limiter.maximumFramesPerSecond, 400);
    EXPECT_EQ(limiter.maximumMalformedFrames, 2);
}

/// A limiter whose window opened at `start` and whose counters are all in use.
NativeFrameIngressLimiter busyLimiter() {
    // Each counter gets a nonzero value, so that a reset shows up and an unwanted one does too.
    NativeFrameIngressLimiter limiter;
    limiter.windowStarted = start;
    limiter.bytesInWindow = 1000;
    limiter.framesInWindow = 10;
    limiter.malformedFrames = 1;
    return limiter;
}

struct RefreshCase {
    // Becomes the suffix of the generated test name, which GoogleTest limits to letters, digits
    // and underscores and requires to be unique.
    const char* name;
    double secondsAfterStart;
    bool opensNewWindow;
};

class NativeFrameIngressLimiterRefreshTest : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(NativeFrameIngressLimiterRefreshTest, OpensAFixedOneSecondWindow) {
    auto limiter = busyLimiter();
    const WallInstant now = start + GetParam().secondsAfterStart;
    limiter.refreshWindow(now);
    auto expected = busyLimiter();
    if (GetParam().opensNewWindow) {
        expected.windowStarted = now;
        expected.bytesInWindow = 0;
        expected.framesInWindow = 0;
    }
    EXPECT_EQ(limiter, expected);  // malformedFrames is kept either way
}

// The edge is inclusive: 0.999 s keeps the window and 1.0 s opens a new one. A clock set back
// gives a negative age, which counts as unexpired, so the counts stay.
const RefreshCase refreshCases[] = {
    {"sameInstantKeepsWindow", 0.0, false},      {"justUnderOneSecondKeepsWindow", 0.999, false},
    {"exactlyOneSecondOpensWindow", 1.0, true},  {"muchLaterOpensWindow", 86400.0, true},
    {"clockSetBackKeepsWindow", -3600.0, false},
};

INSTANTIATE_TEST_SUITE_P(Refresh, NativeFrameIngressLimiterRefreshTest,
                         ::testing::ValuesIn(refreshCases),
                         [](const ::testing::TestParamInfo<RefreshCase>& row) {
                             return row.param.name;
                         });

TEST(NativeFrameIngressLimiterTest, FirstRefreshAlwaysOpensAWindow) {
    NativeFrameIngressLimiter limiter;
    // Even one second after distantPast is enough, because the default start is distantPast itself
    // and the age is then exactly 1.0.
    limiter.refreshWindow(WallInstant::distantPast() + 1.0);
    EXPECT_EQ(limiter.windowStarted, WallInstant::distantPast() + 1.0);
}

TEST(NativeFrameIngressLimiterTest, AdmitsBytesUpToTheBudget) {
    NativeFrameIngressLimiter limiter;
    EXPECT_TRUE(limiter.admitBytes(262143));
    EXPECT_TRUE(limiter.admitBytes(0));
    // 262143 + 2 would be 262145, one over the budget. Had the refused chunk been counted, the
    // single byte below would no longer fit.
    EXPECT_FALSE(limiter.admitBytes(2));
    EXPECT_EQ(limiter.bytesInWindow, 262143);  // a refused chunk is not counted
    EXPECT_TRUE(limiter.admitBytes(1));
    EXPECT_FALSE(limiter.admitBytes(1));
    // An empty chunk passes even with the budget used up, since the sum does not grow.
    EXPECT_TRUE(limiter.admitBytes(0));
}

TEST(NativeFrameIngressLimiterTest, RefusesChunksLargerThanAnyBudget) {
    NativeFrameIngressLimiter limiter;
    // Adding this size to a count could wrap round to a small number and seem to fit.
    EXPECT_FALSE(limiter.admitBytes(SIZE_MAX));
    EXPECT_EQ(limiter.bytesInWindow, 0);
}

TEST(NativeFrameIngressLimiterTest, AdmitsFramesUpToTheBudget) {
    NativeFrameIngressLimiter limiter;
    for (int frame = 0; frame < 400; ++frame) {
        ASSERT_TRUE(limiter.admitFrame()) << "frame " << frame;
    }
    EXPECT_FALSE(limiter.admitFrame());
    EXPECT_EQ(limiter.framesInWindow, 400);
}

TEST(NativeFrameIngressLimiterTest, ToleratesTwoMalformedFramesOnlyWhenAuthorised) {
    NativeFrameIngressLimiter limiter;
    // Before authorisation the first malformed frame is refused, and it leaves the allowance of
    // two untouched.
    EXPECT_FALSE(limiter.admitMalformedFrame(/*sessionIsAuthorized=*/false));
    EXPECT_EQ(limiter.malformedFrames, 0);
    EXPECT_TRUE(limiter.admitMalformedFrame(true));
    EXPECT_TRUE(limiter.admitMalformedFrame(true));
    EXPECT_FALSE(limiter.admitMalformedFrame(true));
    EXPECT_EQ(limiter.malformedFrames, 2);
}

}  // namespace
}  // namespace nimbletrace
