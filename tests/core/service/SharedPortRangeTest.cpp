// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/service/SharedPortRange.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace nimbletrace {
namespace {

struct NextFreeCase {
    const char* name;
    std::uint16_t held;
    std::set<std::uint16_t> alsoHeld;
    std::optional<std::uint16_t> expected;
};

class SharedPortRangeTest : public ::testing::TestWithParam<NextFreeCase> {};

TEST_P(SharedPortRangeTest, NamesTheNextFreePortOfTheRange) {
    const auto& c = GetParam();
    const auto isHeld = [&](std::uint16_t port) {
        return port == c.held || c.alsoHeld.contains(port);
    };
    EXPECT_EQ(SharedPortRange::nextFree(c.held, isHeld), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, SharedPortRangeTest,
    ::testing::Values(NextFreeCase{"TheOneAfter", 47320, {}, 47321},
                      NextFreeCase{"PastOtherUsersPorts", 47320, {47321, 47322}, 47323},
                      NextFreeCase{"RoundFromTheEnd", 47329, {}, 47320},
                      NextFreeCase{"RoundPastHeldAtTheStart", 47328, {47329, 47320}, 47321},
                      NextFreeCase{"FromTheStartForAPortOutside", 8080, {47320}, 47321},
                      NextFreeCase{"NoneWhenAllAreTaken",
                                   47324,
                                   {47320, 47321, 47322, 47323, 47325, 47326, 47327, 47328, 47329},
                                   std::nullopt}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace nimbletrace
