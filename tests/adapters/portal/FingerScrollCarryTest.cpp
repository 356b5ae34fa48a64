// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/portal/FingerScrollCarry.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace nimbletrace {
namespace {

struct CarryCase {
    const char* name;
    std::vector<std::int32_t> pixels;
    std::vector<std::int64_t> sent;  // in 1/256 px
};

class FingerScrollCarryTest : public ::testing::TestWithParam<CarryCase> {};

TEST_P(FingerScrollCarryTest, SendsWholeStepsAndCarriesTheRest) {
    FingerScrollCarry carry;
    std::vector<std::int64_t> sent;
    for (const auto pixels : GetParam().pixels) {
        // One carry serves the whole row, so the order counts. For {1, 1}, 256 sends 250 and keeps
        // 6, then 256 + 6 = 262 sends 260 and keeps 2.
        sent.push_back(carry.add(pixels));
    }
    EXPECT_EQ(sent, GetParam().sent);
    for (const auto amount : sent) {
        EXPECT_EQ(amount % FingerScrollCarry::stepIn256ths, 0) << amount;
    }
}

// For {1, -1} the kept 6 joins -256, which gives exactly -250 and leaves nothing. The largest row
// expects 549,755,813,630, which needs 64-bit arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Cases, FingerScrollCarryTest,
    ::testing::Values(
        CarryCase{"OnePixelSendsTheStepsBelowItAndCarriesSix", {1}, {250}},
        CarryCase{"TheCarryJoinsTheNextPixel", {1, 1}, {250, 260}},
        CarryCase{"FivePixelsAreWholeSteps", {5, 5}, {1280, 1280}},
        CarryCase{"UpwardMirrorsDownward", {-1, -1}, {-250, -260}},
        CarryCase{"TurningBackUsesUpTheCarry", {1, -1}, {250, -250}},
        CarryCase{"NothingSendsNothing", {0}, {0}},
        CarryCase{"TheLargestAmountDoesNotOverflow", {2147483647}, {2147483647LL * 256 / 10 * 10}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(FingerScrollCarryLongScroll, AHundredSmallScrollsAddUpExactly) {
    FingerScrollCarry carry;
    std::int64_t total = 0;
    for (int i = 0; i < 100; ++i) {
        // The first call turns 768 into 760 and keeps 8, the second turns 776 into 770 and keeps
        // 6.
        total += carry.add(3);
    }
    // 300 px is 76,800/256, itself a whole number of steps: nothing may be left behind.
    EXPECT_EQ(total, 300 * 256);
}

}  // namespace
}  // namespace nimbletrace
