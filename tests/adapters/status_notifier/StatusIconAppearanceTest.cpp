// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/status_notifier/StatusIconAppearance.hpp"

#include <gtest/gtest.h>

namespace nimbletrace {
namespace {

using Kind = ReceiverStatus::Kind;
using Appearance = StatusIconAppearance;

struct AppearanceCase {
    const char* name;
    bool hasConnectionPIN;
    Kind kind;
    bool isPairingWindowOpen;
    const char* icon;
    bool needsAttention;
    const char* headline;
};

class StatusIconAppearanceTest : public ::testing::TestWithParam<AppearanceCase> {};

TEST_P(StatusIconAppearanceTest, ShowsTheStatus) {
    const auto& c = GetParam();
    const auto appearance = Appearance::of(c.hasConnectionPIN, c.kind, c.isPairingWindowOpen);
    EXPECT_EQ(appearance.iconName.toStdString(), c.icon);
    EXPECT_EQ(appearance.needsAttention, c.needsAttention);
    EXPECT_EQ(appearance.headline.toStdString(), c.headline);
}

// The icon follows the status alone; the headline puts a missing PIN first.
INSTANTIATE_TEST_SUITE_P(
    States, StatusIconAppearanceTest,
    ::testing::Values(AppearanceCase{"Starting", true, Kind::stopped, false,
                                     Appearance::waitingIcon, false, "Starting receiver"},
                      AppearanceCase{"Waiting", true, Kind::waiting, false, Appearance::waitingIcon,
                                     false, "Ready for trusted devices"},
                      AppearanceCase{"PairingOpen", true, Kind::waiting, true,
                                     Appearance::pairingIcon, false, "Add Device is open"},
                      AppearanceCase{"Connected", true, Kind::connected, false,
                                     Appearance::connectedIcon, false, "Connected"},
                      AppearanceCase{"ConnectedWhilePairingIsOpen", true, Kind::connected, true,
                                     Appearance::connectedIcon, false, "Connected"},
                      AppearanceCase{"Failed", true, Kind::failed, false, Appearance::attentionIcon,
                                     true, "Receiver needs attention"},
                      AppearanceCase{"NoPINWaiting", false, Kind::waiting, false,
                                     Appearance::waitingIcon, false, "Set up Connection PIN"},
                      AppearanceCase{"NoPINConnected", false, Kind::connected, false,
                                     Appearance::connectedIcon, false, "Set up Connection PIN"},
                      AppearanceCase{"NoPINFailed", false, Kind::failed, false,
                                     Appearance::attentionIcon, true, "Set up Connection PIN"}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace nimbletrace
