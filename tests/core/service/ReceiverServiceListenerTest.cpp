// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "ReceiverServiceFixture.hpp"

namespace nimbletrace::testing {
namespace {

using State = TransportListener::State;
using ReceiverServiceListenerTest = ReceiverServiceFixture;

/// Every status the service publishes, in order.
class RecordingObserver : public ReceiverServiceObserver {
  public:
    // Holds both arguments by reference, so the service and the vector must outlive the observer.
    // Declare the vector first in a test.
    RecordingObserver(ReceiverService& service, std::vector<ReceiverStatus>& published)
        : service_(service), published_(published) {
        service_.addObserver(*this);
    }
    ~RecordingObserver() override { service_.removeObserver(*this); }
    void receiverServiceDidChange(Property property) override {
        if (property == Property::status) {
            // The notice names only the property, so the value is read back at once. Nothing is
            // filtered here: a repeated entry means the service published twice.
            published_.push_back(service_.status());
        }
    }

  private:
    ReceiverService& service_;
    std::vector<ReceiverStatus>& published_;
};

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
    // Opens a window and closes it again by pairing, which leaves just the device's key. The count
    // goes from 0 to 1, then to 2 when the next window adds the PIN key in front.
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
    // Sets the field without announcing a change, so the service can learn of it only by reading
    // the permission again.
    permission.granted = false;
    service->start();
    EXPECT_EQ(transport.createdCount, 1);
    EXPECT_EQ(permission.readCount, reads + 1);
    EXPECT_FALSE(service->hasAccessibilityPermission());
}

const ReceiverStatus portBusy = ReceiverStatus::failed(std::string("The port is already in use.") +
                                                       ReceiverService::listenerRetryAdvice);

// A port another program holds is freed later: the receiver finds it without a restart, backs
// off while it stays held, and says failed (once) until something listens.
TEST_F(ReceiverServiceListenerTest, CreationFailureIsRetriedWithBackoffUntilItListens) {
    // startWithPIN would not do here: the observer must be registered before start, and listener()
    // throws while creation fails.
    makeService();
    std::vector<ReceiverStatus> published;
    RecordingObserver observer(*service, published);
    // start() uses up the first failure and the retries after 1, 2, 4, 8, 16 and 30 seconds the
    // other six. The retry after the second 30 succeeds. Doubling 16 would give 32, so the delay
    // is capped at 30.
    transport.creationsToFail = 7;
    service->start();
    EXPECT_EQ(service->status(), portBusy);
    EXPECT_FALSE(service->hasListener());
    EXPECT_EQ(service->listeningPort(), 0);

    const std::vector<double> expectedDelays{1, 2, 4, 8, 16, 30, 30};
    for (std::size_t attempt = 0; attempt < expectedDelays.size(); ++attempt) {
        SCOPED_TRACE(attempt);
        // Stops just short of the delay to prove that the retry does not come early; the last 0.01
        // seconds then sets it off.
        scheduler.advance(expectedDelays[attempt] - 0.01);
        EXPECT_EQ(transport.failedCreationCount, static_cast<int>(attempt + 1));
        scheduler.advance(0.01);
    }
    ASSERT_TRUE(service->hasListener());
    EXPECT_EQ(service->status(), portBusy) << "nothing has said it is ready yet";
    listener().report(State::ready);
    EXPECT_EQ(service->status(), ReceiverStatus::waiting());
    EXPECT_EQ(published, (std::vector{portBusy, ReceiverStatus::waiting()}))
        << "each failure is published once";
    EXPECT_EQ(scheduler.pendingTimerCount(), 0u);

    // A later failure starts again from the first delay.
    listener().report(State::failed, "Network is down.");
    EXPECT_FALSE(service->hasListener());
    // One second is enough only because the ready report reset the backoff; otherwise the wait
    // would still be 30 seconds.
    scheduler.advance(1.0);
    EXPECT_TRUE(service->hasListener());
}

TEST_F(ReceiverServiceListenerTest, ARebuildForAnotherReasonTriesAtOnceAndCancelsTheRetry) {
    startWithPIN();
    // Set after the first listener exists, so the failure hits the rebuild that opening the window
    // causes. The opening itself still succeeds and leaves a retry pending.
    transport.creationsToFail = 1;
    ASSERT_TRUE(service->openPairingWindow());
    ASSERT_FALSE(service->hasListener());
    service->closePairingWindow(false);
    ASSERT_TRUE(service->openPairingWindow());
    EXPECT_TRUE(service->hasListener());
    const int made = transport.createdCount;
    // Longer than the 30-second cap, so a retry left behind would have run, but shorter than the
    // 120-second window, whose expiry would rebuild the listener and spoil the count.
    scheduler.advance(60);
    EXPECT_EQ(transport.createdCount, made) << "the cancelled retry built a second listener";
    service->shutDown();
    EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
}

TEST_F(ReceiverServiceListenerTest, ListenerThatStopsAcceptingIsReplacedAndReturnsToWaiting) {
    startWithPIN();
    const std::string text = "The listener stopped accepting connections: Too many open files";
    listener().report(State::failed, text);
    EXPECT_EQ(service->status(),
              ReceiverStatus::failed(text + ReceiverService::listenerRetryAdvice));
    EXPECT_FALSE(advertiser.current);
    EXPECT_FALSE(service->hasListener()) << "a listener that accepts nothing looked alive";
    EXPECT_EQ(service->listeningPort(), 0);
    // After this delay listener() returns the replacement, which must report ready itself before
    // the status leaves failed.
    scheduler.advance(ReceiverService::firstListenerRetryDelay);
    listener().report(State::ready);
    EXPECT_EQ(service->status(), ReceiverStatus::waiting());
    EXPECT_EQ(service->listeningPort(), listener().port());
}

TEST_F(ReceiverServiceListenerTest, RebuildKeepsAConnectedControllerConnected) {
    startWithPIN();
    const auto token = pairNewDevice();
    auto connection = connect();
    resume(connection, token);
    ASSERT_EQ(service->status().kind, ReceiverStatus::Kind::connected);
    ASSERT_TRUE(service->openPairingWindow());
    // With no controller connected this report would turn the status to waiting; a live session
    // must take precedence.
    listener().report(State::ready);
    EXPECT_EQ(service->status().kind, ReceiverStatus::Kind::connected);
    EXPECT_EQ(connection->cancelCount, 0);
}

TEST_F(ReceiverServiceListenerTest, LateCallbacksOfAReplacedListenerAreIgnored) {
    startWithPIN();
    auto& old = listener();
    // Copied before the rebuild, because the old listener may be gone once the window opens.
    // Calling the copy imitates a callback that was already on its way.
    const auto oldHandler = old.connectionHandler();
    ASSERT_TRUE(service->openPairingWindow());
    auto late = std::make_shared<FakeTransportConnection>();
    oldHandler(late);
    // The service has to cancel the late connection itself, as no session takes it over.
    EXPECT_EQ(late->cancelCount, 1);
    EXPECT_EQ(service->sessionCount(), 0u);
}

TEST_F(ReceiverServiceListenerTest, RestartBeforeStartBuildsNothing) {
    ASSERT_TRUE(ConnectionPINStore::standard(secrets).save(validPIN));
    makeService();
    // Opening needs only a stored PIN, not a started service, so it succeeds while no listener is
    // built.
    EXPECT_TRUE(service->openPairingWindow());
    EXPECT_EQ(transport.createdCount, 0);
}

TEST_F(ReceiverServiceListenerTest, ClosingAWindowRebuildsOnlyWhenOneWasSet) {
    startWithPIN();
    service->closePairingWindow(true);
    EXPECT_EQ(transport.createdCount, 1);
    ASSERT_TRUE(service->openPairingWindow());
    // Moves the clock without running due tasks. 500 seconds is past the 120-second window, so it
    // counts as closed although its end time is still set.
    scheduler.setWallClock(scheduler.now() + 500);  // lapsed, expiry task not yet run
    EXPECT_FALSE(service->isPairingWindowOpen());
    service->closePairingWindow(true);
    // One listener from start, one from opening and one from closing the lapsed window, which
    // still has to withdraw the PIN key. The first close found no window and added none.
    EXPECT_EQ(transport.createdCount, 3);
}

}  // namespace
}  // namespace nimbletrace::testing
