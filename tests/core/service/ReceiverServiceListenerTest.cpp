// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "ReceiverServiceFixture.hpp"

namespace nimbletrace::testing {
namespace {

using State = TransportListener::State;
using ReceiverServiceListenerTest = ReceiverServiceFixture;

TEST_F(ReceiverServiceListenerTest, ReadyListenerIsAdvertisedAndStatusWaits) {
    startWithPIN();
    EXPECT_EQ(service->status(), ReceiverStatus::waiting());
    ASSERT_TRUE(advertiser.current);
    EXPECT_EQ(advertiser.current->type, "_nimbletrace._tcp");
    EXPECT_EQ(advertiser.current->instanceName, "Test Desktop");
    EXPECT_EQ(advertiser.current->port, listener().port());
    using Txt = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(advertiser.current->txt, (Txt{{"id", service->receiverID()}}));
}

TEST_F(ReceiverServiceListenerTest, CredentialsHoldThePINKeyFirstOnlyWhileTheWindowIsOpen) {
    startWithPIN();
    EXPECT_EQ(listenerKeyCount(), 0u) << "no devices and a closed window: no keys at all";
    const auto token = pairNewDevice();
    ASSERT_FALSE(token.empty());
    EXPECT_FALSE(listenerOffersPIN());
    EXPECT_EQ(listenerKeyCount(), 1u);
    ASSERT_TRUE(service->openPairingWindow());
    EXPECT_TRUE(listenerOffersPIN());
    EXPECT_EQ(listenerKeyCount(), 2u);
}

TEST_F(ReceiverServiceListenerTest, SecondStartMakesNoSecondListenerAndRereadsPermission) {
    startWithPIN();
    const int reads = permission.readCount;
    permission.granted = false;
    service->start();
    EXPECT_EQ(transport.createdCount, 1);
    EXPECT_EQ(permission.readCount, reads + 1);
    EXPECT_FALSE(service->hasAccessibilityPermission());
}

TEST_F(ReceiverServiceListenerTest, CreationFailureShowsTheTextAndTheNextStartRetries) {
    makeService();
    transport.failNextCreation = true;
    service->start();
    EXPECT_EQ(service->status(), ReceiverStatus::failed("The port is already in use."));
    EXPECT_FALSE(service->hasListener());
    service->start();
    EXPECT_TRUE(service->hasListener());
}

TEST_F(ReceiverServiceListenerTest, FailedListenerStaysUntilARebuildThatReturnsToWaiting) {
    startWithPIN();
    listener().report(State::failed, "Network is down");
    EXPECT_EQ(service->status(), ReceiverStatus::failed("Network is down"));
    EXPECT_FALSE(advertiser.current);
    EXPECT_EQ(transport.createdCount, 1);
    ASSERT_TRUE(service->openPairingWindow());
    listener().report(State::ready);
    EXPECT_EQ(service->status(), ReceiverStatus::waiting());
}

TEST_F(ReceiverServiceListenerTest, RebuildKeepsAConnectedControllerConnected) {
    startWithPIN();
    const auto token = pairNewDevice();
    auto connection = connect();
    resume(connection, token);
    ASSERT_EQ(service->status().kind, ReceiverStatus::Kind::connected);
    ASSERT_TRUE(service->openPairingWindow());
    listener().report(State::ready);
    EXPECT_EQ(service->status().kind, ReceiverStatus::Kind::connected);
    EXPECT_EQ(connection->cancelCount, 0);
}

TEST_F(ReceiverServiceListenerTest, LateCallbacksOfAReplacedListenerAreIgnored) {
    startWithPIN();
    auto& old = listener();
    const auto oldHandler = old.connectionHandler();
    ASSERT_TRUE(service->openPairingWindow());
    auto late = std::make_shared<FakeTransportConnection>();
    oldHandler(late);
    EXPECT_EQ(late->cancelCount, 1);
    EXPECT_EQ(service->sessionCount(), 0u);
}

TEST_F(ReceiverServiceListenerTest, RestartBeforeStartBuildsNothing) {
    ASSERT_TRUE(ConnectionPINStore::standard(secrets).save(validPIN));
    makeService();
    EXPECT_TRUE(service->openPairingWindow());
    EXPECT_EQ(transport.createdCount, 0);
}

TEST_F(ReceiverServiceListenerTest, ClosingAWindowRebuildsOnlyWhenOneWasSet) {
    startWithPIN();
    service->closePairingWindow(true);
    EXPECT_EQ(transport.createdCount, 1);
    ASSERT_TRUE(service->openPairingWindow());
    scheduler.setWallClock(scheduler.now() + 500);  // lapsed, expiry task not yet run
    EXPECT_FALSE(service->isPairingWindowOpen());
    service->closePairingWindow(true);
    EXPECT_EQ(transport.createdCount, 3);
}

}  // namespace
}  // namespace nimbletrace::testing
