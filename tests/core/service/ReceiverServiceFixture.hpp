// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/service/ReceiverService.hpp"
#include "support/ControllerLines.hpp"
#include "support/FakePorts.hpp"
#include "support/FakeTransport.hpp"
#include "support/FakeTransportConnection.hpp"
#include "support/InMemorySecretItemAccess.hpp"
#include "support/ManualScheduler.hpp"
#include "support/RecordingPointerSink.hpp"

namespace nimbletrace::testing {

// Both PINs pass the rules of the PIN store, which turns down simple ones such as "12345678".
inline const std::string validPIN = "48201937";
inline const std::string otherValidPIN = "73914682";
// Identifiers a phone sends about itself; they are not the record ids that forgetDevice takes.
inline const std::string phoneA = "6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d";
inline const std::string phoneB = "0b6a2f44-1c7e-4e59-8d3a-5f2e7c9b1a04";
inline const std::string phoneC = "2d0c4b8e-7a51-4f7e-9b0a-1c2d3e4f5a6b";

/// A ReceiverService on fake ports, with helpers that play a controller's part.
class ReceiverServiceFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    void makeService();
    void startWithPIN(const std::string& pin = validPIN);

    FakeTransportListener& listener();
    /// A new connection handed to the service, from `address`.
    std::shared_ptr<FakeTransportConnection> connect(const std::string& address = "127.0.0.1");
    /// Pairs a new connection; the issued token, or empty when refused.
    std::string pair(const std::shared_ptr<FakeTransportConnection>& connection,
                     const std::string& pin = validPIN, const std::string& deviceID = phoneA,
                     const std::string& name = "Test Phone");
    std::string pairNewDevice(const std::string& deviceID = phoneA,
                              const std::string& name = "Test Phone");
    void resume(const std::shared_ptr<FakeTransportConnection>& connection,
                const std::string& token, const std::string& deviceID = phoneA);
    bool listenerOffersPIN();
    std::size_t listenerKeyCount();
    void settle(const std::shared_ptr<FakeTransportConnection>& connection);

    // The fakes are declared before the service, so they are destroyed after it.
    ManualScheduler scheduler;
    InMemorySecretItemAccess secrets;
    FakeTransport transport;
    FakeServiceAdvertiser advertiser;
    RecordingPointerSink pointer;
    FakePointerPermission permission;
    FakePreferences preferences;
    std::shared_ptr<ReceiverService> service;
};

}  // namespace nimbletrace::testing
