// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// The listener's life on its own: built from the key set it is given, advertised once it
// accepts, rebuilt when told, retried with a doubling delay while it cannot listen.
#include "core/service/ReceiverListener.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/FakePorts.hpp"
#include "support/FakeTransport.hpp"
#include "support/FakeTransportConnection.hpp"
#include "support/ManualScheduler.hpp"

namespace nimbletrace::testing {
namespace {

using Credential = NativeTLSConfiguration::Credential;
using Kind = ReceiverListenerState::Kind;
using State = TransportListener::State;

// Goes out with the key set and must come back as the id entry of the advertisement.
const std::string receiverID = "0b6a2f44-1c7e-4e59-8d3a-5f2e7c9b1a04";

/// Hands out the key set the test arranges and records what the listener tells.
struct RecordingOwner : ReceiverListener::Owner {
    // Counts the request before looking at keysReadable, so a build that fails for want of keys is
    // counted too. secondsUntilNextBuild relies on this to notice each attempt, whatever its
    // outcome.
    std::optional<ReceiverListenerKeySet> listenerKeySet() override {
        ++keySetRequests;
        return keysReadable ? std::optional(keySet) : std::nullopt;
    }
    void listenerStateDidChange(const ReceiverListenerState& state) override {
        states.push_back(state);
    }
    void listenerDidAccept(std::shared_ptr<TransportConnection> connection) override {
        accepted.push_back(std::move(connection));
    }
    void listenerAdvertisingDidChange() override { ++advertisingChanges; }

    // Tests change this in place; a rebuild asks for the set again and so picks up the new
    // credentials.
    ReceiverListenerKeySet keySet{
        {Credential::pairingCode("48201937"), Credential::trustedToken("dG9rZW4tQQ==")},
        receiverID};
    bool keysReadable = true;
    int keySetRequests = 0;
    int advertisingChanges = 0;
    std::vector<ReceiverListenerState> states;
    std::vector<std::shared_ptr<TransportConnection>> accepted;
};

class ReceiverListenerTest : public ::testing::Test {
  protected:
    // Also called in the middle of the retry test to get a fresh owner and listener. The fakes are
    // not replaced by that, so whatever a test changed on them stays changed.
    void SetUp() override {
        owner = std::make_shared<RecordingOwner>();
        listener =
            ReceiverListener::create({scheduler, transport, advertiser, "Test Desktop", 0}, owner);
    }

    // Fetch this again after a rebuild instead of keeping the reference, because the rebuild puts
    // another fake listener in its place.
    FakeTransportListener& current() {
        EXPECT_NE(transport.current(), nullptr);
        return *transport.current();
    }
    /// Seconds until the next attempt to build, or -1 when none comes within a minute.
    double secondsUntilNextBuild() {
        // An attempt shows itself only by a rise in the owner's request count, so the count is
        // noted before time moves.
        const int requests = owner->keySetRequests;
        const double from = scheduler.monotonicNow();
        while (owner->keySetRequests == requests) {
            // The longest retry delay is 30 s, so more than a minute without a request means that
            // no retry is scheduled.
            if (scheduler.monotonicNow() - from > 60) {
                return -1;
            }
            // A quarter of a second is exact in binary, so the steps add up without rounding and
            // callers can compare the result with 1 or 30 by ==.
            scheduler.advance(0.25);
        }
        return scheduler.monotonicNow() - from;
    }

    // Members are destroyed in reverse order, so the fixture lets go of the listener first, while
    // the fakes it was created with still exist.
    ManualScheduler scheduler;
    FakeTransport transport;
    FakeServiceAdvertiser advertiser;
    std::shared_ptr<RecordingOwner> owner;
    std::shared_ptr<ReceiverListener> listener;
};

TEST_F(ReceiverListenerTest, BuildsFromTheKeySetAndAdvertisesOnlyOnceItAccepts) {
    listener->listen();
    listener->listen();

    EXPECT_EQ(transport.createdCount, 1) << "a second listen() made a second listener";
    EXPECT_TRUE(current().started);
    // The expected keys are derived from the owner's credentials by NativeTLSConfiguration, so the
    // test holds whatever form the derived keys take.
    EXPECT_EQ(current().parameters.preSharedKeys,
              NativeTLSConfiguration::parameters(owner->keySet.credentials).preSharedKeys);
    EXPECT_EQ(listener->state().kind, Kind::starting);
    EXPECT_FALSE(advertiser.current) << "advertised before the listener accepts";

    current().report(State::ready);

    // The port is the one the transport listener reports, so clients are sent to where it really
    // listens.
    const ServiceAdvertisement expected{
        "Test Desktop", "_nimbletrace._tcp", current().port(), {{"id", receiverID}}};
    EXPECT_EQ(advertiser.current, expected);
    EXPECT_EQ(owner->states.back(), (ReceiverListenerState{Kind::ready, current().port(), {}}));
    EXPECT_EQ(listener->port(), current().port());

    auto connection = std::make_shared<FakeTransportConnection>();
    current().handOver(connection);
    EXPECT_EQ(owner->accepted.size(), 1u);
}

// Whatever keeps it from listening, nothing listens or is advertised, the state says why, and
// the next attempt comes after 1, 2, 4 … seconds, never more than 30, until one listens.
TEST_F(ReceiverListenerTest, EveryFailureIsRetriedWithADoublingDelayThatReadinessResets) {
    struct Failure {
        const char* name;
        std::function<void()> arrange;  // makes the next eight attempts fail
        std::function<void()> recover;
        std::string message;
    };
    // The two rows fail at different points, one when the transport listener is created and one
    // earlier, when the key set is requested. Both must end in the same state and the same retry
    // schedule and differ only in the message.
    const std::vector<Failure> failures{
        {"the port is taken", [this] { transport.creationsToFail = 8; },
         [this] { transport.creationsToFail = 0; },
         std::string("The port is already in use.") + ReceiverListener::retryAdvice},
        {"the keys cannot be read", [this] { owner->keysReadable = false; },
         [this] { owner->keysReadable = true; }, ReceiverListener::secretsUnreadableMessage},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        // Each row starts with a new listener, so the delay reached in the previous row cannot
        // carry over.
        SetUp();
        listener->listen();
        // The row first brings up a working, advertised listener; otherwise the checks that the
        // advertisement is gone would pass without proving anything.
        current().report(State::ready);
        ASSERT_TRUE(advertiser.current);

        failure.arrange();
        // Fails at once, which uses up the first of the eight arranged failures; the seven retries
        // measured below use up the rest.
        listener->rebuild();

        EXPECT_FALSE(listener->isListening());
        EXPECT_EQ(listener->port(), 0);
        EXPECT_FALSE(advertiser.current) << "a listener that is gone stayed advertised";
        EXPECT_EQ(owner->states.back(), (ReceiverListenerState{Kind::failed, 0, failure.message}));
        EXPECT_TRUE(listener->isRetryPending());
        std::vector<double> delays;
        for (int attempt = 0; attempt < 7; ++attempt) {
            delays.push_back(secondsUntilNextBuild());
        }
        // Each value is the wait before one more failed attempt. Doubling after 16 would give 32,
        // which is capped at 30 and stays there.
        EXPECT_EQ(delays, (std::vector<double>{1, 2, 4, 8, 16, 30, 30}));

        failure.recover();
        // Recovery does not bring the next attempt forward, so one more wait is needed; a result
        // of -1 would mean that the retries had given up.
        ASSERT_GT(secondsUntilNextBuild(), 0);
        ASSERT_TRUE(listener->isListening());
        current().report(State::ready);
        EXPECT_FALSE(listener->isRetryPending());
        // A listener that fails after it was ready takes the same retry path, and the transport's
        // own text is passed on with the advice appended.
        current().report(State::failed, "accept failed");
        EXPECT_EQ(owner->states.back().message,
                  std::string("accept failed") + ReceiverListener::retryAdvice);
        // The last wait before readiness was 30 s, so a wait of 1 s here shows that the schedule
        // began anew.
        EXPECT_EQ(secondsUntilNextBuild(), 1) << "readiness did not reset the delay";
    }
}

TEST_F(ReceiverListenerTest, ARebuildUsesTheNewKeysAndNothingFromTheOldListenerGetsThrough) {
    listener->listen();
    current().report(State::ready);
    // Taken before the rebuild so that the test can still play a connection that the old listener
    // hands over too late.
    const auto lateHandOver = current().connectionHandler();
    const auto oldStates = owner->states.size();

    owner->keySet.credentials = {Credential::trustedToken("dG9rZW4tQg==")};
    listener->rebuild();

    ASSERT_EQ(transport.live.size(), 1u) << "the old listener was kept";
    EXPECT_EQ(transport.createdCount, 2);
    EXPECT_EQ(current().parameters.preSharedKeys,
              NativeTLSConfiguration::parameters(owner->keySet.credentials).preSharedKeys);
    EXPECT_FALSE(advertiser.current) << "advertised before the new listener accepts";
    auto late = std::make_shared<FakeTransportConnection>();
    lateHandOver(late);
    // The late connection is cancelled and not merely ignored, so the peer is not left with an
    // open connection that nobody serves.
    EXPECT_EQ(late->cancelCount, 1) << "a connection from the replaced listener was kept";
    EXPECT_TRUE(owner->accepted.empty());
    // The rebuild itself tells the owner nothing: after the old listener's ready, no further state
    // arrives until the new one reports.
    EXPECT_EQ(owner->states.size(), oldStates);
}

TEST_F(ReceiverListenerTest, StopEndsListeningAndAdvertisingAndAnyPendingRetry) {
    // One failed creation is enough to leave a retry pending, which is what stop() has to call
    // off. It is used up by the first listen(), so the second one below succeeds.
    transport.creationsToFail = 1;
    listener->listen();
    ASSERT_TRUE(listener->isRetryPending());

    listener->stop();
    EXPECT_FALSE(listener->isRetryPending());
    EXPECT_EQ(secondsUntilNextBuild(), -1) << "a stopped listener was retried";

    listener->listen();
    current().report(State::ready);
    listener->stop();
    EXPECT_TRUE(transport.live.empty());
    EXPECT_FALSE(advertiser.current);
    // After stop() the state equals a default-constructed one, with no port or message left from
    // the run before.
    EXPECT_EQ(listener->state(), ReceiverListenerState{});
}

TEST_F(ReceiverListenerTest, ReportsWhatTheAdvertiserSaysOnceForEachChange) {
    const AdvertisingState registered{AdvertisingState::Kind::advertising, "Test Desktop #2"};
    advertiser.report(registered);
    // An identical report is not news: the owner is told once for the two.
    advertiser.report(registered);
    EXPECT_EQ(owner->advertisingChanges, 1);
    EXPECT_EQ(listener->advertisingStateText(), "advertising Test Desktop #2");

    advertiser.report({AdvertisingState::Kind::unavailable, "no daemon answers"});
    EXPECT_EQ(owner->advertisingChanges, 2);
    EXPECT_EQ(listener->advertisingStateText(), "unavailable no daemon answers");

    listener.reset();
    // The advertiser outlives the listener here, so a handler left behind could be called for an
    // object that no longer exists.
    EXPECT_FALSE(advertiser.stateHandler) << "a gone listener stayed the advertiser's handler";
}

TEST_F(ReceiverListenerTest, AConnectionArrivingAfterTheListenerIsGoneIsCancelled) {
    listener->listen();
    // This copy of the handler outlives the listener, so calling it must work without the listener
    // and still cancel the connection it is given.
    const auto lateHandOver = current().connectionHandler();
    listener.reset();

    auto connection = std::make_shared<FakeTransportConnection>();
    lateHandOver(connection);
    EXPECT_EQ(connection->cancelCount, 1);
    EXPECT_TRUE(owner->accepted.empty());
}

}  // namespace
}  // namespace nimbletrace::testing
