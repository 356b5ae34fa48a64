// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "TransportFixture.hpp"

#include <algorithm>

namespace nimbletrace::testing {
namespace {

// Runs a transport listener under the test's scheduler and points child-process TLS clients at it.
// listen() has to succeed first, because clientCommand() reads the listener's port. The handlers
// it installs fill listenerStates and one log per accepted connection, and the runUntil() waits
// let tests block until those records show what they expect. Once a connection is ready,
// receiveContinuously() keeps one receive pending and gathers the text in its log.
constexpr std::size_t receiveLimit = 65536;

}  // namespace

const TransportFixture::Credential TransportFixture::pairing = Credential::pairingCode("12345678");
const TransportFixture::Credential TransportFixture::issuedToken =
    Credential::trustedToken("AAUIAtANDqtOTPzRFC1OWrPPAwXKESOQNOeeKrhjHt1=");

// Searches the whole history, so a state still counts after later ones. The handler set in
// listen() keeps handshaking out of states; handshakeBegan records that instead.
bool ConnectionLog::became(TransportConnection::State state) const {
    return std::any_of(states.begin(), states.end(),
                       [&](const auto& change) { return change.state == state; });
}

std::string hexOf(const Bytes& bytes) {
    // High nibble first and always two digits, so 0x07 gives "07" and 0x5a gives "5a".
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (auto byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

std::string textOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TransportFixture::TransportFixture() {
    // The scheduler is declared before the transport, so it is already built here and is destroyed
    // after it.
    transport.emplace(scheduler);
}

// A failed ASSERT only returns from this function, so the calling test carries on unless it checks
// for fatal failures.
void TransportFixture::listen(const std::vector<Credential>& credentials) {
    auto creation = transport->makeListener(NativeTLSConfiguration::parameters(credentials), 0);
    ASSERT_TRUE(creation.listener) << creation.errorText;
    listener = std::move(creation.listener);
    listener->setStateHandler([this](const auto& change) { listenerStates.push_back(change); });
    listener->setNewConnectionHandler([this](std::shared_ptr<TransportConnection> connection) {
        auto log = std::make_shared<ConnectionLog>();
        log->connection = connection;
        // The log owns the connection, so a handler owning the log would form a cycle and keep
        // both alive.
        std::weak_ptr<ConnectionLog> weakLog = log;
        connection->setStateHandler([weakLog](const auto& change) {
            auto alive = weakLog.lock();
            if (!alive) {
                return;
            }
            if (change.state == TransportConnection::State::handshaking) {
                EXPECT_TRUE(alive->states.empty()) << "the handshake began after it ended";
                EXPECT_FALSE(alive->handshakeBegan) << "the handshake began twice";
                alive->handshakeBegan = true;
                return;
            }
            alive->states.push_back(change);
            if (change.state == TransportConnection::State::ready) {
                receiveContinuously(alive);
            }
        });
        // This is the lasting strong reference: without it the log would expire when the lambda
        // returns, and its handlers would do nothing.
        logs.push_back(log);
        connection->start();
    });
    listener->start();
    // Any first state ends the wait, so a listener that fails is reported by the next check rather
    // than by a timeout.
    ASSERT_TRUE(runUntil([&] { return !listenerStates.empty(); }));
    ASSERT_EQ(listenerStates.front().state, TransportListener::State::ready);
}

void TransportFixture::receiveContinuously(const std::shared_ptr<ConnectionLog>& log) {
    std::weak_ptr<ConnectionLog> weakLog = log;
    log->connection->receive(receiveLimit, [weakLog](TransportConnection::Received received) {
        auto alive = weakLog.lock();
        if (!alive) {
            return;
        }
        // Content is taken before the end is examined, so bytes that arrive together with the end
        // are kept.
        if (received.content) {
            alive->received += textOf(*received.content);
        }
        if (received.isComplete) {
            alive->peerEnded = true;
        } else if (received.error) {
            ++alive->receiveErrors;
        } else if (alive->connection) {
            // Each receive is answered once, so the next is requested here; a test that resets the
            // log's connection stops the chain.
            receiveContinuously(alive);
        }
    });
}

TransportFixture::ClientOptions TransportFixture::optionsFor(const Credential& credential) {
    return ClientOptions{.identity = textOf(NativeTLSConfiguration::identity(credential)),
                         .key = NativeTLSConfiguration::keyData(credential)};
}

std::vector<std::string> TransportFixture::clientCommand(const ClientOptions& options) const {
    std::vector<std::string> command;
    if (options.openSsl) {
        // Its TLS 1.3 suites too, so that a TLS 1.3 offer is a real one.
        command = {"openssl", "s_client", "-ciphersuites", "TLS_AES_128_GCM_SHA256"};
    } else {
        command = {NIMBLETRACE_TLS_CLIENT};
    }
    const std::string address = options.host + ":" + std::to_string(listener->port());
    command.insert(command.end(), {"-connect", address, options.version});
    if (!options.cipher.empty()) {
        command.insert(command.end(), {"-cipher", options.cipher});
    }
    command.insert(command.end(), {"-psk_identity", options.identity, "-psk", hexOf(options.key)});
    // -quiet implies -ign_eof, so it must come before -no_ign_eof to leave that in force.
    if (options.quiet) {
        command.push_back("-quiet");
    }
    // Makes the client end the connection when its standard input reaches end of file.
    command.push_back("-no_ign_eof");
    return command;
}

std::unique_ptr<ChildProcess> TransportFixture::connect(const std::vector<std::string>& command) {
    auto client = ChildProcess::start(command);
    // EXPECT does not stop the test, so the caller can still get a null pointer.
    EXPECT_TRUE(client) << command.front() << " could not be started";
    return client;
}

bool TransportFixture::runUntil(const std::function<bool()>& predicate) {
    return scheduler.runUntil(predicate, timeout);
}

bool TransportFixture::waitForConnection(std::size_t count) {
    // Counts every connection accepted so far, including closed ones, and says nothing about their
    // handshakes.
    return runUntil([&] { return logs.size() >= count; });
}

bool TransportFixture::waitForOutput(ChildProcess& client, const std::string& text) {
    // Searches all output from the start, so text printed before the call matches at once.
    return runUntil([&] { return client.output().find(text) != std::string::npos; });
}

}  // namespace nimbletrace::testing
