// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "ReceiverServiceFixture.hpp"
#include "core/common/Uuid.hpp"

namespace nimbletrace::testing {
namespace {

// Checks what a service takes from its stores when it is built and what it writes back: the
// receiver's identity, the connection PIN and the scrolling preference. A test plants a value or a
// write failure in the fixture's in-memory stores, calls makeService() and compares the service
// with the store. Planting must come before makeService() where the loaded value is under test.
// Destroying the service and making another over the same stores stands in for a restart.
class ReceiverServiceConstructionTest : public ReceiverServiceFixture {
  protected:
    const std::string identityService = "io.nimbletrace.receiver.receiver.identity";
    const std::string identityAccount = "receiver-id";
};

TEST_F(ReceiverServiceConstructionTest, FirstLaunchMakesAndKeepsALowercaseIdentity) {
    makeService();
    // A copy, since it is still needed after the service it came from has been destroyed.
    const auto id = service->receiverID();
    ASSERT_TRUE(Uuid::parse(id));
    EXPECT_EQ(id, Uuid::parse(id)->lowercaseText());
    EXPECT_EQ(secrets.text(identityService, identityAccount), id);
    service.reset();
    makeService();
    EXPECT_EQ(service->receiverID(), id);
}

TEST_F(ReceiverServiceConstructionTest, UppercaseIdentityIsUsedInLowercaseWithoutRewriting) {
    secrets.putText(identityService, identityAccount, "0B6A2F44-1C7E-4E59-8D3A-5F2E7C9B1A04");
    makeService();
    EXPECT_EQ(service->receiverID(), "0b6a2f44-1c7e-4e59-8d3a-5f2e7c9b1a04");
    EXPECT_EQ(secrets.callCount(InMemorySecretItemAccess::Operation::write, identityService,
                                identityAccount),
              0u);
}

TEST_F(ReceiverServiceConstructionTest, IdentityThatIsNotAUuidIsReplaced) {
    secrets.putText(identityService, identityAccount, "not a uuid");
    makeService();
    EXPECT_TRUE(Uuid::parse(service->receiverID()));
    // The replacement is saved too, so the next start finds a valid identity.
    EXPECT_EQ(secrets.text(identityService, identityAccount), service->receiverID());
}

TEST_F(ReceiverServiceConstructionTest, FailedIdentitySaveStillGivesAnIdentity) {
    // The new identity cannot be stored, so it exists only in the running service, which still has
    // to work with it.
    secrets.failAll(InMemorySecretItemAccess::Operation::write);
    makeService();
    EXPECT_TRUE(Uuid::parse(service->receiverID()));
}

TEST_F(ReceiverServiceConstructionTest, StoredPINThatBreaksTheRulesLoadsAsNone) {
    secrets.putText("io.nimbletrace.receiver.receiver.connection-pin", "native-pairing-pin",
                    "11111111");
    makeService();
    EXPECT_FALSE(service->connectionPIN());
    // A rejected PIN counts as none, and without a PIN no pairing window opens.
    EXPECT_FALSE(service->openPairingWindow());
}

TEST_F(ReceiverServiceConstructionTest, StartsStoppedAndTouchesNoNetwork) {
    makeService();
    EXPECT_EQ(service->status(), ReceiverStatus::stopped());
    EXPECT_EQ(transport.createdCount, 0);
    EXPECT_FALSE(service->hasStarted());
}

TEST_F(ReceiverServiceConstructionTest, ScrollingPreferenceDefaultsOffAndIsAlwaysWritten) {
    makeService();
    EXPECT_FALSE(service->invertIncomingScrolling());
    // Sets the value it already has: the write must still happen, so the store holds an explicit
    // choice and not just the default.
    service->setInvertIncomingScrolling(false);
    EXPECT_EQ(preferences.writeCount, 1);
    EXPECT_EQ(preferences.values.at("receiver.invert-incoming-scrolling"), false);
    service->setInvertIncomingScrolling(true);
    service.reset();
    makeService();
    EXPECT_TRUE(service->invertIncomingScrolling());
}

TEST_F(ReceiverServiceConstructionTest, ScrollingSettingThatCannotBeStoredIsNotChanged) {
    makeService();
    preferences.failsWrites = true;
    // The running value follows only a successful write, so the service and the store cannot
    // disagree.
    EXPECT_FALSE(service->setInvertIncomingScrolling(true));
    EXPECT_FALSE(service->invertIncomingScrolling()) << "on until the next start, then off";
    preferences.failsWrites = false;
    EXPECT_TRUE(service->setInvertIncomingScrolling(true));
    EXPECT_TRUE(service->invertIncomingScrolling());
}

}  // namespace
}  // namespace nimbletrace::testing
