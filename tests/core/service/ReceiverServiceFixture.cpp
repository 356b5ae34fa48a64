// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "ReceiverServiceFixture.hpp"

#include "core/protocol/NativeTLSConfiguration.hpp"
#include "core/trust/ConnectionPINStore.hpp"

namespace nimbletrace::testing {

// Runs a ReceiverService on fake ports and plays the controller's side of the exchange. A test
// normally calls startWithPIN, which stores the PIN, builds and starts the service and reports its
// listener ready. It then hands in connections with connect and sends their first line with pair
// or resume. Helpers that need the listener look it up at each call, so they follow the service
// when it replaces one.
void ReceiverServiceFixture::SetUp() {}

void ReceiverServiceFixture::TearDown() {
    service.reset();
}

void ReceiverServiceFixture::makeService() {
    service = ReceiverService::create({scheduler, secrets, transport, advertiser, pointer,
                                       permission, preferences, "Test Desktop", nullptr},
                                      ReceiverServiceConfiguration::standard());
}

void ReceiverServiceFixture::startWithPIN(const std::string& pin) {
    // The PIN goes in before start because a window cannot open without one. A failed ASSERT
    // leaves only this helper, so its caller carries on with a null service.
    ASSERT_TRUE(ConnectionPINStore::standard(secrets).save(pin));
    makeService();
    service->start();
    listener().report(TransportListener::State::ready);
}

FakeTransportListener& ReceiverServiceFixture::listener() {
    auto* current = transport.current();
    if (current == nullptr) {
        throw std::runtime_error("no listener");
    }
    return *current;
}

std::shared_ptr<FakeTransportConnection> ReceiverServiceFixture::connect(
    const std::string& address) {
    auto connection = std::make_shared<FakeTransportConnection>(address + ":50000", address);
    listener().handOver(connection);
    return connection;
}

std::string ReceiverServiceFixture::pair(const std::shared_ptr<FakeTransportConnection>& connection,
                                         const std::string& pin, const std::string& deviceID,
                                         const std::string& name) {
    connection->becomeReady();
    connection->deliver(pairLine(pin, deviceID, name));
    const auto sent = connection->sentText();
    const std::string prefix = "paired:";
    if (!sent.starts_with(prefix) || !sent.ends_with("\n")) {
        return {};
    }
    // For a 44-character token the reply is 7 + 44 + 1 = 52 characters, and substr(7, 44) drops
    // both the prefix and the newline.
    return sent.substr(prefix.size(), sent.size() - prefix.size() - 1);
}

std::string ReceiverServiceFixture::pairNewDevice(const std::string& deviceID,
                                                  const std::string& name) {
    // EXPECT, since ASSERT cannot be used in a function that returns a value. A successful pairing
    // closes the window, so each new device opens its own.
    EXPECT_TRUE(service->openPairingWindow());
    return pair(connect(), validPIN, deviceID, name);
}

void ReceiverServiceFixture::resume(const std::shared_ptr<FakeTransportConnection>& connection,
                                    const std::string& token, const std::string& deviceID) {
    connection->becomeReady();
    connection->deliver(resumeLine(token, deviceID));
}

bool ReceiverServiceFixture::listenerOffersPIN() {
    const auto pairingIdentity =
        NativeTLSConfiguration::identity(NativeTLSConfiguration::Credential::pairingCode(validPIN));
    const auto& keys = listener().parameters.preSharedKeys;
    // Only the first key is compared, and only with validPIN: a listener offering another PIN
    // gives false.
    return !keys.empty() && keys.front().identity == pairingIdentity;
}

std::size_t ReceiverServiceFixture::listenerKeyCount() {
    return listener().parameters.preSharedKeys.size();
}

void ReceiverServiceFixture::settle(const std::shared_ptr<FakeTransportConnection>& connection) {
    connection->completeSends();
    connection->deliverCancellation();
}

}  // namespace nimbletrace::testing
