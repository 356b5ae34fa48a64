// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/x11/WheelStepCarry.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace nimbletrace {
namespace {

// Signed 32-bit copies, so that the rows can negate them and use them in braced lists of
// std::int32_t without narrowing.
constexpr auto step = static_cast<std::int32_t>(WheelStepCarry::pixelsPerStep);
constexpr auto cap = static_cast<std::int32_t>(WheelStepCarry::maximumStepsPerCall);

// One row: each entry of `pixels` is one add() call, and the entry of `steps` at the same index is
// the answer expected from it.
struct ScrollCase {
    std::string name;
    std::vector<std::int32_t> pixels;
    std::vector<std::int32_t> steps;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages.
void PrintTo(const ScrollCase& scrollCase, std::ostream* output) {
    *output << scrollCase.name;
}

class WheelStepCarryTest : public ::testing::TestWithParam<ScrollCase> {};

// A single WheelStepCarry takes the whole row, so each answer also depends on what earlier calls
// left over.
TEST_P(WheelStepCarryTest, AnswersWholeStepsAndCarriesTheRest) {
    WheelStepCarry wheel;
    std::vector<std::int32_t> steps;
    for (const std::int32_t pixels : GetParam().pixels) {
        steps.push_back(wheel.add(pixels));
    }
    EXPECT_EQ(steps, GetParam().steps);
}

// Most rows scale with `step` and `cap`, but 1200 giving 24 and 10000 giving 200 hold only for a
// step of 50 pixels and a cap of at least 200. With 50, step / 3 truncates to 16: three calls
// reach 48 and answer 0, the fourth reaches 64 and answers 1. In the cap row, 2 * cap + 5 steps
// come out as cap, cap and 5, and the 25 pixels added last stay below a step. The names become
// part of the test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, WheelStepCarryTest,
    ::testing::Values(
        ScrollCase{"nothing_scrolls_nothing", {0, 0}, {0, 0}},
        ScrollCase{"one_step_each_way", {step, -step}, {1, -1}},
        ScrollCase{"whole_steps_at_once", {3 * step + 1}, {3}},
        ScrollCase{
            "slow_scrolling_adds_up", {step / 3, step / 3, step / 3, step / 3}, {0, 0, 0, 1}},
        ScrollCase{"remainder_carries_after_a_step", {step + step / 2, step / 2}, {1, 1}},
        ScrollCase{"slow_scrolling_adds_up_downwards", {-step / 2, -step / 2}, {0, -1}},
        ScrollCase{"reversal_drops_the_saved_remainder", {step - 1, -1, 1 - step}, {0, 0, -1}},
        ScrollCase{"reversal_answers_a_full_step_at_once", {step - 1, -step}, {0, -1}},
        ScrollCase{"twelve_hundred_pixels_post_every_step_at_once", {1200}, {24}},
        ScrollCase{"a_controllers_largest_scroll_posts_at_once", {10000, -10000}, {200, -200}},
        ScrollCase{"steps_beyond_the_cap_carry_to_the_next_calls",
                   {(2 * cap + 5) * step, 0, 0, step / 2},
                   {cap, cap, 5, 0}},
        ScrollCase{"reversal_drops_a_carried_surplus", {3 * cap * step, -step}, {cap, -1}},
        ScrollCase{
            "extreme_amounts_post_at_most_the_cap_per_call",
            {std::numeric_limits<std::int32_t>::max(), 0, std::numeric_limits<std::int32_t>::min()},
            {cap, cap, -cap}}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace nimbletrace
