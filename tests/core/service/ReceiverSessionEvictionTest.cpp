// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// How long a failure counts against its address; the rule itself is tested through the service
// (ReceiverServiceAdmissionTest).
#include "core/service/ReceiverSessionEviction.hpp"

#include <gtest/gtest.h>

namespace nimbletrace {
namespace {

using Session = ReceiverSessionEviction::Session;

const WallInstant start{800000000.0};
// Two addresses holding one each: the older (1) goes unless the other has failed recently.
const std::vector<Session> oneEach{{1, "10.0.0.1", false}, {2, "10.0.0.2", false}};

TEST(ReceiverSessionEvictionTest, AFailureCountsForAMinuteOnEitherSideOfTheClock) {
    struct Case {
        const char* name;
        double secondsLater;
        SessionID victim;
    };
    for (const auto& row : {Case{"atOnce", 0, 2}, Case{"justInside", 60, 2},
                            Case{"expired", 60.5, 1}, Case{"clockSetBack", -61, 1}}) {
        SCOPED_TRACE(row.name);
        ReceiverSessionEviction eviction;
        eviction.recordFailure("10.0.0.2", start);
        EXPECT_EQ(eviction.sessionToEvict(oneEach, start + row.secondsLater), row.victim);
    }
}

TEST(ReceiverSessionEvictionTest, AFloodOfAddressesForgetsTheLeastRecentFirst) {
    ReceiverSessionEviction eviction;
    eviction.recordFailure("10.0.0.2", start);
    for (std::size_t i = 0; i < ReceiverSessionEviction::rememberedAddressCount - 1; ++i) {
        eviction.recordFailure("192.0.2." + std::to_string(i), start + 1);
    }
    EXPECT_EQ(eviction.sessionToEvict(oneEach, start + 2), 2u) << "forgotten too early";
    eviction.recordFailure("198.51.100.1", start + 2);
    EXPECT_EQ(eviction.sessionToEvict(oneEach, start + 2), 1u) << "the table grew past its cap";
}

}  // namespace
}  // namespace nimbletrace
