// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// A secret store that cannot be read (a locked keyring) while the receiver starts or works:
// nothing it hides is replaced or lost, the receiver says so, and it recovers once readable.
#include <algorithm>
#include <functional>
#include <vector>

#include "ReceiverServiceFixture.hpp"
#include "core/trust/ReceiverIdentityStore.hpp"

namespace nimbletrace::testing {
namespace {

using Operation = InMemorySecretItemAccess::Operation;

const ReceiverStatus secretsUnreadable = ReceiverStatus::failed(
    "Nimbletrace Receiver could not read its keyring. Unlock it; the receiver tries again by "
    "itself.");

/// Whether the service ever published `waiting` while no listener existed.
class StatusWhileNotListening : public ReceiverServiceObserver {
  public:
    explicit StatusWhileNotListening(ReceiverService& service) : service_(service) {
        service_.addObserver(*this);
    }
    ~StatusWhileNotListening() override { service_.removeObserver(*this); }
    void receiverServiceDidChange(Property property) override {
        if (property == Property::status &&
            service_.status().kind == ReceiverStatus::Kind::waiting && !service_.hasListener()) {
            saidWaitingWhileNotListening = true;
        }
    }
    bool saidWaitingWhileNotListening = false;

  private:
    ReceiverService& service_;
};

class ReceiverServiceUnreadableSecretsTest : public ReceiverServiceFixture {
  protected:
    void SetUp() override {
        startWithPIN();
        tokenA = pairNewDevice(phoneA);
        tokenB = pairNewDevice(phoneB);
        ASSERT_EQ(service->trustedDeviceRecords().size(), 2u);
        receiverID = service->receiverID();
        storedRecords = secrets.contents(names.service, names.recordsAccount);
    }

    void lock() {
        // Only reads fail. Writes would still succeed, so a service that replaced what it could
        // not read would show up in the change count.
        secrets.failAll(Operation::read);
        changesBefore = secrets.changeCount();
    }
    std::size_t changesSinceLocked() const { return secrets.changeCount() - changesBefore; }
    void unlock() { secrets.failAll(Operation::read, false); }

    /// Both devices still resume on the current listener, and the receiver is the same one.
    void expectEverythingKept() {
        EXPECT_EQ(secrets.contents(names.service, names.recordsAccount), storedRecords);
        // Loads the identity through a new store object, so this checks what is saved and not just
        // what the service remembers. Call this helper only after unlock, and with a listener
        // running.
        EXPECT_EQ(ReceiverIdentityStore::standard(secrets).load().value(), receiverID);
        EXPECT_EQ(service->receiverID(), receiverID);
        ASSERT_TRUE(service->hasListener());
        // The listener has one key for each device and one more while it offers the PIN: 3 keys
        // with the PIN or 2 without it both leave 2.
        EXPECT_EQ(listenerKeyCount() - (listenerOffersPIN() ? 1 : 0), 2u);
        for (const auto& [token, deviceID] : {std::pair{tokenA, phoneA}, {tokenB, phoneB}}) {
            auto connection = connect();
            resume(connection, token, deviceID);
            EXPECT_EQ(connection->sentText(), "ok\n");
        }
    }

    const TrustedDeviceStoreNames names = TrustedDeviceStoreNames::standard();
    std::string tokenA;
    std::string tokenB;
    std::string receiverID;
    std::optional<Bytes> storedRecords;
    std::size_t changesBefore = 0;
    std::shared_ptr<FakeTransportConnection> pairing;
};

TEST_F(ReceiverServiceUnreadableSecretsTest, PairingIsRefusedAndTheWindowStaysOpen) {
    ASSERT_TRUE(service->openPairingWindow());
    auto connection = connect();
    // Locked only once the window is open and the connection made, so the pairing itself is the
    // step that meets the unreadable store.
    lock();

    EXPECT_TRUE(pair(connection, validPIN, "2d0c4b8e-7a51-4f7e-9b0a-1c2d3e4f5a6b").empty());

    EXPECT_TRUE(service->isPairingWindowOpen());
    EXPECT_EQ(changesSinceLocked(), 0u);
    unlock();
    expectEverythingKept();
}

TEST_F(ReceiverServiceUnreadableSecretsTest, ForgettingOneDeviceChangesNothing) {
    lock();
    // The list of records is still available while the store is locked, so the id can be taken
    // from it.
    service->forgetDevice(service->trustedDeviceRecords().front().id);

    EXPECT_EQ(service->trustedDeviceRecords().size(), 2u);
    EXPECT_EQ(changesSinceLocked(), 0u);
    unlock();
    expectEverythingKept();
}

TEST_F(ReceiverServiceUnreadableSecretsTest, ForgettingAllIsRefusedAndChangesNothing) {
    auto connected = connect();
    resume(connected, tokenA, phoneA);
    const auto status = service->status();
    const auto listeners = transport.createdCount;
    lock();

    service->forgetAllDevices();

    EXPECT_FALSE(service->secretsReadable());
    EXPECT_EQ(service->status(), status) << "the refusal stopped the receiver";
    EXPECT_EQ(service->trustedDeviceRecords().size(), 2u);
    EXPECT_EQ(connected->cancelCount, 0) << "a trusted controller was dropped";
    EXPECT_EQ(transport.createdCount, listeners) << "the listener was replaced";
    EXPECT_EQ(changesSinceLocked(), 0u);
    unlock();
    expectEverythingKept();
}

// A keyring locked while the receiver runs never takes the listener away: every change that
// needs it is refused, a rebuild it cannot read for keeps the keys read before, trusted
// devices go on resuming, the controller that is connected stays shown, nothing is written,
// and the unlock is noticed without a new listener.
TEST_F(ReceiverServiceUnreadableSecretsTest, ALockedKeyringNeverTakesTheListenerAway) {
    struct Trigger {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> act;
        bool outlastsTheController = false;  // its silent controller's watchdog ends it first
    };
    const auto lockNow = [this] { lock(); };
    const auto openThenLock = [this] {
        ASSERT_TRUE(service->openPairingWindow());
        lock();
    };
    const std::vector<Trigger> triggers{
        {"opening the pairing window", lockNow,
         [this] {
             EXPECT_FALSE(service->openPairingWindow());
             EXPECT_FALSE(service->isPairingWindowOpen());
         }},
        {"saving the PIN", lockNow,
         [this] { EXPECT_FALSE(service->saveConnectionPIN(otherValidPIN)); }},
        {"forgetting a device", lockNow,
         [this] { service->forgetDevice(service->trustedDeviceRecords().back().id); }},
        {"closing the pairing window", openThenLock, [this] { service->closePairingWindow(true); }},
        {"the pairing window expiring", openThenLock,
         [this] { scheduler.advance(ReceiverService::pairingWindowDuration); }, true},
    };
    for (const auto& trigger : triggers) {
        SCOPED_TRACE(trigger.name);
        TearDown();
        secrets = InMemorySecretItemAccess{};
        SetUp();
        auto connected = connect();
        resume(connected, tokenA, phoneA);
        const auto status = service->status();
        ASSERT_EQ(status.kind, ReceiverStatus::Kind::connected);
        StatusWhileNotListening watch(*service);

        trigger.arrange();
        trigger.act();

        EXPECT_FALSE(service->secretsReadable());
        ASSERT_TRUE(service->hasListener());
        EXPECT_FALSE(service->isListenerRetryPending());
        EXPECT_FALSE(listenerOffersPIN()) << "the PIN's key outlived the window";
        EXPECT_EQ(listenerKeyCount(), 2u) << "the listener lost the keys it held";
        if (service->listeningPort() != 0) {
            listener().report(TransportListener::State::ready);
        }
        if (!trigger.outlastsTheController) {
            EXPECT_EQ(connected->cancelCount, 0) << "the connected controller was dropped";
            EXPECT_EQ(service->status(), status);
        }
        EXPECT_EQ(service->trustedDeviceRecords().size(), 2u);
        EXPECT_EQ(changesSinceLocked(), 0u) << "written while locked";
        EXPECT_FALSE(watch.saidWaitingWhileNotListening);
        auto other = connect();
        resume(other, tokenB, phoneB);
        EXPECT_EQ(other->sentText(), "ok\n") << "a trusted device could not resume while locked";
        EXPECT_EQ(changesSinceLocked(), 0u) << "the resume wrote while locked";

        const auto listeners = transport.createdCount;
        unlock();
        service->secretStoreMayBeReadable();
        EXPECT_TRUE(service->secretsReadable());
        EXPECT_EQ(transport.createdCount, listeners) << "an unlock replaced a working listener";
        expectEverythingKept();
    }
}

class ReceiverServiceLockedAtStartTest : public ReceiverServiceFixture {};

TEST_F(ReceiverServiceLockedAtStartTest, NeitherListensNorMakesAnIdentityUntilReadable) {
    const auto identity = ReceiverIdentityStore::standard(secrets);
    ASSERT_TRUE(identity.save("0b6a2f44-1c7e-4e59-8d3a-5f2e7c9b1a04"));
    // Together with the identity above this makes two changes to the store, the number both later
    // checks expect.
    ASSERT_TRUE(ConnectionPINStore::standard(secrets).save(validPIN));
    secrets.failAll(Operation::read);

    makeService();
    service->start();
    // A second start against the locked store must fail just like the first, without creating a
    // listener or an identity.
    service->start();

    EXPECT_EQ(service->status(), secretsUnreadable);
    EXPECT_EQ(transport.createdCount, 0);
    EXPECT_FALSE(advertiser.current);
    // The id stays empty instead of being made up, because a new one would replace the identity
    // that is merely hidden.
    EXPECT_EQ(service->receiverID(), "");
    EXPECT_FALSE(service->openPairingWindow());
    EXPECT_EQ(secrets.changeCount(), 2u) << "only the arranged saves";

    secrets.failAll(Operation::read, false);
    service->start();
    listener().report(TransportListener::State::ready);

    EXPECT_EQ(service->status(), ReceiverStatus::waiting());
    EXPECT_EQ(service->receiverID(), "0b6a2f44-1c7e-4e59-8d3a-5f2e7c9b1a04");
    ASSERT_TRUE(advertiser.current);
    EXPECT_EQ(advertiser.current->txt,
              (std::vector<std::pair<std::string, std::string>>{{"id", service->receiverID()}}));
    EXPECT_EQ(service->connectionPIN(), validPIN);
    // Still two: the start that succeeded used the saved identity and PIN and wrote nothing.
    EXPECT_EQ(secrets.changeCount(), 2u);
}

// The keyring's unlock is news only to a receiver that could not read it; nothing is written
// before, and the same identity and PIN come back after.
TEST_F(ReceiverServiceLockedAtStartTest, AnUnlockStartsTheListenerAndAPINIsNotReplacedUnseen) {
    ASSERT_TRUE(
        ReceiverIdentityStore::standard(secrets).save("0b6a2f44-1c7e-4e59-8d3a-5f2e7c9b1a04"));
    ASSERT_TRUE(ConnectionPINStore::standard(secrets).save(validPIN));
    secrets.failAll(Operation::read);
    makeService();
    service->secretStoreMayBeReadable();
    EXPECT_EQ(transport.createdCount, 0) << "an unlock before start() starts nothing";
    service->start();
    EXPECT_FALSE(service->secretsReadable());

    EXPECT_FALSE(service->saveConnectionPIN("59173820"));
    service->secretStoreMayBeReadable();  // still locked
    EXPECT_EQ(transport.createdCount, 0);
    EXPECT_EQ(secrets.changeCount(), 2u) << "written while the store could not be read";

    secrets.failAll(Operation::read, false);
    service->secretStoreMayBeReadable();
    ASSERT_TRUE(service->hasListener());
    listener().report(TransportListener::State::ready);
    EXPECT_TRUE(service->secretsReadable());
    EXPECT_EQ(service->status(), ReceiverStatus::waiting());
    EXPECT_EQ(service->receiverID(), "0b6a2f44-1c7e-4e59-8d3a-5f2e7c9b1a04");
    EXPECT_EQ(service->connectionPIN(), validPIN);

    const auto listeners = transport.createdCount;
    service->secretStoreMayBeReadable();  // a later unlock of a readable store: nothing to do
    EXPECT_EQ(transport.createdCount, listeners);
}

}  // namespace
}  // namespace nimbletrace::testing
