// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "ReceiverServiceFixture.hpp"

namespace nimbletrace::testing {
namespace {

// Checks that forgetting devices revokes their tokens and drops their sessions, and that a failing
// store leaves the records in place. SetUp pairs two phones, each in its own window, and keeps
// both tokens. The tests resume with a token, find its record through idOf, and compare
// transport.createdCount before and after to see whether the listener was rebuilt.
class ReceiverServiceForgettingTest : public ReceiverServiceFixture {
  protected:
    void SetUp() override {
        startWithPIN();
        tokenA = pairNewDevice(phoneA);
        tokenB = pairNewDevice(phoneB);
        ASSERT_EQ(service->trustedDeviceRecords().size(), 2u);
    }

    Uuid idOf(const std::string& token) {
        for (const auto& record : service->trustedDeviceRecords()) {
            if (record.token == token) {
                return record.id;
            }
        }
        // A non-fatal failure, so the test goes on with an empty id. Call this before the device
        // is forgotten, while its record still exists.
        ADD_FAILURE() << "no record for the token";
        return {};
    }

    std::string tokenA;
    std::string tokenB;
};

TEST_F(ReceiverServiceForgettingTest, ForgettingTheConnectedDeviceDropsItAtOnce) {
    auto a = connect();
    resume(a, tokenA, phoneA);
    // Read after the pairings, whose own rebuilds would otherwise be counted.
    const auto rebuilds = transport.createdCount;
    service->forgetDevice(idOf(tokenA));
    EXPECT_GE(a->cancelCount, 1);
    EXPECT_EQ(service->status(), ReceiverStatus::waiting());
    EXPECT_EQ(service->trustedDeviceRecords().size(), 1u);
    EXPECT_EQ(transport.createdCount, rebuilds + 1);
    auto retry = connect();
    resume(retry, tokenA, phoneA);
    EXPECT_EQ(retry->sentText(), "pair\n");
}

TEST_F(ReceiverServiceForgettingTest, ForgettingAnotherDeviceKeepsTheConnectedOne) {
    auto a = connect();
    resume(a, tokenA, phoneA);
    service->forgetDevice(idOf(tokenB));
    EXPECT_EQ(a->cancelCount, 0);
    EXPECT_EQ(service->status().kind, ReceiverStatus::Kind::connected);
}

TEST_F(ReceiverServiceForgettingTest, RevokedTokenKeepsItsKeyDuringRecovery) {
    const auto keys = listenerKeyCount();
    service->forgetDevice(idOf(tokenB));
    // Dropping the key would lower the count by one, and a controller with the old token would
    // fail in the handshake instead of being told to pair again.
    EXPECT_EQ(listenerKeyCount(), keys) << "the revoked token still completes a handshake";
}

TEST_F(ReceiverServiceForgettingTest, UnknownIdOrStoreFailureChangesNothing) {
    const auto rebuilds = transport.createdCount;
    service->forgetDevice(*Uuid::parse("00000000-0000-0000-0000-000000000001"));
    // Forgetting one device needs a write, while forgetting all needs a remove, so the two failure
    // tests block different operations.
    secrets.failAll(InMemorySecretItemAccess::Operation::write);
    service->forgetDevice(idOf(tokenA));
    EXPECT_EQ(service->trustedDeviceRecords().size(), 2u);
    EXPECT_EQ(transport.createdCount, rebuilds);
}

TEST_F(ReceiverServiceForgettingTest, ForgetAllDropsEverySessionAndStartsAFreshListener) {
    auto a = connect();
    resume(a, tokenA, phoneA);
    // Never becomes ready or sends a token, so it shows that sessions without a device are dropped
    // too.
    auto pending = connect();
    ASSERT_TRUE(service->openPairingWindow());
    service->forgetAllDevices();
    EXPECT_GE(a->cancelCount, 1);
    EXPECT_GE(pending->cancelCount, 1);
    EXPECT_EQ(service->sessionCount(), 0u);
    EXPECT_FALSE(service->isPairingWindowOpen());
    EXPECT_TRUE(service->trustedDeviceRecords().empty());
    // Nothing has reported the new listener ready, yet the status is already waiting.
    EXPECT_EQ(service->status(), ReceiverStatus::waiting());
    EXPECT_TRUE(service->hasListener());
    EXPECT_EQ(service->connectionPIN(), validPIN);
    EXPECT_TRUE(service->openPairingWindow());
}

TEST_F(ReceiverServiceForgettingTest, ForgetAllFailureStopsTheListenerUntilTheNextRebuild) {
    secrets.failAll(InMemorySecretItemAccess::Operation::remove);
    service->forgetAllDevices();
    EXPECT_EQ(service->status(),
              ReceiverStatus::failed("Nimbletrace could not securely forget every device. The "
                                     "receiver is stopped; restart it and try again."));
    EXPECT_FALSE(service->hasListener());
    EXPECT_EQ(service->trustedDeviceRecords().size(), 2u);
    // Removal still fails here, so starting again does not depend on the records being gone.
    service->start();
    EXPECT_TRUE(service->hasListener());
}

}  // namespace
}  // namespace nimbletrace::testing
