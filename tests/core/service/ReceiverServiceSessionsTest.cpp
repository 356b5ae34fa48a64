// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <ostream>
#include <string>
#include <vector>

#include <algorithm>
#include <tuple>

#include "ReceiverServiceFixture.hpp"
#include "support/ReceiverServiceTestPeer.hpp"

namespace nimbletrace::testing {
namespace {

using Release = RecordingPointerSink::Release;
using Call = RecordingPointerSink::Call;

class ReceiverServiceSessionsTest : public ReceiverServiceFixture {
  protected:
    void SetUp() override {
        startWithPIN();
        tokenA = pairNewDevice(phoneA, "Phone A");
        tokenB = pairNewDevice(phoneB, "Phone B");
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with an empty
        // token.
        ASSERT_FALSE(tokenA.empty());
        ASSERT_FALSE(tokenB.empty());
        // Tests compare the number of calls with small constants such as 1, so nothing from the
        // pairings may remain.
        pointer.calls.clear();
    }

    std::string tokenA;
    std::string tokenB;
};

// The cap holds: a ninth connection takes the slot of the oldest one still authenticating,
// never the authorised controller's.
TEST_F(ReceiverServiceSessionsTest, NinthConnectionTakesTheSlotOfTheOldestWaiter) {
    ASSERT_EQ(service->sessionCount(), 1u);  // phone B, authorised by its pairing
    std::vector<std::shared_ptr<FakeTransportConnection>> connections;
    for (std::size_t i = 1; i < ReceiverService::maximumSessions; ++i) {
        connections.push_back(connect());
        EXPECT_EQ(connections.back()->cancelCount, 0);
    }
    auto ninth = connect();
    EXPECT_EQ(ninth->cancelCount, 0);
    EXPECT_EQ(ninth->startCount, 1);
    EXPECT_EQ(connections.front()->cancelCount, 1);
    EXPECT_EQ(service->sessionCount(), ReceiverService::maximumSessions);
    EXPECT_FALSE(service->sessionAuthorizations().isEmpty());
    EXPECT_EQ(service->status().kind, ReceiverStatus::Kind::connected);
}

TEST_F(ReceiverServiceSessionsTest, NewAuthorisationDisplacesTheOldAndReleasesItsButton) {
    auto a = connect();
    resume(a, tokenA, phoneA);
    a->deliver(inputLine("mouseDown"));
    ASSERT_EQ(service->inputEventCount(), 1);
    auto b = connect();
    resume(b, tokenB, phoneB);
    // Authorising b is what closes a; nothing in the test closes it directly. More than one cancel
    // call is acceptable.
    EXPECT_GE(a->cancelCount, 1);
    ASSERT_FALSE(pointer.calls.empty());
    EXPECT_EQ(pointer.calls.back(), RecordingPointerSink::Call{Release{PointerButton::left}});
    EXPECT_EQ(service->status().kind, ReceiverStatus::Kind::connected);
    EXPECT_EQ(service->status().name, "Phone B");
    // The counter belongs to the current controller: it stood at 1 for a and starts from zero
    // again for b.
    EXPECT_EQ(service->inputEventCount(), 0);
}

TEST_F(ReceiverServiceSessionsTest, InputFromAnUnauthorisedSessionIsIgnored) {
    auto a = connect();
    resume(a, tokenA, phoneA);
    auto b = connect();
    resume(b, tokenB, phoneB);
    // The baselines are taken after the handover, since that changes the counter and may post a
    // release.
    const auto calls = pointer.calls.size();
    const auto count = service->inputEventCount();
    a->deliver(inputLine("move", 5, 5));  // a is closed, its reads go nowhere
    EXPECT_EQ(pointer.calls.size(), calls);
    EXPECT_EQ(service->inputEventCount(), count);
    // A closed session drops its input before the service sees it. This event goes straight to the
    // service under an id not taken from any connection, so the service's own check is exercised
    // as well.
    ReceiverSessionEvent stray{ReceiverSessionEvent::Input{987654, {}}};
    ReceiverServiceTestPeer(*service).handleSessionEvent(stray);
    EXPECT_EQ(service->inputEventCount(), count);
}

TEST_F(ReceiverServiceSessionsTest, InputWithoutPermissionIsCountedButNotPosted) {
    permission.granted = false;
    service->refreshAccessibilityPermission();
    auto a = connect();
    resume(a, tokenA, phoneA);
    // Both lines arrive in one read and are counted one by one, giving 2, although neither reaches
    // the pointer.
    a->deliver(inputLine("move", 5, 5) + inputLine("click"));
    EXPECT_EQ(service->inputEventCount(), 2);
    EXPECT_TRUE(pointer.calls.empty());
    permission.granted = true;
    service->refreshAccessibilityPermission();
    a->deliver(inputLine("move", 5, 5));
    // One call, not three: the move and click that came without permission are dropped, not kept
    // for later.
    EXPECT_EQ(pointer.calls.size(), 1u);
}

TEST_F(ReceiverServiceSessionsTest, APermissionTheDesktopChangesOnItsOwnTakesEffectAtOnce) {
    auto a = connect();
    resume(a, tokenA, phoneA);
    // Unlike the test above, nothing calls refreshAccessibilityPermission, so the service can
    // learn of the change only through the handler it registered.
    permission.change(false);
    EXPECT_FALSE(service->hasAccessibilityPermission());
    a->deliver(inputLine("move", 5, 5));
    EXPECT_EQ(service->inputEventCount(), 1);
    EXPECT_TRUE(pointer.calls.empty());

    permission.change(true);
    EXPECT_TRUE(service->hasAccessibilityPermission());
    a->deliver(inputLine("move", 5, 5));
    EXPECT_EQ(pointer.calls.size(), 1u);
}

TEST_F(ReceiverServiceSessionsTest, AServiceGoneNoLongerListensForPermissionChanges) {
    ASSERT_TRUE(permission.changeHandler);
    // Destroying the service has to clear the handler, or a later permission change would run it
    // for a service that is gone.
    service.reset();
    EXPECT_FALSE(permission.changeHandler);
}

TEST_F(ReceiverServiceSessionsTest, ScrollingFollowsTheInversionPreference) {
    auto a = connect();
    resume(a, tokenA, phoneA);
    service->setInvertIncomingScrolling(true);
    a->deliver(inputLine("scroll", 0, 3.7));
    ASSERT_EQ(pointer.calls.size(), 1u);
    EXPECT_EQ(std::get<RecordingPointerSink::Scroll>(pointer.calls[0]).dy, -3);
}

TEST_F(ReceiverServiceSessionsTest, UnknownTokenIsAnsweredPairAndResumeRecordsTheVisit) {
    auto a = connect();
    resume(a, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", phoneA);
    EXPECT_EQ(a->sentText(), "pair\n");
    scheduler.advance(3);
    auto b = connect();
    resume(b, tokenA, phoneA);
    EXPECT_EQ(b->sentText(), "ok\n");
    const auto& records = service->trustedDeviceRecords();
    const auto it = std::find_if(records.begin(), records.end(),
                                 [&](const auto& r) { return r.token == tokenA; });
    ASSERT_NE(it, records.end());
    EXPECT_EQ(it->lastSeenAt, scheduler.now());
}

TEST_F(ReceiverServiceSessionsTest, EndOfTheConnectedSessionReturnsToWaiting) {
    auto a = connect();
    resume(a, tokenA, phoneA);
    auto pending = connect();  // still authenticating
    pending->becomeReady();
    // A session that was never authorised may end without disturbing the status of the connected
    // one.
    pending->fail();
    EXPECT_EQ(service->status().kind, ReceiverStatus::Kind::connected);
    a->deliverEndOfStream();
    EXPECT_EQ(service->status(), ReceiverStatus::waiting());
    // Zero shows that the failed pending session was removed too, not just the connected one.
    EXPECT_EQ(service->sessionCount(), 0u);
    EXPECT_TRUE(service->sessionAuthorizations().isEmpty());
}

TEST_F(ReceiverServiceSessionsTest, PairedWithATokenThatHasNoRecordAuthorisesNothing) {
    // As when the device was forgotten between its resume and the paired event.
    auto pending = connect();
    pending->becomeReady();
    ReceiverServiceTestPeer peer(*service);
    const auto ids = peer.sessionIDs();
    const auto pendingID = *std::max_element(ids.begin(), ids.end());
    const auto before = service->status();

    peer.handleSessionEvent({ReceiverSessionEvent::Paired{pendingID, "no-such-token", "p", 0}});

    EXPECT_EQ(service->status(), before);
    EXPECT_FALSE(service->sessionAuthorizations().contains(pendingID));
    EXPECT_GE(pending->cancelCount, 1) << "the session of an unknown token stays open";
}

// Each device is shown by its own record, whichever paired or resumed last.
TEST_F(ReceiverServiceSessionsTest, ConnectedNamesTheDeviceThatAuthenticated) {
    ASSERT_TRUE(service->openPairingWindow());
    const auto tokenC = pair(connect(), validPIN, phoneC, "Phone C");
    ASSERT_FALSE(tokenC.empty());
    const auto idOf = [&](const std::string& token) {
        for (const auto& record : service->trustedDeviceRecords()) {
            if (record.token == token) {
                return record.id;
            }
        }
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded and an empty id returned.
        ADD_FAILURE() << "no record for the token";
        return Uuid();
    };
    EXPECT_EQ(service->status(), ReceiverStatus::connected(idOf(tokenC), "Phone C"));

    // Phone C paired last, yet A is resumed first and has to be shown. C and B follow, so each
    // step names a different device from the one before.
    for (const auto& [token, deviceID, name] : {std::tuple{tokenA, phoneA, "Phone A"},
                                                {tokenC, phoneC, "Phone C"},
                                                {tokenB, phoneB, "Phone B"}}) {
        SCOPED_TRACE(name);
        resume(connect(), token, deviceID);
        EXPECT_EQ(service->status(), ReceiverStatus::connected(idOf(token), name));
    }
}

TEST_F(ReceiverServiceSessionsTest, HeartbeatIsNeitherCountedNorPosted) {
    auto a = connect();
    resume(a, tokenA, phoneA);
    // Heartbeats only keep the session alive: two of them leave the counter at 0 and the
    // connection open.
    a->deliver(inputLine("heartbeat") + inputLine("heartbeat"));
    EXPECT_EQ(service->inputEventCount(), 0);
    EXPECT_TRUE(pointer.calls.empty());
    EXPECT_EQ(a->cancelCount, 0);
}

TEST_F(ReceiverServiceSessionsTest, ShutDownStopsListeningAndReleasesAHeldButton) {
    auto a = connect();
    resume(a, tokenA, phoneA);
    // The last argument is the button, and 1 arrives at the sink as the right one.
    a->deliver(inputLine("mouseDown", 0, 0, 1));
    service->shutDown();
    EXPECT_FALSE(service->hasListener());
    EXPECT_FALSE(advertiser.current);
    EXPECT_EQ(service->sessionCount(), 0u);
    ASSERT_FALSE(pointer.calls.empty());
    EXPECT_EQ(pointer.calls.back(), RecordingPointerSink::Call{Release{PointerButton::right}});
}

enum class SessionEnd { droppedConnection, endOfStream, watchdog, displaced, receiverShutDown };

struct SessionEndCase {
    const char* name;
    SessionEnd end;
};

// GoogleTest uses this to print the parameter in its output; without it the row would appear as
// raw bytes.
void PrintTo(const SessionEndCase& row, std::ostream* stream) {
    *stream << row.name;
}

class ReceiverServiceSessionEndTest : public ReceiverServiceSessionsTest,
                                      public ::testing::WithParamInterface<SessionEndCase> {
  protected:
    // Ends the authorised session in the way the current row names. The watchdog row goes one
    // second past the timeout, counted from the last input; the displaced row lets the second
    // phone take over.
    void end(FakeTransportConnection& connection) {
        switch (GetParam().end) {
            case SessionEnd::droppedConnection:
                return connection.fail("connection reset by peer");
            case SessionEnd::endOfStream:
                connection.deliverEndOfStream();
                return;
            case SessionEnd::watchdog:
                return scheduler.advance(ReceiverSession::watchdogTimeout + 1);
            case SessionEnd::displaced:
                return resume(connect(), tokenB, phoneB);
            case SessionEnd::receiverShutDown:
                return service->shutDown();
        }
    }
};

TEST_P(ReceiverServiceSessionEndTest, ReleasesEveryButtonTheControllerLeftPressed) {
    auto a = connect();
    resume(a, tokenA, phoneA);
    a->deliver(inputLine("mouseDown", 0, 0, 0) + inputLine("mouseDown", 0, 0, 1));
    // Drops the two presses, so that the comparison below sees nothing but the releases.
    pointer.calls.clear();

    // The session remembers only the button pressed last, here the right one. The left one is
    // released only because the service keeps its own account of what is down.
    end(*a);

    // The session's own release of its last button comes first, then the one it forgot.
    EXPECT_EQ(pointer.calls,
              (std::vector<Call>{Release{PointerButton::right}, Release{PointerButton::left}}));
}

const SessionEndCase sessionEndCases[] = {
    {"droppedConnection", SessionEnd::droppedConnection},
    {"endOfStream", SessionEnd::endOfStream},
    {"watchdog", SessionEnd::watchdog},
    {"displacedByAnotherDevice", SessionEnd::displaced},
    {"receiverShutDown", SessionEnd::receiverShutDown},
};

// The row names become part of the test names, which may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Ends, ReceiverServiceSessionEndTest, ::testing::ValuesIn(sessionEndCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ReceiverServiceSessionsTest, TheEndOfASessionThatNeverDroveThePointerReleasesNothing) {
    auto a = connect();
    resume(a, tokenA, phoneA);
    a->deliver(inputLine("mouseDown", 0, 0, 0));
    pointer.calls.clear();
    auto pending = connect();  // still authenticating
    pending->becomeReady();
    // The left button pressed through a is still down, and the end of another session must not let
    // go of it.
    pending->fail();
    EXPECT_TRUE(pointer.calls.empty()) << "released the connected controller's drag";
}

}  // namespace
}  // namespace nimbletrace::testing
