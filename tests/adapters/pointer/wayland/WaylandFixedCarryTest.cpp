// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/wayland/WaylandFixedCarry.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace nimbletrace {
namespace {

// Feeds runs of pixel amounts into WaylandFixedCarry and checks what comes out in 1/256 px. One
// table lists the answer to each add() call, which shows where rounding happens and how the
// remainder moves into the next call. The other checks only the sum of a long run, where small
// errors would pile up. Every row builds its own carry, so rows share no state.
struct CarryCase {
    const char* name;
    std::int64_t step;
    std::vector<double> pixels;
    std::vector<std::int64_t> sent;  // in 1/256 px
};

class WaylandFixedCarryTest : public ::testing::TestWithParam<CarryCase> {};

// The second loop does not depend on the table's numbers: an amount off the step's grid fails even
// if the row itself lists it.
TEST_P(WaylandFixedCarryTest, SendsWholeStepsAndCarriesTheRest) {
    WaylandFixedCarry carry(GetParam().step);
    std::vector<std::int64_t> sent;
    for (const auto pixels : GetParam().pixels) {
        sent.push_back(carry.add(pixels));
    }
    EXPECT_EQ(sent, GetParam().sent);
    for (const auto amount : sent) {
        EXPECT_EQ(amount % GetParam().step, 0) << amount;
    }
}

constexpr auto unit = WaylandFixedCarry::wlFixedStep;
constexpr auto mutter = WaylandFixedCarry::mutterScrollStep;

// With the unit step 0.1 px is 25.6 units: 26 goes out and -0.4 stays, then 25.2 gives 25 and
// leaves 0.2, then 25.8 gives 26. On mutter's step 1 px is 256 units: 260 goes out, -4 stays, and
// the next 252 gives 250. NaN and infinity must leave the carry usable, so the whole pixel after
// them still comes out as 256 or -256.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaylandFixedCarryTest,
    ::testing::Values(
        CarryCase{"ATenthRoundsToTheNearestUnit", unit, {0.1, 0.1, 0.1}, {26, 25, 26}},
        CarryCase{"AThousandthWaitsUntilItAddsUpToAUnit", unit, {0.001, 0.001}, {0, 1}},
        CarryCase{"QuartersAreExactAlready", unit, {0.25, -0.125}, {64, -32}},
        CarryCase{"TurningBackUsesUpTheCarry", unit, {0.1, -0.1}, {26, -26}},
        CarryCase{"OnePixelOnMuttersScrollGridCarriesFour", mutter, {1, 1}, {260, 250}},
        CarryCase{"FivePixelsAreWholeScrollSteps", mutter, {5, 5}, {1280, 1280}},
        CarryCase{"UpwardScrollMirrorsDownward", mutter, {-1, -1}, {-260, -250}},
        CarryCase{"NothingSendsNothing", mutter, {0}, {0}},
        CarryCase{
            "NotANumberAddsNothing", unit, {std::numeric_limits<double>::quiet_NaN(), 1}, {0, 256}},
        CarryCase{
            "InfinityAddsNothing", unit, {std::numeric_limits<double>::infinity(), -1}, {0, -256}},
        CarryCase{"TheLargestScrollDoesNotOverflow", mutter, {2147483647}, {549755813630}}),
    [](const auto& row) { return std::string(row.param.name); });

struct LongRunCase {
    const char* name;
    std::int64_t step;
    double pixels;
    int times;
    std::int64_t total;  // in 1/256 px
};

class WaylandFixedCarryLongRunTest : public ::testing::TestWithParam<LongRunCase> {};

// Sums of binary fractions that are not exact in a double must still land on the grid, not one
// unit short of it.
TEST_P(WaylandFixedCarryLongRunTest, AddsUpExactly) {
    WaylandFixedCarry carry(GetParam().step);
    std::int64_t total = 0;
    for (int i = 0; i < GetParam().times; ++i) {
        total += carry.add(GetParam().pixels);
    }
    EXPECT_EQ(total, GetParam().total);
}

// The totals are the exact products: 1000 x 0.001 px is one pixel, 256 units, although neither
// 0.001 nor 0.1 has an exact double.
INSTANTIATE_TEST_SUITE_P(
    Runs, WaylandFixedCarryLongRunTest,
    ::testing::Values(LongRunCase{"FourHundredTenths", unit, 0.1, 400, 40 * 256},
                      LongRunCase{"AThousandThousandths", unit, 0.001, 1000, 256},
                      LongRunCase{"AThousandNegativeTenths", unit, -0.1, 1000, -100 * 256},
                      LongRunCase{"AHundredScrollsOfThreePixels", mutter, 3, 100, 300 * 256}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace nimbletrace
