// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/status_notifier/StatusIconAppearance.hpp"

#include <gtest/gtest.h>

namespace nimbletrace {
namespace {

using Kind = ReceiverStatus::Kind;
using Appearance = StatusIconAppearance;

// Checks how the receiver's state turns into what the tray icon shows, with two tables of inputs
// and expected results. The first varies the connection PIN, the status kind and the pairing
// window, and checks icon, attention flag and headline. The second holds the PIN as set and the
// window as closed, varies the advertising state, and checks the discovery text and the attention
// flag. Each result comes from one call that gets its inputs as arguments, so the rows do not
// depend on each other or on their order.
struct AppearanceCase {
    // Becomes part of the GoogleTest test name, so it must be unique within its table and hold
    // only letters, digits and underscores.
    const char* name;
    bool hasConnectionPIN;
    Kind kind;
    bool isPairingWindowOpen;
    const char* icon;
    // True in the two failed rows only. A missing PIN changes the headline but does not ask for
    // attention: NoPINWaiting expects false.
    bool needsAttention;
    // With a PIN set, a connection outranks an open pairing window: waiting with the window open
    // gives "Add Device is open", connected with it open gives "Connected".
    const char* headline;
};

class StatusIconAppearanceTest : public ::testing::TestWithParam<AppearanceCase> {};

TEST_P(StatusIconAppearanceTest, ShowsTheStatus) {
    const auto& c = GetParam();
    // The advertising state is left out here, so the attention flag rests on the status kind and
    // not on discovery.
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

// Combines the status kind with the advertising state because either can raise attention: a
// waiting receiver does so when phones cannot find it, and a failed one does so even while it is
// advertised.
struct DiscoveryCase {
    const char* name;
    Kind kind;
    // The text in it depends on its kind: the advertised name when advertising, the reason when
    // unavailable. The empty value of the first row means nothing is known yet, which must give
    // neither a text nor an alarm.
    AdvertisingState advertising;
    bool needsAttention;
    // A known reason is replaced by advice. An unknown one is passed on after the same prefix, so
    // "the moon is in the way" ends up behind "Phones cannot find this computer: ".
    const char* discovery;
};

class StatusIconDiscoveryTest : public ::testing::TestWithParam<DiscoveryCase> {};

// The rows hold copies of the advertiser's wording. If that wording changes, these rows have to be
// changed by hand, as the table cannot notice the difference.
TEST_P(StatusIconDiscoveryTest, SaysWhatPhonesFind) {
    const auto& c = GetParam();
    const auto appearance = Appearance::of(true, c.kind, false, c.advertising);
    EXPECT_EQ(appearance.needsAttention, c.needsAttention);
    // toStdString gives UTF-8, so the curly quotes in the rows match only if the compiler also
    // encodes narrow string literals as UTF-8.
    EXPECT_EQ(appearance.discovery.toStdString(), c.discovery);
}

// The reasons as the Avahi advertiser words them; the icon says them in the user's words.
INSTANTIATE_TEST_SUITE_P(
    Advertising, StatusIconDiscoveryTest,
    ::testing::Values(
        DiscoveryCase{"NotYetKnown", Kind::waiting, {}, false, ""},
        DiscoveryCase{"Advertised",
                      Kind::waiting,
                      {AdvertisingState::Kind::advertising, "Desk #2"},
                      false,
                      "Phones list this computer as \u201cDesk #2\u201d."},
        DiscoveryCase{"NoDaemon",
                      Kind::waiting,
                      {AdvertisingState::Kind::unavailable,
                       "no Avahi daemon answers on the system bus, so phones cannot find this "
                       "receiver (install or start avahi-daemon)"},
                      true,
                      "Phones cannot find this computer: The network discovery service "
                      "(avahi-daemon) is not running. Start it with \u201csudo systemctl enable "
                      "--now avahi-daemon\u201d; phones list this computer as soon as it runs."},
        DiscoveryCase{"NoSystemBus",
                      Kind::connected,
                      {AdvertisingState::Kind::unavailable,
                       "the system bus cannot be reached (Daemon not running), so phones cannot "
                       "find this receiver"},
                      true,
                      "Phones cannot find this computer: The system message bus is not running, "
                      "so network discovery cannot start. Restart the computer, or start the "
                      "system bus and avahi-daemon."},
        DiscoveryCase{"Refused",
                      Kind::waiting,
                      {AdvertisingState::Kind::unavailable,
                       "Avahi refused to register the service (Not permitted), so phones cannot "
                       "find this receiver"},
                      true,
                      "Phones cannot find this computer: The network discovery service "
                      "(avahi-daemon) would not announce this computer. Restart it with "
                      "\u201csudo systemctl restart avahi-daemon\u201d."},
        DiscoveryCase{"UnknownReasonAsItIs",
                      Kind::waiting,
                      {AdvertisingState::Kind::unavailable, "the moon is in the way"},
                      true,
                      "Phones cannot find this computer: the moon is in the way"},
        DiscoveryCase{"FailedWhileAdvertised",
                      Kind::failed,
                      {AdvertisingState::Kind::advertising, "Desk"},
                      true,
                      "Phones list this computer as \u201cDesk\u201d."}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace nimbletrace
