// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "ReceiverServiceFixture.hpp"
#include "core/crypto/Base64.hpp"
#include "support/ReceiverServiceTestPeer.hpp"

namespace nimbletrace::testing {
namespace {

using ReceiverServicePairingTest = ReceiverServiceFixture;

TEST_F(ReceiverServicePairingTest, IssuedTokenIs32RandomBytesInBase64) {
    startWithPIN();
    const auto token = pairNewDevice();
    // 32 bytes make eleven groups of four characters, 44 in all, and the last group holds two
    // bytes, hence one "=".
    EXPECT_EQ(token.size(), 44u);
    EXPECT_EQ(token.back(), '=');
    const auto bytes = base64DecodeStrict(token);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 32u);
    EXPECT_NE(token, pairNewDevice(phoneB));
}

TEST_F(ReceiverServicePairingTest, PairingClosesTheWindowAndOffersTheNewToken) {
    startWithPIN();
    ASSERT_TRUE(service->openPairingWindow());
    auto connection = connect();
    const auto token = pair(connection);
    ASSERT_FALSE(token.empty());
    EXPECT_FALSE(service->isPairingWindowOpen());
    EXPECT_FALSE(listenerOffersPIN());
    // The one key is that of the new token; the PIN key went with the window.
    EXPECT_EQ(listenerKeyCount(), 1u);
    EXPECT_EQ(service->status().kind, ReceiverStatus::Kind::connected);
    ASSERT_EQ(service->trustedDeviceRecords().size(), 1u);
    EXPECT_EQ(service->trustedDeviceRecords()[0].controllerID, phoneA);
    // A second device needs a new window.
    EXPECT_TRUE(pair(connect(), validPIN, phoneB).empty());
}

TEST_F(ReceiverServicePairingTest, RightPINWhileClosedIsRefusedWithoutTouchingTheLimiter) {
    startWithPIN();
    EXPECT_TRUE(pair(connect()).empty());
    // A query alone would have set the limiter's window start, so equality with a fresh value
    // shows that it was not even asked.
    EXPECT_EQ(service->nativePairingLimiter(), WebPairingAttemptLimiter{});
}

TEST_F(ReceiverServicePairingTest, TwelveFailuresBlockPairingCloseTheWindowAndDropThePINKey) {
    startWithPIN();
    ASSERT_TRUE(service->openPairingWindow());
    // One second apart, the eleven failures stay inside both the limiter's minute and the 120 s
    // pairing window.
    for (int i = 0; i < 11; ++i) {
        auto connection = connect();  // accepted while the window is open
        connection->fail();           // a handshake with the wrong key
        scheduler.advance(1);
    }
    EXPECT_TRUE(service->isPairingWindowOpen());
    EXPECT_TRUE(listenerOffersPIN());
    // The eleven failures were handshakes and this one is a message with a wrong PIN; both kinds
    // add to the same count.
    auto twelfth = connect();
    twelfth->becomeReady();
    twelfth->deliver(pairLine(otherValidPIN, phoneA, "Test Phone"));  // wrong PIN in the message
    // Finishes the refusal and the cancellation before the state is read.
    settle(twelfth);
    EXPECT_FALSE(service->isPairingWindowOpen());
    EXPECT_FALSE(listenerOffersPIN());
    EXPECT_TRUE(service->nativePairingLimiter().blockedUntil);
    // A new window starts with a clean count.
    ASSERT_TRUE(service->openPairingWindow());
    // Opening a window replaces the limiter by a fresh one, which also lifts the block.
    EXPECT_EQ(service->nativePairingLimiter(), WebPairingAttemptLimiter{});
    EXPECT_FALSE(pair(connect()).empty());
}

TEST_F(ReceiverServicePairingTest, RightPINWhileBlockedIsRefused) {
    startWithPIN();
    ASSERT_TRUE(service->openPairingWindow());
    for (int i = 0; i < 11; ++i) {
        connect()->fail();
    }
    // Reopened windows reset the limiter, so block it from inside this window: the twelfth
    // failure ends with the limiter blocked and the window closed.
    connect()->fail();
    ASSERT_TRUE(service->nativePairingLimiter().blockedUntil);
    // The window is closed by now as well, so this shows the outcome for a phone; the next test
    // isolates the limiter's part in it.
    EXPECT_TRUE(pair(connect()).empty());
}

// Unreachable through the public operations, whose blocks close the window at once: the check
// still stands guard should another path ever leave a blocked limiter with an open window.
TEST_F(ReceiverServicePairingTest, BlockedLimiterRefusesTheRightPINInsideAnOpenWindow) {
    startWithPIN();
    ASSERT_TRUE(service->openPairingWindow());
    WebPairingAttemptLimiter blocked;
    // Set directly to a full block length from now, with no failures behind it, so that the window
    // stays open.
    blocked.blockedUntil = scheduler.now() + WebPairingAttemptLimiter::blockLength;
    ReceiverServiceTestPeer(*service).setNativePairingLimiter(blocked);
    ASSERT_TRUE(service->isPairingWindowOpen());

    EXPECT_TRUE(pair(connect()).empty());
    EXPECT_TRUE(service->trustedDeviceRecords().empty());
}

// A connection accepted while the window was closed is no pairing attempt, even when the window
// opens before its handshake fails.
TEST_F(ReceiverServicePairingTest, WindowStateIsTakenWhenTheConnectionIsAccepted) {
    startWithPIN();
    auto early = connect();
    ASSERT_TRUE(service->openPairingWindow());

    // The window is open at this moment, but the connection keeps the state from when it was
    // accepted, so the count stays at 0.
    early->fail();

    EXPECT_EQ(service->nativePairingLimiter().failedAttempts, 0);
}

TEST_F(ReceiverServicePairingTest, FailuresOutsideAnOpenWindowAreNotCounted) {
    startWithPIN();
    // With no window open, a failed handshake is no guess at the PIN and must not use up the
    // count.
    connect()->fail();
    EXPECT_EQ(service->nativePairingLimiter().failedAttempts, 0);
}

TEST_F(ReceiverServicePairingTest, RepairingAControllerReplacesItsTokenAndClosesOldSessions) {
    startWithPIN();
    const auto oldToken = pairNewDevice(phoneA);
    auto old = connect();
    resume(old, oldToken, phoneA);
    ASSERT_TRUE(service->openPairingWindow());
    auto fresh = connect();
    // The same controller id pairs again while its earlier session is live. The old token would
    // otherwise remain valid beside the new one, so its record is replaced and its session
    // cancelled.
    const auto newToken = pair(fresh, validPIN, phoneA);
    ASSERT_FALSE(newToken.empty());
    EXPECT_NE(newToken, oldToken);
    EXPECT_GE(old->cancelCount, 1);
    ASSERT_EQ(service->trustedDeviceRecords().size(), 1u);
    EXPECT_EQ(service->trustedDeviceRecords()[0].token, newToken);
    auto retry = connect();
    resume(retry, oldToken, phoneA);
    // Answered with a request to pair, as for a token with no record.
    EXPECT_EQ(retry->sentText(), "pair\n");
}

TEST_F(ReceiverServicePairingTest, WindowExpiresAfter120SecondsAndDropsThePINKey) {
    startWithPIN();
    ASSERT_TRUE(service->openPairingWindow());
    const auto rebuilds = transport.createdCount;
    // Just short of the end; the 0.1 s below completes the 120.
    scheduler.advance(119.9);
    EXPECT_TRUE(service->isPairingWindowOpen());
    scheduler.advance(0.1);
    // endsAt is checked because a lapsed window already reads as closed; an empty value shows that
    // the expiry really cleared it.
    EXPECT_FALSE(service->pairingWindow().endsAt);
    EXPECT_EQ(transport.createdCount, rebuilds + 1);
    EXPECT_FALSE(listenerOffersPIN());
}

// The expiry counts suspended time: after a resume the window is over by the wall clock, and the
// PIN key must go at once, not after the rest of the 120 s, while failures go uncounted.
TEST_F(ReceiverServicePairingTest, WindowFoundLapsedAfterASuspendClosesAtResume) {
    startWithPIN();
    ASSERT_TRUE(service->openPairingWindow());
    scheduler.advance(30);
    const auto rebuilds = transport.createdCount;
    // 90 s of the window were left, far less than the suspension.
    scheduler.suspend(3600);
    EXPECT_FALSE(service->pairingWindow().endsAt);
    EXPECT_EQ(transport.createdCount, rebuilds + 1);
    EXPECT_FALSE(listenerOffersPIN());
    // The timer set at opening must not remain to fire later on a window that is gone.
    EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
}

TEST_F(ReceiverServicePairingTest, ReopeningStartsAFullWindowAndTheFirstTaskDoesNothing) {
    startWithPIN();
    ASSERT_TRUE(service->openPairingWindow());
    scheduler.advance(60);
    ASSERT_TRUE(service->openPairingWindow());
    const auto rebuilds = transport.createdCount;
    // Brings the time to 120 s after the first opening, when its expiry task falls due. The second
    // window runs from 60 s to 180 s, so that task must leave it alone.
    scheduler.advance(60);
    EXPECT_TRUE(service->isPairingWindowOpen());
    EXPECT_EQ(transport.createdCount, rebuilds);
    scheduler.advance(60);
    EXPECT_FALSE(service->isPairingWindowOpen());
}

TEST_F(ReceiverServicePairingTest, ClosedByTheUserTheExpiryDoesNothing) {
    startWithPIN();
    ASSERT_TRUE(service->openPairingWindow());
    scheduler.advance(30);
    service->closePairingWindow(true);
    const auto rebuilds = transport.createdCount;
    // Passes the 120 s mark, where the expiry would have caused another rebuild.
    scheduler.advance(200);
    EXPECT_EQ(transport.createdCount, rebuilds);
    EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
}

TEST_F(ReceiverServicePairingTest, OpeningWithoutAPINChangesNothing) {
    makeService();
    service->start();
    EXPECT_FALSE(service->openPairingWindow());
    EXPECT_FALSE(service->pairingWindow().endsAt);
    // The start makes a listener even without a PIN, and the refused opening adds none.
    EXPECT_EQ(transport.createdCount, 1);
}

TEST_F(ReceiverServicePairingTest, SavingAPINDuringAWindowClosesItAndRebuildsOnce) {
    startWithPIN();
    ASSERT_TRUE(service->openPairingWindow());
    const auto rebuilds = transport.createdCount;
    ASSERT_TRUE(service->saveConnectionPIN(otherValidPIN));
    // Closing the window and changing the PIN both call for a new listener, but one rebuild serves
    // both.
    EXPECT_EQ(transport.createdCount, rebuilds + 1);
    EXPECT_FALSE(service->isPairingWindowOpen());
    EXPECT_EQ(service->connectionPIN(), otherValidPIN);
    EXPECT_EQ(service->nativePairingLimiter(), WebPairingAttemptLimiter{});
    ASSERT_TRUE(service->openPairingWindow());
    // The earlier PIN no longer pairs, although the window is open.
    EXPECT_TRUE(pair(connect(), validPIN).empty());
    ASSERT_TRUE(service->openPairingWindow());
    EXPECT_FALSE(pair(connect(), otherValidPIN).empty());
}

TEST_F(ReceiverServicePairingTest, RefusedPINSaveLeavesEverythingAsItWas) {
    startWithPIN();
    ASSERT_TRUE(service->openPairingWindow());
    const auto rebuilds = transport.createdCount;
    // Refused by the rules for PINs; the next save breaks no rule and fails at the store instead.
    EXPECT_FALSE(service->saveConnectionPIN("12345678"));
    secrets.failAll(InMemorySecretItemAccess::Operation::write);
    EXPECT_FALSE(service->saveConnectionPIN(otherValidPIN));
    EXPECT_EQ(service->connectionPIN(), validPIN);
    EXPECT_TRUE(service->isPairingWindowOpen());
    EXPECT_EQ(transport.createdCount, rebuilds);
}

struct PairingStoreFailures : ReceiverServiceObserver {
    void receiverServiceDidChange(Property) override {}
    void receiverServicePairingCouldNotStoreDevice(const std::string& problem) override {
        problems.push_back(problem);
    }
    void receiverServiceSessionDidEnd(SessionEndReason reason, bool, const std::string&) override {
        endReasons.push_back(reason);
    }
    std::vector<std::string> problems;
    std::vector<SessionEndReason> endReasons;
};

// The right PIN with a store that cannot take the device is the receiver's failure, not the
// controller's: it is said, and never counted towards closing the window.
TEST_F(ReceiverServicePairingTest, StoreFailureRefusesThePairingSaysWhyAndIsNotCounted) {
    startWithPIN();
    PairingStoreFailures failures;
    service->addObserver(failures);
    ASSERT_TRUE(service->openPairingWindow());
    secrets.failAll(InMemorySecretItemAccess::Operation::write);
    for (int i = 0; i < 13; ++i) {
        auto connection = connect();
        EXPECT_TRUE(pair(connection).empty());
        settle(connection);
        scheduler.advance(1);
    }
    EXPECT_TRUE(service->isPairingWindowOpen());
    EXPECT_EQ(service->nativePairingLimiter().failedAttempts, 0);
    EXPECT_TRUE(service->trustedDeviceRecords().empty());
    ASSERT_EQ(failures.problems.size(), 13u);
    EXPECT_EQ(failures.problems[0], "the secret store refused the write");
    EXPECT_EQ(service->status(),
              ReceiverStatus::failed("Pairing failed: the device could not be stored (the "
                                     "secret store refused the write)."));
    // Not told as a wrong PIN.
    EXPECT_EQ(std::count(failures.endReasons.begin(), failures.endReasons.end(),
                         SessionEndReason::pairingRefused),
              0);

    // A wrong PIN still counts.
    auto wrong = connect();
    wrong->becomeReady();
    wrong->deliver(pairLine(otherValidPIN, phoneA, "Test Phone"));
    settle(wrong);
    EXPECT_EQ(service->nativePairingLimiter().failedAttempts, 1);

    secrets.failAll(InMemorySecretItemAccess::Operation::write, false);
    EXPECT_FALSE(pair(connect()).empty());
    EXPECT_EQ(service->trustedDeviceRecords().size(), 1u);
    EXPECT_EQ(service->status().kind, ReceiverStatus::Kind::connected);
    service->removeObserver(failures);
}

// A keyring that goes away right after confirming the device: the controller still gets its
// token and stays connected, and the device is shown, though nothing can be read back.
TEST_F(ReceiverServicePairingTest, AStoreUnreadableRightAfterTheWriteStillHandsOverTheToken) {
    startWithPIN();
    ASSERT_TRUE(service->openPairingWindow());
    secrets.failReadsAfterNextWrite();
    auto connection = connect();
    const auto token = pair(connection);
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(connection->cancelCount, 0) << "closed before the token could reach it";
    EXPECT_EQ(service->status().kind, ReceiverStatus::Kind::connected);
    ASSERT_EQ(service->trustedDeviceRecords().size(), 1u);
    EXPECT_EQ(service->trustedDeviceRecords()[0].token, token);
}

TEST_F(ReceiverServicePairingTest, RandomSourceFailureRefusesThePairing) {
    ASSERT_TRUE(ConnectionPINStore::standard(secrets).save(validPIN));
    // Built by hand because makeService passes no byte source. This one reports failure, so no
    // token can be made, and the pairing must be refused without leaving a record.
    service = ReceiverService::create(
        {scheduler, secrets, transport, advertiser, pointer, permission, preferences, "Desk",
         [](std::span<std::uint8_t>) { return false; }},
        ReceiverServiceConfiguration::standard());
    service->start();
    ASSERT_TRUE(service->openPairingWindow());
    EXPECT_TRUE(pair(connect()).empty());
    EXPECT_TRUE(service->trustedDeviceRecords().empty());
}

}  // namespace
}  // namespace nimbletrace::testing
