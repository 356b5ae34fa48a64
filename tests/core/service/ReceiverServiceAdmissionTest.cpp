// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ReceiverServiceFixture.hpp"

namespace nimbletrace::testing {
namespace {

/// How far a held connection got before the newcomer arrives.
enum class Progress { silent, handshaking, secured, authorised };

// An address alone makes a silent connection, which keeps the rows of the eviction table short.
struct Held {
    std::string address;
    Progress progress = Progress::silent;
};

// Leaves each test with a token from a real pairing, no session and a closed pairing window. Tests
// that need a window open their own; the deadline rows without one depend on its being closed.
class ReceiverServiceAdmissionTest : public ReceiverServiceFixture {
  protected:
    void SetUp() override {
        startWithPIN();
        ASSERT_TRUE(service->openPairingWindow());
        auto pairing = connect();
        token = pair(pairing);
        ASSERT_FALSE(token.empty());
        // The pairing connection must give up its slot, since the eviction rows count on all eight
        // being free.
        pairing->deliverEndOfStream();
        ASSERT_EQ(service->sessionCount(), 0u);
    }

    // Brings one connection to the wanted stage and leaves it there. No time passes on the
    // scheduler, so no deadline closes it while a test fills the remaining slots.
    std::shared_ptr<FakeTransportConnection> hold(const Held& held) {
        auto connection = connect(held.address);
        switch (held.progress) {
            case Progress::silent:
                break;
            case Progress::handshaking:
                connection->beginHandshake();
                break;
            case Progress::secured:
                connection->beginHandshake();
                connection->becomeReady();
                break;
            case Progress::authorised:
                resume(connection, token);
                EXPECT_EQ(connection->sentText(), "ok\n");
                break;
        }
        return connection;
    }

    // Connects in list order, so the first entry is the oldest and each index in the result
    // matches the one in the list; EvictionCase::victim depends on both.
    std::vector<std::shared_ptr<FakeTransportConnection>> holdAll(const std::vector<Held>& all) {
        std::vector<std::shared_ptr<FakeTransportConnection>> connections;
        for (const auto& held : all) {
            connections.push_back(hold(held));
        }
        return connections;
    }

    std::string token;
};

struct EvictionCase {
    const char* name;
    std::vector<Held> held;  // in the order they connect; eight, filling every slot
    std::string newcomer;
    std::size_t victim;                          // index into held
    std::vector<std::string> failedBefore = {};  // one failed handshake from each, first
};

// GoogleTest finds this by overload and prints the row's name in failure messages in place of the
// raw bytes of the struct.
void PrintTo(const EvictionCase& row, std::ostream* os) {
    *os << row.name;
}

const Held a{"127.0.0.1"};
const Held b{"127.0.0.2"};
const Held c{"10.0.0.3"};
const Held d{"fe80::4"};

// Works on its own copy, so the shared constants a to d stay silent for the other rows.
Held with(Held held, Progress progress) {
    held.progress = progress;
    return held;
}

const std::vector<EvictionCase> evictionCases = {
    {"aFloodingAddressLosesItsOldest", {b, b, b, b, b, b, b, b}, "127.0.0.1", 0},
    {"aFloodingAddressEvictsItsOwn", {b, b, b, b, b, b, b, b}, "127.0.0.2", 0},
    {"theBusiestAddressGivesWayNotTheOldestSession", {a, c, b, b, b, c, b, d}, "127.0.0.1", 2},
    {"betweenEquallyBusyAddressesTheOlderWaiterGoes", {d, c, c, d, b, b, a, a}, "127.0.0.2", 0},
    {"theAuthorisedSessionIsNeverEvictedThoughOldestAndBusiest",
     {with(a, Progress::authorised), a, a, a, a, b, b, b},
     "127.0.0.2",
     1},
    {"anAuthorisedSessionDoesNotCountForItsAddress",
     {with(a, Progress::authorised), a, a, b, b, b, c, c},
     "10.0.0.3",
     3},
    // A completed handshake shows a key the receiver holds: such a session is kept like an
    // authorised one, though its address holds the most and it is the oldest.
    {"aSessionThatCompletedItsHandshakeIsKeptBeforeItsMessage",
     {with(b, Progress::secured), with(b, Progress::handshaking), b, a, a, b, b, b},
     "127.0.0.1",
     1},
    {"everyAddressHoldingOneTheOneThatFailedGivesWayNotTheOldest",
     {a, b, c, d, {"127.0.0.5"}, {"127.0.0.6"}, {"127.0.0.7"}, {"127.0.0.8"}},
     "127.0.0.9",
     5,
     {"127.0.0.6", "127.0.0.2", "127.0.0.6"}},
    {"anAddressThatHoldsOneKeepsItWhileAnotherHoldsTwo",
     {a, b, c, d, {"127.0.0.5"}, {"127.0.0.6"}, {"127.0.0.7"}, c},
     "127.0.0.1",
     2,
     {"127.0.0.2", "127.0.0.5"}},
};

// Inherits the fixture's SetUp, so every row starts from a paired token and empty slots.
class ReceiverServiceEvictionTest : public ReceiverServiceAdmissionTest,
                                    public ::testing::WithParamInterface<EvictionCase> {};

TEST_P(ReceiverServiceEvictionTest, ClosesTheOldestWaiterOfTheBusiestAddressAndAdmits) {
    const auto& row = GetParam();
    // With a slot left free the newcomer would get in without an eviction, and the row would test
    // nothing.
    ASSERT_EQ(row.held.size(), ReceiverService::maximumSessions);
    // Each of these leaves no session behind, only a failure remembered for its address, which is
    // what the last two rows turn on.
    for (const auto& address : row.failedBefore) {
        auto wrongKey = connect(address);
        wrongKey->beginHandshake();
        wrongKey->fail();
    }
    ASSERT_EQ(service->sessionCount(), 0u);
    const auto held = holdAll(row.held);
    ASSERT_EQ(service->sessionCount(), ReceiverService::maximumSessions);

    auto newcomer = connect(row.newcomer);

    EXPECT_EQ(newcomer->startCount, 1) << "the newcomer was not admitted";
    EXPECT_EQ(newcomer->cancelCount, 0);
    for (std::size_t i = 0; i < held.size(); ++i) {
        // Besides the victim's single cancel this demands zero for the other seven, so evicting
        // one too many fails as well.
        EXPECT_EQ(held[i]->cancelCount, i == row.victim ? 1 : 0) << "held connection " << i;
    }
    EXPECT_EQ(service->sessionCount(), ReceiverService::maximumSessions);
    // No pairing window is open here, so neither the failed handshakes above nor the eviction
    // count as failed attempts.
    EXPECT_EQ(service->nativePairingLimiter().failedAttempts, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReceiverServiceEvictionTest, ::testing::ValuesIn(evictionCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ReceiverServiceAdmissionTest, AControllerResumesThroughAFloodAndKeepsControl) {
    // Fills all eight slots from one address, so the controller gets in only by evicting one of
    // them.
    auto flood = holdAll({b, b, b, b, b, b, b, b});
    auto controller = connect("127.0.0.1");
    resume(controller, token);
    ASSERT_EQ(controller->sentText(), "ok\n");
    // The flood goes on: every one of its reconnections takes one of its own slots.
    for (int i = 0; i < 3 * static_cast<int>(ReceiverService::maximumSessions); ++i) {
        // Runs 24 times against the seven slots the flood still holds, so each of them changes
        // hands several times while the controller keeps the eighth.
        flood.push_back(connect("127.0.0.2"));
        flood.back()->beginHandshake();
    }
    EXPECT_EQ(controller->cancelCount, 0);
    EXPECT_EQ(service->status().kind, ReceiverStatus::Kind::connected);
    EXPECT_EQ(service->sessionCount(), ReceiverService::maximumSessions);
}

// Sixteen addresses each cycle one wrong-key handshake while the controller's own handshake is
// still running: however many newcomers arrive, none of them displaces it.
TEST_F(ReceiverServiceAdmissionTest, AControllerHandshakesThroughAFloodFromManyAddresses) {
    std::vector<std::shared_ptr<FakeTransportConnection>> flood;
    const auto floodOnce = [&](int round) {
        for (int i = 0; i < 16; ++i) {
            const auto address = "127.0.0." + std::to_string(2 + i);
            flood.push_back(connect(address));
            flood.back()->beginHandshake();
            if ((i + round) % 2 == 0) {
                flood.back()->fail();  // a wrong key; the others are still working on theirs
            }
        }
    };
    // The eight odd indices keep their handshakes running, so every slot is taken before the
    // controller arrives and it has to displace someone.
    floodOnce(0);
    auto controller = connect("127.0.0.1");
    // The controller stays at this stage through 64 more newcomers. It is neither secured nor
    // authorised, so only its single slot and its lack of failures speak for it.
    controller->beginHandshake();
    for (int round = 1; round <= 4; ++round) {
        floodOnce(round);
    }
    ASSERT_EQ(controller->cancelCount, 0) << "the controller gave way to the flood";
    resume(controller, token);
    EXPECT_EQ(controller->sentText(), "ok\n");
    EXPECT_EQ(service->status().kind, ReceiverStatus::Kind::connected);
}

TEST_F(ReceiverServiceAdmissionTest, EightSlotsHoldingKeysAdmitNobodyMore) {
    ASSERT_TRUE(service->openPairingWindow());
    // One authorised and seven secured sessions: nobody is left who could be evicted, however many
    // slots one address holds.
    auto held = holdAll({with(a, Progress::authorised), with(b, Progress::secured),
                         with(b, Progress::secured), with(c, Progress::secured),
                         with(c, Progress::secured), with(d, Progress::secured),
                         with(d, Progress::secured), with(d, Progress::secured)});

    auto newcomer = connect("127.0.0.9");

    EXPECT_EQ(newcomer->cancelCount, 1);
    // The newcomer is cancelled without being started, and an open pairing window does not earn it
    // a slot.
    EXPECT_EQ(newcomer->startCount, 0);
    for (const auto& connection : held) {
        EXPECT_EQ(connection->cancelCount, 0);
    }
}

TEST_F(ReceiverServiceAdmissionTest, AnEvictedPairingRequestStillCountsAsAFailedAttempt) {
    ASSERT_TRUE(service->openPairingWindow());
    auto guess = connect("127.0.0.2");
    guess->becomeReady();
    guess->deliver(pairLine(otherValidPIN, phoneA, "Test Phone"));  // refused; not yet closed
    // Seven more from the same address fill the slots and make it the busiest, with the refused
    // guess as its oldest connection.
    holdAll({b, b, b, b, b, b, b});
    // The refusal alone is not counted yet; the attempt is counted when its session ends.
    EXPECT_EQ(service->nativePairingLimiter().failedAttempts, 0);

    // This newcomer evicts the guess: having completed its handshake does not protect a session
    // that has been refused.
    connect("127.0.0.1");

    EXPECT_EQ(guess->cancelCount, 2);  // refused, then evicted
    EXPECT_EQ(service->nativePairingLimiter().failedAttempts, 1);
}

// Both optional times are in seconds after acceptance as well; an empty one means that the step
// never happens.
struct DeadlineCase {
    const char* name;
    std::optional<double> handshakeBeginsAt;
    std::optional<double> readyAt;
    double closedAt;  // seconds after the connection was accepted
};

void PrintTo(const DeadlineCase& row, std::ostream* os) {
    *os << row.name;
}

const std::vector<DeadlineCase> deadlineCases = {
    {"sendsNothing", std::nullopt, std::nullopt, ReceiverSession::firstBytesTimeout},
    {"beginsAndStalls", 1.0, std::nullopt, ReceiverSession::handshakeTimeout},
    {"beginsAtTheLastMoment", 2.9, std::nullopt, ReceiverSession::handshakeTimeout},
    {"securedButSilent", 0.5, 4.0, ReceiverSession::defaultAuthenticationTimeout},
    {"securedWithoutAnEarlierReport", std::nullopt, 2.0,
     ReceiverSession::defaultAuthenticationTimeout},
    {"securedAtTheLastMoment", 0.1, 9.9, ReceiverSession::defaultAuthenticationTimeout},
};

// Pairs every deadline row with a closed and an open pairing window, so the six rows give twelve
// tests.
class ReceiverServiceDeadlineTest
    : public ReceiverServiceAdmissionTest,
      public ::testing::WithParamInterface<std::tuple<DeadlineCase, bool>> {};

// A connection's slot is kept only while it makes progress; closing one that stalls is the
// receiver's decision, not a guess at the PIN, so it counts no failed attempt in a window.
TEST_P(ReceiverServiceDeadlineTest, ClosesAConnectionThatStopsShortOfAuthentication) {
    const auto& [row, windowOpen] = GetParam();
    if (windowOpen) {
        ASSERT_TRUE(service->openPairingWindow());
    }
    auto connection = connect("127.0.0.2");
    double elapsed = 0;
    // Turns instants counted from acceptance into the relative steps the scheduler takes, so calls
    // must come in ascending order.
    const auto advanceTo = [&](double instant) {
        scheduler.advance(instant - elapsed);
        elapsed = instant;
    };
    // The beginning goes in before readiness, which matches the ascending times in the table;
    // nothing sorts the steps.
    std::vector<std::pair<double, std::function<void()>>> steps;
    if (row.handshakeBeginsAt) {
        steps.emplace_back(*row.handshakeBeginsAt, [&] { connection->beginHandshake(); });
    }
    if (row.readyAt) {
        steps.emplace_back(*row.readyAt, [&] { connection->becomeReady(); });
    }
    for (const auto& [instant, step] : steps) {
        advanceTo(instant);
        ASSERT_EQ(connection->cancelCount, 0) << "closed before " << instant << " s";
        step();
    }
    // Checking 0.01 s before the deadline and again right at it pins the moment from both sides.
    advanceTo(row.closedAt - 0.01);
    EXPECT_EQ(connection->cancelCount, 0) << "closed early";
    advanceTo(row.closedAt);
    EXPECT_EQ(connection->cancelCount, 1) << "not closed at " << row.closedAt << " s";
    EXPECT_EQ(service->sessionCount(), 0u);
    EXPECT_EQ(service->nativePairingLimiter().failedAttempts, 0);
    EXPECT_EQ(service->isPairingWindowOpen(), windowOpen);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReceiverServiceDeadlineTest,
                         ::testing::Combine(::testing::ValuesIn(deadlineCases), ::testing::Bool()),
                         [](const auto& row) {
                             // The suffix keeps the names apart, because each row appears twice
                             // and GoogleTest requires unique names within a suite.
                             return std::string(std::get<0>(row.param).name) +
                                    (std::get<1>(row.param) ? "InAPairingWindow" : "");
                         });

TEST_F(ReceiverServiceAdmissionTest, AHandshakeThatFailsInAPairingWindowIsStillAFailedAttempt) {
    ASSERT_TRUE(service->openPairingWindow());
    auto guess = connect("127.0.0.2");
    guess->beginHandshake();
    scheduler.advance(1);
    // Here the peer's handshake fails after 1 s, before a deadline closes it, so it counts as a
    // guess, unlike the connections that the receiver closes for stalling.
    guess->fail();
    EXPECT_EQ(service->nativePairingLimiter().failedAttempts, 1);
}

}  // namespace
}  // namespace nimbletrace::testing
