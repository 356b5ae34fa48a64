// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/service/ReceiverStatusTable.hpp"

#include <gtest/gtest.h>

#include "core/service/StatusHeadline.hpp"

namespace nimbletrace {
namespace {

using Kind = ReceiverStatus::Kind;

struct KindCase {
    const char* name;
    Kind kind;
    std::string_view wireName;
    std::string_view headline;
};

class ReceiverStatusTableTest : public ::testing::TestWithParam<KindCase> {};

// The names are on the bus: windows and scripts of other versions compare them.
TEST_P(ReceiverStatusTableTest, NameIsTheWireNameAndReadsBack) {
    const auto& c = GetParam();
    EXPECT_EQ(ReceiverStatusTable::name(c.kind), c.wireName);
    EXPECT_EQ(ReceiverStatusTable::kindNamed(c.wireName), c.kind);
    EXPECT_EQ(statusHeadline(true, c.kind, false), c.headline);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReceiverStatusTableTest,
    ::testing::Values(KindCase{"Connected", Kind::connected, "connected", "Connected"},
                      KindCase{"Failed", Kind::failed, "failed", "Receiver needs attention"},
                      KindCase{"Stopped", Kind::stopped, "stopped", "Starting receiver"},
                      KindCase{"Waiting", Kind::waiting, "waiting", "Ready for trusted devices"}),
    [](const auto& row) { return row.param.name; });

TEST(ReceiverStatusTableNamesTest, AnUnknownNameIsNoKind) {
    EXPECT_EQ(ReceiverStatusTable::kindNamed("paused"), std::nullopt);
    EXPECT_EQ(ReceiverStatusTable::kindNamed(""), std::nullopt);
    EXPECT_EQ(ReceiverStatusTable::kindNamed("Waiting"), std::nullopt);
}

TEST(ReceiverStatusTableEventLineTest, CarriesTheDetailsOfItsKind) {
    const auto id = Uuid::parse("6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f");
    ASSERT_TRUE(id);
    EXPECT_EQ(ReceiverStatusTable::eventLine(ReceiverStatus::connected(*id, "Ada's iPhone")),
              "status connected 6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f Ada's iPhone");
    EXPECT_EQ(ReceiverStatusTable::eventLine(ReceiverStatus::failed("port 4000 is held")),
              "status failed port 4000 is held");
    EXPECT_EQ(ReceiverStatusTable::eventLine(ReceiverStatus::waiting()), "status waiting");
    EXPECT_EQ(ReceiverStatusTable::eventLine(ReceiverStatus::stopped()), "status stopped");
}

TEST(ReceiverStatusTableHeadlineTest, NoPINAndAnOpenPairingWindowComeFirst) {
    EXPECT_EQ(statusHeadline(false, Kind::connected, true), "Set up Connection PIN");
    EXPECT_EQ(statusHeadline(true, Kind::waiting, true), "Add Device is open");
    EXPECT_EQ(statusHeadline(true, Kind::failed, true), "Receiver needs attention");
}

}  // namespace
}  // namespace nimbletrace
