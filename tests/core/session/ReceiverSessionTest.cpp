// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/session/ReceiverSession.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ControllerLines.hpp"
#include "support/FakeTransportConnection.hpp"
#include "support/ManualScheduler.hpp"

namespace nimbletrace {
namespace {

using testing::FakeTransportConnection;
using testing::inputLine;
using testing::ManualScheduler;
using testing::resumeLine;

// Eight distinct digits that form no run. The session hands this code to the pairing callback,
// while the refusal rows for seven digits or 12345678 expect no callback call.
const std::string validPIN = "48201937";
// Pairing returns this token and resuming accepts only it, so one value serves both ways into a
// session.
const std::string issuedToken = "q5Zr0mJm2Yp3Fz9u1mJ3bq0l2lV5cW1u8tYvG6l0pXo=";

// Fixes the device ID and name so that tests vary only the code. Inside this namespace `testing::`
// means nimbletrace::testing, which is why GoogleTest names are written `::testing`.
std::string pairLine(const std::string& code) {
    return testing::pairLine(code, "6F1C1E0A-6B1D-4C43-9F3F-3D2E5A7B8C9D", "Test Phone");
}

/// One session over a fake connection, with callbacks that record what the session asked and
/// told.
class ReceiverSessionTest : public ::testing::Test {
  protected:
    // Starts a session on whatever `connection` points to at that moment, so a test that loops
    // must replace the connection first. The connection is not made ready here, which lets a test
    // fail it during the handshake. The callbacks read acceptResume and acceptPair when they run,
    // so the flags count up to the moment a line is delivered.
    void makeSession(bool countPreAuthorizationTransportFailures = false) {
        session =
            ReceiverSession::create(connection, scheduler,
                                    {[this](const std::string& token, const auto&, const auto&) {
                                         ++resumeCalls;
                                         return token == issuedToken && acceptResume;
                                     },
                                     [this](const std::string& code, const auto&,
                                            const auto&) -> std::optional<std::string> {
                                         // Counted before the decision, so a refused code counts
                                         // too. A count of zero therefore means the session turned
                                         // the message away without asking.
                                         ++pairCalls;
                                         if (code == validPIN && acceptPair) {
                                             return issuedToken;
                                         }
                                         return std::nullopt;
                                     },
                                     [this](const ReceiverSessionEvent& event) { record(event); }},
                                    countPreAuthorizationTransportFailures);
        session->start();
    }

    void startAndBecomeReady(bool countFailures = false) {
        makeSession(countFailures);
        connection->becomeReady();
    }

    // Brings a session to the authorised state and leaves one "paired" entry in the log, which
    // later size checks include. A failed ASSERT here returns from this helper only, not from the
    // calling test.
    void resume() {
        startAndBecomeReady();
        ASSERT_TRUE(connection->deliver(resumeLine(issuedToken)));
        ASSERT_TRUE(session->authorized());
    }

    // Flattens each event to one log line, so tests can check the order across different kinds.
    // The last branch takes whatever alternative remains, and its assignment compiles only if that
    // value converts to Ended.
    void record(const ReceiverSessionEvent& event) {
        std::visit(
            [this](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, ReceiverSessionEvent::Paired>) {
                    log.push_back("paired " + value.token);
                    // Taken while the callback runs: text read after delivery could not show
                    // whether the reply went out before or after the event.
                    sentAtPaired = connection->sentText();
                } else if constexpr (std::is_same_v<T, ReceiverSessionEvent::Input>) {
                    log.push_back("input " + value.message.encode());
                } else if constexpr (std::is_same_v<T, ReceiverSessionEvent::ReleaseHeldButton>) {
                    log.push_back("release " + std::to_string(value.message.button));
                    // The log keeps only the button number, so the whole message is copied for
                    // tests that check its other fields.
                    released = value.message;
                } else {
                    log.push_back("ended");
                    ended = value;
                }
            },
            event.value);
    }

    int endedCount() const { return static_cast<int>(std::count(log.begin(), log.end(), "ended")); }

    /// What a real transport does after cancel(): report cancelled.
    void settle() {
        // The cancellation comes first, so that work posted in response to it is run by the next
        // call.
        connection->deliverCancellation();
        scheduler.runPosted();
    }

    // Declared before the connection and the session, so it is destroyed after the fixture's
    // pointers to them.
    ManualScheduler scheduler;
    std::shared_ptr<FakeTransportConnection> connection =
        std::make_shared<FakeTransportConnection>();
    std::shared_ptr<ReceiverSession> session;
    bool acceptResume = true;
    bool acceptPair = true;
    int resumeCalls = 0;
    int pairCalls = 0;
    std::vector<std::string> log;
    std::string sentAtPaired;
    // Keeps its value until reset, so tests that drive several sessions clear it before each one;
    // otherwise an old end would satisfy the check.
    std::optional<ReceiverSessionEvent::Ended> ended;
    std::optional<InputMessage> released;
};

TEST_F(ReceiverSessionTest, AsksForAtMost65536BytesOnceReady) {
    startAndBecomeReady();
    EXPECT_TRUE(connection->hasPendingReceive());
    EXPECT_EQ(connection->lastMaximumReceiveLength, 65536u);
}

TEST_F(ReceiverSessionTest, SilentConnectionIsClosedFifteenSecondsAfterStart) {
    startAndBecomeReady();
    // One millisecond short of the limit, so the next step lands on 15 seconds and pins the
    // boundary from both sides.
    scheduler.advance(14.999);
    EXPECT_EQ(connection->cancelCount, 0);
    scheduler.advance(0.001);
    EXPECT_GE(connection->cancelCount, 1);
    // Set without settle(), so the timeout reports the end without waiting for the transport to
    // confirm the cancel.
    ASSERT_TRUE(ended);
    EXPECT_FALSE(ended->wasAuthorized);
    // No pair message arrived, so the timeout alone does not count as a failed pairing.
    EXPECT_FALSE(ended->failedPairingAttempt);
    EXPECT_EQ(connection->sentText(), "");
}

TEST_F(ReceiverSessionTest, AuthenticationTimeoutDoesNotCloseAnAuthorisedSession) {
    resume();
    // Four steps of 5 seconds reach 20, past the 15-second authentication limit, while each
    // heartbeat comes well within the 10-second watchdog.
    for (int i = 0; i < 4; ++i) {
        scheduler.advance(5);
        ASSERT_TRUE(connection->deliver(inputLine("heartbeat")));
    }
    EXPECT_EQ(connection->cancelCount, 0);
    EXPECT_EQ(endedCount(), 0);
}

TEST_F(ReceiverSessionTest, WatchdogClosesTenSecondsAfterTheLastDecodableLine) {
    resume();
    scheduler.advance(9);
    ASSERT_TRUE(connection->deliver(inputLine("heartbeat")));
    // Now 18.999 seconds after the resume but 9.999 after the heartbeat, so a session still open
    // shows that the heartbeat restarted the watchdog.
    scheduler.advance(9.999);
    EXPECT_EQ(connection->cancelCount, 0);
    // A line that does not decode does not restart the watchdog.
    ASSERT_TRUE(connection->deliver("{not json}\n"));
    scheduler.advance(0.001);
    EXPECT_GE(connection->cancelCount, 1);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->wasAuthorized);
}

TEST_F(ReceiverSessionTest, SuccessfulPairRepliesWithTheTokenBeforeReportingPaired) {
    startAndBecomeReady();
    // Both lines arrive in one delivery, so the session has to go on with the rest of the buffer
    // under its new authorised state.
    ASSERT_TRUE(connection->deliver(pairLine(validPIN) + inputLine("move", 3, 4)));
    EXPECT_EQ(sentAtPaired, "paired:" + issuedToken + "\n");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "paired " + issuedToken);
    EXPECT_TRUE(log[1].starts_with("input "));
    EXPECT_EQ(pairCalls, 1);
}

TEST_F(ReceiverSessionTest, AcceptedResumeRepliesOk) {
    resume();
    EXPECT_EQ(connection->sentText(), "ok\n");
    // A resume is reported with the same "paired" event as a pairing, carrying the token the
    // controller presented.
    EXPECT_EQ(log, std::vector<std::string>{"paired " + issuedToken});
}

// One refused opening: the first line sent, what the two callbacks would answer, and the reply,
// count and callback calls expected.
struct RefusalCase {
    // Becomes the test's name suffix, which GoogleTest requires to be unique and free of spaces
    // and punctuation.
    const char* name;
    std::string firstLine;
    bool acceptPair;
    bool acceptResume;
    std::string reply;
    bool failedPairingAttempt;
    int pairCalls;
};

class ReceiverSessionRefusalTest : public ReceiverSessionTest,
                                   public ::testing::WithParamInterface<RefusalCase> {};

// Sends the row's first line and checks that the session ends once, unauthorised. Replies are
// completed before the cancellation is delivered, because a refused resume closes only after its
// reply has gone out.
TEST_P(ReceiverSessionRefusalTest, EndsUnauthorisedWithTheRightReplyAndCount) {
    const auto& c = GetParam();
    acceptPair = c.acceptPair;
    acceptResume = c.acceptResume;
    // Counting of transport failures is on for every row, yet the heartbeat and resume rows still
    // expect false: the setting does not turn a refusal after ready into a failed pairing.
    startAndBecomeReady(true);
    // The move behind the first line is valid input. If the session read on after refusing, it
    // would show up as a second log entry.
    ASSERT_TRUE(connection->deliver(c.firstLine + inputLine("move", 1, 1)));
    EXPECT_FALSE(session->authorized());
    connection->completeSends();
    settle();
    EXPECT_EQ(connection->sentText(), c.reply);
    EXPECT_EQ(pairCalls, c.pairCalls);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(ended->wasAuthorized);
    EXPECT_EQ(ended->failedPairingAttempt, c.failedPairingAttempt);
    EXPECT_EQ(endedCount(), 1);
    EXPECT_EQ(log.size(), 1u) << "no input may be reported before authentication";
}

// The rows fall into three groups. Input or malformed lines end the session silently and count
// nothing. Pair messages also get no reply but count as a failed attempt, even when the code is
// missing or breaks the rules and never reaches the callback; only the well-formed code reaches
// it, once. Refused resumes are answered with "pair" and are not counted.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ReceiverSessionRefusalTest,
    ::testing::Values(
        RefusalCase{"HeartbeatFirst", inputLine("heartbeat"), true, true, "", false, 0},
        RefusalCase{"MoveFirst", inputLine("move", 1, 1), true, true, "", false, 0},
        RefusalCase{"MalformedFirst", "{\"kind\":\"move\"}\n", true, true, "", false, 0},
        RefusalCase{"PairWithoutCode",
                    R"({"kind":"pair","dx":0,"dy":0,"button":0})"
                    "\n",
                    true, true, "", true, 0},
        RefusalCase{"PairWithSevenDigits", pairLine("4820193"), true, true, "", true, 0},
        RefusalCase{"PairWithPatternPIN", pairLine("12345678"), true, true, "", true, 0},
        RefusalCase{"PairRefusedByService", pairLine(validPIN), false, true, "", true, 1},
        RefusalCase{"ResumeWithoutToken",
                    R"({"kind":"resume","dx":0,"dy":0,"button":0})"
                    "\n",
                    true, true, "pair\n", false, 0},
        RefusalCase{"ResumeRefused", resumeLine(issuedToken), true, false, "pair\n", false, 0}),
    [](const auto& row) { return row.param.name; });

TEST_F(ReceiverSessionTest, RefusedResumeClosesOnlyWhenTheReplyHasBeenSent) {
    acceptResume = false;
    startAndBecomeReady();
    ASSERT_TRUE(connection->deliver(resumeLine("unknown")));
    // The reply is still being sent. Cancelling now could lose the "pair" line that tells the
    // controller to pair again.
    EXPECT_EQ(connection->cancelCount, 0);
    connection->completeSends();
    EXPECT_EQ(connection->cancelCount, 1);
    EXPECT_EQ(endedCount(), 1);
}

TEST_F(ReceiverSessionTest, TransportFailureBeforeReadyCountsOnlyWhenAskedTo) {
    for (const bool count : {true, false}) {
        // The previous pass left its connection failed, so each pass needs a fresh one, along with
        // a cleared `ended`.
        connection = std::make_shared<FakeTransportConnection>();
        ended.reset();
        makeSession(count);
        // Fails without becomeReady(), so the handshake never completed. Only here does the
        // counting flag decide the result.
        connection->fail();
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->failedPairingAttempt, count);
    }
}

TEST_F(ReceiverSessionTest, TransportFailureAfterReadyIsNotAFailedPairing) {
    // Same flag as the counting pass of the test before, but the connection is ready first, and
    // that alone changes the result to false.
    startAndBecomeReady(true);
    connection->fail("connection reset");
    ASSERT_TRUE(ended);
    EXPECT_FALSE(ended->failedPairingAttempt);
}

// The refusal has to be remembered until the session ends. settle() is left out on purpose, so the
// 15-second timeout reports the end, and it must still carry the failed attempt.
TEST_F(ReceiverSessionTest, TimeoutAfterARefusedPairStillCountsTheAttempt) {
    acceptPair = false;
    startAndBecomeReady();
    ASSERT_TRUE(connection->deliver(pairLine(validPIN)));
    // The transport never reports the cancellation; the timeout finishes the session.
    scheduler.advance(15);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->failedPairingAttempt);
}

// A line that is not allowed once the session is authorised.
struct AuthorisedBreachCase {
    const char* name;
    std::string line;
};

class ReceiverSessionBreachTest : public ReceiverSessionTest,
                                  public ::testing::WithParamInterface<AuthorisedBreachCase> {};

// The valid move after the breach travels in the same delivery. A log of two entries, "paired" and
// "ended", shows that the rest of the buffer was dropped.
TEST_P(ReceiverSessionBreachTest, ClosesAnAuthorisedSession) {
    resume();
    ASSERT_TRUE(connection->deliver(GetParam().line + inputLine("move", 1, 1)));
    EXPECT_GE(connection->cancelCount, 1);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->wasAuthorized);
    EXPECT_EQ(log.size(), 2u) << "nothing after the breach is reported";
}

// The repeated resume and the late pair carry values the callbacks would accept, so it is their
// place after authorisation that ends the session, not their content.
INSTANTIATE_TEST_SUITE_P(
    Breaches, ReceiverSessionBreachTest,
    ::testing::Values(AuthorisedBreachCase{"DeltaTooLarge", inputLine("move", 20000, 0)},
                      AuthorisedBreachCase{"ButtonTwo", inputLine("click", 0, 0, 2)},
                      AuthorisedBreachCase{"SecondResume", resumeLine(issuedToken)},
                      AuthorisedBreachCase{"PairAfterResume", pairLine(validPIN)},
                      AuthorisedBreachCase{"EmptyLine", "\n"}),
    [](const auto& row) { return row.param.name; });

// No time passes between deliveries, so all messages fall in one window: 360 heartbeats leave the
// session open and one more closes it. Heartbeats use up the budget like any other message.
TEST_F(ReceiverSessionTest, RateLimitClosesOnThe361stMessageInAWindow) {
    resume();
    std::string burst;
    for (int i = 0; i < 360; ++i) {
        burst += inputLine("heartbeat");
    }
    ASSERT_TRUE(connection->deliver(burst));
    EXPECT_EQ(connection->cancelCount, 0);
    ASSERT_TRUE(connection->deliver(inputLine("heartbeat")));
    EXPECT_EQ(connection->cancelCount, 1);
}

// The receiver's own stall (a blocking call on its main thread, the process stopped) leaves the
// controller's messages in the socket, read all at once afterwards: a controller that kept its
// budget stays connected, one that sends more than it could have is still closed.
struct ReceiverStallCase {
    std::string name;
    // Steady rate before, during and after the stall.
    int messagesPerSecond;
    double stallSeconds;
    int extraAfterTheStall;  // sent beyond the steady rate, all within the stall
    // Expected outcome: no cancel at all, or exactly one.
    bool staysOpen;
    // Zero, the default, delivers the backlog straight after the stall with no time in between.
    double backlogReadAfterTheCheck = 0.0;  // the overdue check runs first, the read this later
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const ReceiverStallCase& stallCase, std::ostream* output) {
    *output << stallCase.name;
}

class ReceiverSessionStallTest : public ReceiverSessionTest,
                                 public ::testing::WithParamInterface<ReceiverStallCase> {
  protected:
    /// Messages at the row's rate for `seconds`, each delivered when it is sent, until the
    /// session closes.
    void sendSteadily(double seconds) {
        const auto& row = GetParam();
        // The delivery is part of the loop condition: it sends the message and stops the loop once
        // the connection no longer takes any. At 330 per second, 1.5 seconds make 495 messages.
        for (int message = 0; message < static_cast<int>(seconds * row.messagesPerSecond) &&
                              connection->deliver(inputLine("move", 1, 0));
             ++message) {
            scheduler.advance(1.0 / row.messagesPerSecond);
        }
    }
};

// Runs steady traffic, a held main thread, the backlog in a single delivery, then steady traffic
// again. The last phase matters because an allowance made for the stall must not upset the
// accounting afterwards.
TEST_P(ReceiverSessionStallTest, ABacklogFromTheReceiversStallCountsAsSentNotAsRead) {
    const auto& row = GetParam();
    resume();
    // At 330 per second this already exceeds 360 messages in total, so the session staying open
    // shows that the budget applies to a window and not to its lifetime.
    sendSteadily(1.5);
    ASSERT_EQ(connection->cancelCount, 0);
    scheduler.holdMainThread(row.stallSeconds);
    // Lets timers that fell due during the stall run before the backlog arrives, so they see a
    // session that has apparently been silent.
    if (row.backlogReadAfterTheCheck > 0.0) {
        scheduler.advance(row.backlogReadAfterTheCheck);
    }
    std::string backlog;
    // For 330 per second over 2 seconds this is 660 messages, far over 360 if they were counted as
    // sent at the moment they are read.
    const auto waiting =
        static_cast<int>(row.stallSeconds * row.messagesPerSecond) + row.extraAfterTheStall;
    for (int message = 0; message < waiting; ++message) {
        backlog += inputLine("move", 1, 0);
    }
    // The result is ignored because the flooding rows close the session during this delivery.
    connection->deliver(backlog);
    sendSteadily(2.0);
    EXPECT_EQ(connection->cancelCount, row.staysOpen ? 0 : 1);
}

// At 360 messages a second a two-second stall can hold 720. The burst row sends 240 + 240 = 480
// and stays open; 240 + 1200 = 1440 is closed. Half a second can hold 180, so 60 + 1000 = 1060 is
// closed as well.
INSTANTIATE_TEST_SUITE_P(
    Stalls, ReceiverSessionStallTest,
    ::testing::Values(
        ReceiverStallCase{"two_seconds_at_120_per_second", 120, 2.0, 0, true},
        ReceiverStallCase{"two_seconds_at_330_per_second", 330, 2.0, 0, true},
        ReceiverStallCase{"half_a_second_at_330_per_second", 330, 0.5, 0, true},
        ReceiverStallCase{"fifteen_seconds_at_the_budget", 360, 15.0, 0, true},
        ReceiverStallCase{"the_check_runs_before_the_backlog_is_read", 330, 2.0, 0, true, 0.2},
        ReceiverStallCase{"a_burst_within_the_budget_at_the_stalls_end", 120, 2.0, 240, true},
        ReceiverStallCase{"more_than_the_stall_could_hold", 120, 2.0, 1200, false},
        ReceiverStallCase{"a_flood_after_a_short_stall", 120, 0.5, 1000, false}),
    [](const auto& row) { return row.param.name; });

TEST_F(ReceiverSessionTest, NoStallNoAllowanceTheBudgetHoldsWhateverTheTimeSinceAuthorising) {
    resume();
    scheduler.advance(30.0);  // idle, the main thread free: no backlog can have built up
    std::string burst;
    for (int i = 0; i < 361; ++i) {
        burst += inputLine("heartbeat");
    }
    ASSERT_TRUE(connection->deliver(burst));
    EXPECT_EQ(connection->cancelCount, 1);
}

// A controller left connected sends heartbeats only: the session then keeps nothing due but
// its watchdog, so the receiver wakes for the heartbeats and nothing else.
TEST_F(ReceiverSessionTest, AnIdleControllerLeavesOnlyTheWatchdogDue) {
    resume();
    // One second of movement comes first, so that any timer started by active input has to be gone
    // again by the time the heartbeats are checked.
    for (int move = 0; move < 120; ++move) {
        ASSERT_TRUE(connection->deliver(inputLine("move", 1, 0)));
        scheduler.advance(1.0 / 120);
    }
    for (int heartbeat = 0; heartbeat < 10; ++heartbeat) {
        // Three seconds between heartbeats stays inside the 10-second watchdog, so the session
        // remains open for the whole 30 seconds.
        scheduler.advance(3.0);
        ASSERT_TRUE(connection->deliver(inputLine("heartbeat")));
        // The one timer left is the watchdog. Checking after each heartbeat also catches timers
        // that pile up when the watchdog is restarted.
        EXPECT_EQ(scheduler.pendingTimerCount(), 1u) << "after heartbeat " << heartbeat;
    }
    EXPECT_EQ(connection->cancelCount, 0);
}

// The controller presses button 1 and its stream ends without a release. The session makes up the
// missing mouseUp itself, and it must come before "ended", while the receiver still handles input
// for this session.
TEST_F(ReceiverSessionTest, HeldButtonIsReleasedJustBeforeEnded) {
    resume();
    ASSERT_TRUE(connection->deliver(inputLine("mouseDown", 0, 0, 1)));
    ASSERT_TRUE(connection->deliverEndOfStream());
    // Guards the index size() - 2 below.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 2], "release 1");
    EXPECT_EQ(log.back(), "ended");
    ASSERT_TRUE(released);
    EXPECT_EQ(released->kind, InputMessage::Kind::mouseUp);
    EXPECT_EQ(released->dx, 0);
    EXPECT_EQ(released->dy, 0);
    // The made-up message carries a button and no pairing fields.
    EXPECT_FALSE(released->code || released->token || released->deviceID || released->deviceName);
    EXPECT_TRUE(ended->wasAuthorized);
}

// Both lines use the default button of inputLine, so the search is for "release 0". The mouseUp
// clears the held state, leaving nothing to release on close.
TEST_F(ReceiverSessionTest, ButtonsReleasedByTheControllerAreNotReleasedAgain) {
    resume();
    ASSERT_TRUE(connection->deliver(inputLine("mouseDown") + inputLine("mouseUp")));
    session->close();
    EXPECT_EQ(std::count(log.begin(), log.end(), "release 0"), 0);
}

// The session remembers a single held button. Pressing 1 while 0 is down replaces it, so closing
// releases 1 and reports nothing for 0.
TEST_F(ReceiverSessionTest, OnlyTheLastPressedButtonIsReleased) {
    resume();
    ASSERT_TRUE(
        connection->deliver(inputLine("mouseDown", 0, 0, 0) + inputLine("mouseDown", 0, 0, 1)));
    session->close();
    EXPECT_EQ(std::count(log.begin(), log.end(), "release 1"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "release 0"), 0);
}

TEST_F(ReceiverSessionTest, UnmatchedMouseUpIsStillForwarded) {
    resume();
    ASSERT_TRUE(connection->deliver(inputLine("mouseUp", 0, 0, 1)));
    // "paired" and the input. Closing then adds only "ended", because a mouseUp without a press
    // leaves no button held.
    EXPECT_EQ(log.size(), 2u);
    session->close();
    EXPECT_EQ(log.back(), "ended");
    EXPECT_EQ(log.size(), 3u);
}

// An end can be reached by several paths, here finish(), close() and the transport's cancellation,
// and whichever comes later must find the session already finished.
TEST_F(ReceiverSessionTest, FinishingTwiceReportsEndedOnce) {
    resume();
    session->finish();
    session->finish();
    session->close();
    settle();
    EXPECT_EQ(endedCount(), 1);
}

TEST_F(ReceiverSessionTest, NothingIsReadAfterTheSessionFinished) {
    resume();
    session->close();
    // Copied after close(), so it already contains "ended" and the late move would be the only
    // difference.
    const auto before = log;
    connection->deliver(inputLine("move", 1, 1));
    EXPECT_EQ(log, before);
}

TEST_F(ReceiverSessionTest, DroppedSessionIgnoresLateTransportCallbacks) {
    makeSession();
    connection->becomeReady();
    std::weak_ptr<ReceiverSession> weak = session;
    session.reset();  // the connection's callbacks hold the session weakly
    // Proves that the fixture held the last reference: neither the connection nor the scheduler
    // keeps the session alive.
    EXPECT_TRUE(weak.expired());
    connection->deliver(pairLine(validPIN));
    connection->fail();
    // Not even "ended" is reported, since a destroyed session tells its owner nothing.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(pairCalls, 0);
}

// Each way a session ends names its rule, so the receiver can say why a phone fails.
TEST_F(ReceiverSessionTest, EverySessionEndNamesItsReason) {
    // The first two rows fail the handshake in the same way and differ in the identity passed
    // along, which is what selects pairingRefused or resumeRefused.
    const std::string pairingIdentity = "tarnwick-pair-v2";
    const std::string trustIdentity = "tarnwick-trust-v2:c29tZSBkaWdlc3Q=";
    // `drive` takes a new session all the way to its end. The lambdas capture by reference, so the
    // rows must not outlive this test.
    struct Row {
        const char* name;
        std::function<void()> drive;
        SessionEndReason reason;
    };
    const std::vector<Row> rows = {
        {"handshake with the pairing identity fails (wrong PIN or window closed)",
         [&] {
             makeSession(true);
             connection->fail("decrypt error", pairingIdentity);
         },
         SessionEndReason::pairingRefused},
        {"handshake with a trust identity fails (unknown token)",
         [&] {
             makeSession();
             connection->fail("unknown psk identity", trustIdentity);
         },
         SessionEndReason::resumeRefused},
        {"handshake without an identity fails",
         [&] {
             makeSession();
             connection->fail("wrong version number");
         },
         SessionEndReason::handshakeFailed},
        {"pair message with a wrong code",
         [&] {
             acceptPair = false;
             startAndBecomeReady();
             connection->deliver(pairLine(validPIN));
             settle();
         },
         SessionEndReason::pairingRefused},
        {"resume message with a refused token",
         [&] {
             acceptResume = false;
             startAndBecomeReady();
             connection->deliver(resumeLine(issuedToken));
             // A refused resume waits for its reply to be sent. The pair row above has no such
             // step because it gets no reply.
             connection->completeSends();
             settle();
         },
         SessionEndReason::resumeRefused},
        {"input before authentication",
         [&] {
             startAndBecomeReady();
             connection->deliver(inputLine("heartbeat"));
             settle();
         },
         SessionEndReason::malformed},
        {"no pair or resume in 15 s",
         [&] {
             startAndBecomeReady();
             scheduler.advance(15);
         },
         SessionEndReason::authenticationTimeout},
        {"silent after authorisation",
         [&] {
             resume();
             scheduler.advance(10);
         },
         SessionEndReason::watchdog},
        {"line too long",
         [&] {
             resume();
             // The text is not valid JSON either, but the length is judged first, so the reason is
             // bytes and not malformed.
             connection->deliver(std::string(3000, 'x') + "\n");
         },
         SessionEndReason::bytes},
        {"empty line",
         [&] {
             resume();
             connection->deliver("\n");
         },
         SessionEndReason::malformed},
        {"more messages than the rate allows",
         [&] {
             resume();
             std::string burst;
             for (int i = 0; i < 361; ++i) {
                 burst += inputLine("heartbeat");
             }
             connection->deliver(burst);
         },
         SessionEndReason::rate},
        {"controller ends its stream",
         [&] {
             resume();
             connection->deliverEndOfStream();
         },
         SessionEndReason::peerClosed},
        {"receiver closes it",
         [&] {
             resume();
             session->close();
         },
         SessionEndReason::closedByReceiver},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Undoes what the previous row left behind: a used connection, its recorded end and any
        // refusal flag. The log and call counters keep growing, and no check here reads them.
        connection = std::make_shared<FakeTransportConnection>();
        ended.reset();
        acceptPair = acceptResume = true;
        row.drive();
        ASSERT_TRUE(ended);
        // Compared by name so that a failure prints readable text.
        EXPECT_EQ(sessionEndReasonName(ended->reason), sessionEndReasonName(row.reason));
        // Converts the name back, so a reason whose name is missing or shared with another would
        // fail here.
        EXPECT_EQ(sessionEndReasonNamed(sessionEndReasonName(row.reason)), row.reason);
    }
}

}  // namespace
}  // namespace nimbletrace
