// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapters/tls_asio/AsioTlsTransport.hpp"
#include "core/protocol/NativeTLSConfiguration.hpp"
#include "support/ChildProcess.hpp"
#include "support/ThreadedTestScheduler.hpp"

namespace nimbletrace::testing {

/// What the main thread saw of one accepted connection.
struct ConnectionLog {
    std::shared_ptr<TransportConnection> connection;
    std::vector<TransportConnection::StateChange> states;  // all but handshaking
    bool handshakeBegan = false;
    std::string received;
    bool peerEnded = false;
    int receiveErrors = 0;

    bool became(TransportConnection::State state) const;
};

/// A real transport driven by a real main loop on the test thread. Accepted connections are
/// started at once and read continuously into their logs.
class TransportFixture : public ::testing::Test {
  public:
    using Credential = NativeTLSConfiguration::Credential;
    static constexpr auto timeout = std::chrono::seconds(10);

    static const Credential pairing;
    static const Credential issuedToken;

    TransportFixture();

    /// A started listener on a system-assigned port, ready.
    void listen(const std::vector<Credential>& credentials);

    struct ClientOptions {
        std::string identity;
        Bytes key;
        std::string host = "127.0.0.1";
        std::string version = "-tls1_2";
        std::string cipher = "DHE-PSK-AES128-GCM-SHA256";  // TLS 1.2's; none when empty
        bool quiet = true;  // otherwise the client prints the session it negotiated
        // `openssl s_client` instead of tls_psk_client, for offers that only it makes (TLS 1.3,
        // other suites); with the one suite it needs a system OpenSSL that still has DHE.
        bool openSsl = false;
    };

    /// Connects with credential's identity and key.
    static ClientOptions optionsFor(const Credential& credential);

    /// The client's command line that connects to the listener: tls_psk_client, or
    /// `openssl s_client`, with the s_client arguments both take.
    std::vector<std::string> clientCommand(const ClientOptions& options) const;
    /// Starts the client command.
    std::unique_ptr<ChildProcess> connect(const std::vector<std::string>& command);

    bool runUntil(const std::function<bool()>& predicate);
    bool waitForConnection(std::size_t count);
    bool waitForOutput(ChildProcess& client, const std::string& text);

    /// Keeps receiving into log until the stream ends or fails.
    static void receiveContinuously(const std::shared_ptr<ConnectionLog>& log);

    ThreadedTestScheduler scheduler;
    std::optional<AsioTlsTransport> transport;
    std::unique_ptr<TransportListener> listener;
    std::vector<TransportListener::StateChange> listenerStates;
    std::vector<std::shared_ptr<ConnectionLog>> logs;
};

std::string hexOf(const Bytes& bytes);
std::string textOf(const Bytes& bytes);

}  // namespace nimbletrace::testing
