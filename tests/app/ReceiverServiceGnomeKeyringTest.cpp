// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// The receiver service on the real Secret Service backend, in a collection of its own in the
// private gnome-keyring (fake network, pointer and clock): a locked collection while pairing,
// forgetting or starting loses nothing, replaces no identity, and the receiver recovers once
// the collection is unlocked.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "adapters/secret_service/LibsecretItemAccess.hpp"
#include "core/service/ReceiverService.hpp"
#include "core/trust/ConnectionPINStore.hpp"
#include "core/trust/ReceiverIdentityStore.hpp"
#include "support/FakePorts.hpp"
#include "support/FakeTransport.hpp"
#include "support/FakeTransportConnection.hpp"
#include "support/ManualScheduler.hpp"
#include "support/PrivateKeyring.hpp"
#include "support/RecordingPointerSink.hpp"

namespace nimbletrace::testing {
namespace {

// Drives a receiver service whose secrets live in a scratch keyring collection, and locks that
// collection at awkward moments. A parameterised test pairs two devices, locks, runs one
// operation, unlocks and starts the service again; a further test locks before a new service
// starts. Both end in the same check: the identity is unchanged, two records are listed and both
// tokens still resume. That check opens connections, so it needs a listener that has been reported
// ready.
const std::string pin = "48201937";
const std::string phoneA = "6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d";
const std::string phoneB = "0b6a2f44-1c7e-4e59-8d3a-5f2e7c9b1a04";
const std::string phoneC = "2d0c4b8e-7a51-4f7e-9b0a-1c2d3e4f5a6b";

// Builds the line by joining strings without escaping, so the device ID must hold no quote or
// backslash. The final newline ends the message, and the code sent is the PIN that SetUp stores.
std::string pairLine(const std::string& deviceID) {
    return R"({"kind":"pair","dx":0,"dy":0,"button":0,"code":")" + pin + R"(","deviceID":")" +
           deviceID + "\"}\n";
}

std::string resumeLine(const std::string& token) {
    return R"({"kind":"resume","dx":0,"dy":0,"button":0,"token":")" + token + "\"}\n";
}

class ReceiverServiceGnomeKeyringTest : public ::testing::Test {
  public:  // the operations of the table below reach in
    void SetUp() override {
        // An unusable private keyring fails the test instead of skipping it. A fatal failure here
        // keeps the test body from running, while TearDown still runs and resets an empty pointer
        // harmlessly.
        if (const auto problem = privateKeyringProblem()) {
            GTEST_FAIL() << *problem;
        }
        ASSERT_FALSE(collection.path().empty()) << collection.failure();
        ASSERT_TRUE(ConnectionPINStore::standard(items).save(pin));
    }

    void TearDown() override { service.reset(); }

    /// A fresh service on the same collection, as after a restart of the receiver.
    void startService() {
        service = ReceiverService::create({scheduler, items, transport, advertiser, pointer,
                                           permission, preferences, "Test Desktop", nullptr},
                                          ReceiverServiceConfiguration::standard());
        service->start();
        // Starting on a locked collection creates no listener, so there may be none to report as
        // ready.
        if (transport.current() != nullptr) {
            transport.current()->report(TransportListener::State::ready);
        }
    }

    std::shared_ptr<FakeTransportConnection> connect() {
        auto connection = std::make_shared<FakeTransportConnection>();
        transport.current()->handOver(connection);
        connection->becomeReady();
        return connection;
    }

    /// The token issued, or empty when the pairing was refused.
    std::string pairDevice(const std::string& deviceID) {
        // The pairing case opens the window before the lock, and that open window is used as it
        // stands. In other cases it is opened here.
        if (!service->isPairingWindowOpen()) {
            EXPECT_TRUE(service->openPairingWindow());
        }
        auto connection = connect();
        connection->deliver(pairLine(deviceID));
        const auto reply = connection->sentText();
        // A refusal is an ordinary result here and not a test failure, because the pairing case
        // expects it.
        if (!reply.starts_with("paired:")) {
            return {};
        }
        // Drops the seven-character prefix and the final newline: a reply of 11 characters in all
        // leaves a token of 3.
        return reply.substr(std::string("paired:").size(), reply.size() - 8);
    }

    // Uses a new connection for each token, so one answer cannot be mistaken for another; anything
    // but the exact line "ok" counts as a refusal.
    bool resumes(const std::string& token) {
        auto connection = connect();
        connection->deliver(resumeLine(token));
        return connection->sentText() == "ok\n";
    }

    /// Two paired devices and the identity, all in the keyring.
    void pairTwoDevices() {
        startService();
        tokenA = pairDevice(phoneA);
        tokenB = pairDevice(phoneB);
        ASSERT_FALSE(tokenA.empty());
        ASSERT_FALSE(tokenB.empty());
        // Remembered from before the lock, so that an identity created anew later shows up as a
        // difference.
        receiverID = service->receiverID();
    }

    void expectBothDevicesAndTheIdentityKept() {
        // Reads the identity from the keyring itself, while the next line asks the running
        // service; a replacement in either place is caught.
        EXPECT_EQ(ReceiverIdentityStore::standard(items).load().value(), receiverID);
        EXPECT_EQ(service->receiverID(), receiverID);
        EXPECT_EQ(service->trustedDeviceRecords().size(), 2u);
        EXPECT_TRUE(resumes(tokenA));
        EXPECT_TRUE(resumes(tokenB));
    }

    // Must come before items, which takes its path from this collection when it is constructed.
    ScratchKeyringCollection collection;
    LibsecretItemAccess items{collection.path()};
    ManualScheduler scheduler;
    FakeTransport transport;
    FakeServiceAdvertiser advertiser;
    RecordingPointerSink pointer;
    FakePointerPermission permission;
    FakePreferences preferences;
    std::shared_ptr<ReceiverService> service;
    std::string tokenA;
    std::string tokenB;
    std::string receiverID;
};

// One row of the table: the name becomes part of the test's name, and the operation runs while the
// collection is locked. The operation receives the fixture, which is why the fixture's members are
// public.
struct LockedOperationCase {
    const char* name;
    bool pairingWindowOpenWhenLocked;
    std::function<void(ReceiverServiceGnomeKeyringTest&)> operation;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const LockedOperationCase& c, std::ostream* out) {
    *out << c.name;
}

// Adds the parameter in a class of its own, so that the base fixture can still serve plain TEST_F
// tests.
class ReceiverServiceLockedKeyringTest : public ReceiverServiceGnomeKeyringTest,
                                         public ::testing::WithParamInterface<LockedOperationCase> {
};

TEST_P(ReceiverServiceLockedKeyringTest, LosesNothingAndRecoversOnceUnlocked) {
    pairTwoDevices();
    // Opened before the lock, so that the pairing case tests the refusal of a device and not the
    // opening of the window.
    if (GetParam().pairingWindowOpenWhenLocked) {
        ASSERT_TRUE(service->openPairingWindow());
    }
    ASSERT_TRUE(collection.lock()) << collection.failure();

    GetParam().operation(*this);

    ASSERT_TRUE(collection.unlock()) << collection.failure();
    // The same service is started again, with no new one created, so recovery must work without a
    // restart. In the forgetAll case its listener is still there at this point.
    service->start();
    // FAIL returns from the test, so the listener is not used below when there is none.
    if (!service->hasListener()) {
        FAIL() << "no listener after unlocking";
    }
    transport.current()->report(TransportListener::State::ready);
    expectBothDevicesAndTheIdentityKept();
    // After a restart of the receiver too.
    startService();
    expectBothDevicesAndTheIdentityKept();
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ReceiverServiceLockedKeyringTest,
    ::testing::Values(LockedOperationCase{"pairing", true,
                                          [](auto& test) {
                                              EXPECT_EQ(test.pairDevice(phoneC), "")
                                                  << "paired while locked";
                                              // The refused attempt must not use up the window, so
                                              // the person can try again.
                                              EXPECT_TRUE(test.service->isPairingWindowOpen());
                                          }},
                      LockedOperationCase{"forgetOne", false,
                                          [](auto& test) {
                                              // The ID is read with the collection already locked,
                                              // so the service must still list its records then;
                                              // front needs a list that is not empty.
                                              const auto id =
                                                  test.service->trustedDeviceRecords().front().id;
                                              test.service->forgetDevice(id);
                                              // The record must stay listed, since it could not be
                                              // removed from the keyring.
                                              EXPECT_EQ(test.service->trustedDeviceRecords().size(),
                                                        2u);
                                          }},
                      LockedOperationCase{"forgetAll", false,
                                          [](auto& test) {
                                              // Refused: the listener stays, with its keys.
                                              test.service->forgetAllDevices();
                                              // A refusal before anything was deleted must not be
                                              // reported as a forgetting that failed.
                                              EXPECT_NE(test.service->status().message,
                                                        ReceiverService::forgetAllFailureMessage);
                                              EXPECT_FALSE(test.service->secretsReadable());
                                              EXPECT_TRUE(test.service->hasListener());
                                          }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ReceiverServiceGnomeKeyringTest, StartWithALockedCollectionWaitsForItsUnlock) {
    pairTwoDevices();
    ASSERT_TRUE(collection.lock()) << collection.failure();
    // Taken after pairing, so that the first service's listener is already counted and any
    // increase comes from the locked start.
    const auto createdBefore = transport.createdCount;

    startService();

    EXPECT_EQ(service->status(),
              ReceiverStatus::failed("Nimbletrace Receiver could not read its keyring. Unlock it; "
                                     "the receiver tries again by itself."));
    EXPECT_EQ(transport.createdCount, createdBefore) << "listening without its keys";
    // With the keyring unreadable the identity stays empty; a newly made one would no longer match
    // what the paired devices know.
    EXPECT_EQ(service->receiverID(), "");

    ASSERT_TRUE(collection.unlock()) << collection.failure();
    // Called by hand in place of the automatic retry that the status message promises.
    service->start();
    ASSERT_TRUE(service->hasListener());
    transport.current()->report(TransportListener::State::ready);
    EXPECT_EQ(service->status(), ReceiverStatus::waiting());
    expectBothDevicesAndTheIdentityKept();
}

}  // namespace
}  // namespace nimbletrace::testing
