// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// What the service tells its observers so people can see why nothing happens: the pointer's
// state and its reason, the advertisement's state, and why each session ended.
#include <vector>

#include "ReceiverServiceFixture.hpp"

namespace nimbletrace::testing {
namespace {

using Property = ReceiverServiceObserver::Property;

// Keeps the notifications in the order they arrive, so tests can count repeats and match session
// ends by position.
class RecordingObserver : public ReceiverServiceObserver {
  public:
    void receiverServiceDidChange(Property property) override { changes.push_back(property); }
    void receiverServiceSessionDidEnd(SessionEndReason reason, bool wasAuthorized,
                                      const std::string&) override {
        ends.push_back({reason, wasAuthorized});
    }
    void receiverServiceSessionDidAuthenticate(const std::string& peer, double) override {
        authenticated.push_back(peer);
    }

    std::vector<Property> changes;
    std::vector<std::pair<SessionEndReason, bool>> ends;
    std::vector<std::string> authenticated;
};

class ReceiverServiceDiagnosticsTest : public ReceiverServiceFixture {
  protected:
    void SetUp() override {
        ReceiverServiceFixture::SetUp();
        startWithPIN();
        // Added after the service has started, so nothing told during the start enters the counts.
        service->addObserver(observer);
    }
    void TearDown() override {
        // The observer is a member of the fixture, so the service must let go of it before it is
        // destroyed. This needs a live service, even after a test has destroyed the first one.
        service->removeObserver(observer);
        ReceiverServiceFixture::TearDown();
    }

    // Counts notifications and not distinct values, which is how a repeated report shows up.
    long told(Property property) const {
        return std::count(observer.changes.begin(), observer.changes.end(), property);
    }

    RecordingObserver observer;
};

TEST_F(ReceiverServiceDiagnosticsTest, PointerStateCarriesItsReasonAndEveryNewReasonIsNews) {
    EXPECT_EQ(service->pointerStateText(), "ready");
    permission.reason = "display lost (:5 stopped answering)";
    permission.change(false);
    EXPECT_EQ(service->pointerStateText(), "unavailable display lost (:5 stopped answering)");
    permission.reason = "the X display :5 does not open or offers no XTEST";
    permission.change(false);
    // Permission was already false at the second change; the new reason alone made it news.
    EXPECT_EQ(told(Property::hasAccessibilityPermission), 2);
    permission.change(false);
    EXPECT_EQ(told(Property::hasAccessibilityPermission), 2) << "nothing changed";
    permission.change(true);
    EXPECT_EQ(service->pointerStateText(), "ready");
    EXPECT_EQ(service->pointerUnavailableReason(), "");
}

TEST_F(ReceiverServiceDiagnosticsTest, AdvertisingStateFollowsTheAdvertiserUntilTheServiceIsGone) {
    EXPECT_EQ(service->advertisingStateText(), "");
    advertiser.report({AdvertisingState::Kind::unavailable, "no Avahi daemon answers"});
    EXPECT_EQ(service->advertisingStateText(), "unavailable no Avahi daemon answers");
    advertiser.report({AdvertisingState::Kind::advertising, "Desk"});
    advertiser.report({AdvertisingState::Kind::advertising, "Desk"});
    EXPECT_EQ(service->advertisingStateText(), "advertising Desk");
    // Three reports but two notifications, because the repeated one changed nothing.
    EXPECT_EQ(told(Property::advertisingState), 2);
    service->removeObserver(observer);
    service.reset();
    // The advertiser outlives the service, so the handler must be gone before a later report could
    // reach a destroyed object.
    EXPECT_FALSE(advertiser.stateHandler);
    // TearDown removes the observer from the service, so a new one has to take the destroyed one's
    // place.
    makeService();
    service->addObserver(observer);
}

TEST_F(ReceiverServiceDiagnosticsTest, EverySessionEndIsToldWithItsReason) {
    auto wrongPIN = connect();
    wrongPIN->fail("decrypt error", "tarnwick-pair-v2");
    auto silent = connect();
    silent->becomeReady();
    // Long enough for the authentication deadline to close the silent session, which gives the
    // second recorded end.
    scheduler.advance(15);
    const auto token = pairNewDevice();
    EXPECT_EQ(observer.authenticated.size(), 1u);
    auto device = connect();
    resume(device, token);
    // Closes the resumed session from the receiver's side; it was authorised, so its end carries
    // true.
    service->forgetAllDevices();

    using Reason = SessionEndReason;
    // The session that paired the device may add an end of its own, so the count is a minimum and
    // the last end is read from the back.
    ASSERT_GE(observer.ends.size(), 3u);
    EXPECT_EQ(observer.ends[0], std::pair(Reason::pairingRefused, false));
    EXPECT_EQ(observer.ends[1], std::pair(Reason::authenticationTimeout, false));
    EXPECT_EQ(observer.ends.back(), std::pair(Reason::closedByReceiver, true));
}

}  // namespace
}  // namespace nimbletrace::testing
