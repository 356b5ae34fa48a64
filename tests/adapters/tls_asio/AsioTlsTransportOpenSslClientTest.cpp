// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <gtest/gtest.h>

#include <regex>

#include "TransportFixture.hpp"

namespace nimbletrace::testing {
namespace {

using State = TransportConnection::State;
using Credential = NativeTLSConfiguration::Credential;

// Runs real TLS clients as child processes against the transport's listener and checks which
// handshakes complete and what passes over them. One table holds clients that must be accepted,
// over IPv4 and IPv6 and with either credential; another holds offers that must be refused for
// their key, identity, version or cipher. The remaining tests read the session the client prints,
// or change what the listener allows or whether it still exists. Tests follow the server side
// through a log per connection, which collects states and received bytes, and the client side
// through its output and exit.
class AsioTlsTransportOpenSslClientTest : public TransportFixture {};

struct AcceptedCase {
    const char* name;
    // Chooses the credential the client offers. The listener holds both in each row, so the row
    // also shows that the right key is found among several.
    bool usesToken;
    std::string host;
    // Ends at the colon because the port after it is the client's own, which the system picks anew
    // for each connection.
    std::string peerPrefix;
    std::string peerAddress;  // the key: no port, IPv4 without its IPv6 mapping
};

// GoogleTest finds this by the argument's namespace, so it has to stay next to the type. Without
// it a failure would print the struct as raw bytes.
void PrintTo(const AcceptedCase& c, std::ostream* os) {
    *os << c.name;
}

// Uses WithParamInterface because TransportFixture is already a GoogleTest fixture; TestWithParam
// would bring in a second Test base.
class AsioTlsTransportAcceptedOpenSslClientTest
    : public TransportFixture,
      public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(AsioTlsTransportAcceptedOpenSslClientTest, ExchangesLinesBothWays) {
    const auto& c = GetParam();
    listen({pairing, issuedToken});
    auto options = optionsFor(c.usesToken ? issuedToken : pairing);
    options.host = c.host;
    auto client = connect(clientCommand(options));
    ASSERT_TRUE(client);
    ASSERT_TRUE(waitForConnection(1));
    auto& log = *logs.front();
    // Waits for whichever state comes first, not for ready, so that a failed handshake is reported
    // below with its error text instead of as a wait that ran out.
    ASSERT_TRUE(runUntil([&] { return !log.states.empty(); })) << client->output();
    ASSERT_EQ(log.states.front().state, State::ready) << log.states.front().errorText;
    // rfind with position 0 can match only at the start, so 0 means the description begins with
    // the prefix.
    EXPECT_EQ(log.connection->peerDescription().rfind(c.peerPrefix, 0), 0u)
        << log.connection->peerDescription();
    EXPECT_EQ(log.connection->peerAddress(), c.peerAddress);
    EXPECT_TRUE(log.handshakeBegan);

    client->write("{\"kind\":\"heartbeat\"}\n");
    EXPECT_TRUE(runUntil([&] { return log.received == "{\"kind\":\"heartbeat\"}\n"; }))
        << log.received;

    int sendCompletions = 0;
    const std::string reply = "paired:reply\n";
    log.connection->send(Bytes(reply.begin(), reply.end()), [&] { ++sendCompletions; });
    EXPECT_TRUE(waitForOutput(*client, reply)) << client->output();
    EXPECT_TRUE(runUntil([&] { return sendCompletions == 1; }));

    client->closeInput();
    EXPECT_TRUE(runUntil([&] { return log.peerEnded; }));
    scheduler.runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(sendCompletions, 1);
    // The peer's end arrives through the receiving side and not as a state, so ready remains the
    // only one.
    EXPECT_EQ(log.states.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Clients, AsioTlsTransportAcceptedOpenSslClientTest,
    ::testing::Values(AcceptedCase{"pairingIdentity", false, "127.0.0.1",
                                   "127.0.0.1:", "127.0.0.1"},
                      AcceptedCase{"trustIdentity", true, "127.0.0.1", "127.0.0.1:", "127.0.0.1"},
                      AcceptedCase{"overIpv6", true, "[::1]", "[::1]:", "::1"}),
    [](const auto& row) { return std::string(row.param.name); });

struct RefusedCase {
    const char* name;
    // A complete set of options, built by the static optionsFor, because the rows are made without
    // a fixture object to ask.
    TransportFixture::ClientOptions options;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

// Works on its own copy and returns it, so calls can be nested and the options passed in stay as
// they were. The member pointer picks the field: the tls13Only row sets version to "-tls1_3" in
// the inner call and empties cipher in the outer one, while pairingClient keeps both of its
// values.
TransportFixture::ClientOptions with(TransportFixture::ClientOptions options,
                                     std::string TransportFixture::ClientOptions::*field,
                                     std::string value) {
    options.*field = std::move(value);
    return options;
}

// An offer tls_psk_client cannot make: `openssl s_client` makes it.
TransportFixture::ClientOptions throughOpenSsl(TransportFixture::ClientOptions options) {
    options.openSsl = true;
    return options;
}

class AsioTlsTransportRefusedOpenSslClientTest : public TransportFixture,
                                                 public ::testing::WithParamInterface<RefusedCase> {
};

TEST_P(AsioTlsTransportRefusedOpenSslClientTest, FailsBeforeReady) {
    listen({pairing, issuedToken});
    auto client = connect(clientCommand(GetParam().options));
    ASSERT_TRUE(client);
    ASSERT_TRUE(waitForConnection(1));
    auto& log = *logs.front();
    ASSERT_TRUE(runUntil([&] { return !log.states.empty(); }));
    EXPECT_TRUE(runUntil([&] { return client->hasExited(); })) << client->output();
    // A single state that is failed also proves that ready was never reported, not even for a
    // moment before the failure.
    ASSERT_EQ(log.states.size(), 1u);
    EXPECT_EQ(log.states.front().state, State::failed);
    EXPECT_FALSE(log.states.front().errorText.empty());
}

using Options = TransportFixture::ClientOptions;
// Carries the PIN the fixture's listener accepts, so a row built from it is refused for its
// version or cipher and not for its key.
const Options pairingClient = TransportFixture::optionsFor(Credential::pairingCode("12345678"));

// The first two rows fail on the credential. The other three fail on the protocol or key exchange:
// TLS 1.3, PSK without DHE, and ECDHE in place of DHE.
INSTANTIATE_TEST_SUITE_P(
    Clients, AsioTlsTransportRefusedOpenSslClientTest,
    ::testing::Values(
        RefusedCase{"wrongPin", TransportFixture::optionsFor(Credential::pairingCode("87654321"))},
        RefusedCase{"unknownIdentity", with(TransportFixture::optionsFor(Credential::trustedToken(
                                                "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=")),
                                            &Options::identity, "tarnwick-trust-v2:unknown")},
        // No TLS 1.2 cipher list: a system OpenSSL without DHE-PSK refuses that one before
        // connecting, and a TLS 1.3 offer carries none.
        RefusedCase{"tls13Only",
                    throughOpenSsl(with(with(pairingClient, &Options::version, "-tls1_3"),
                                        &Options::cipher, ""))},
        RefusedCase{"pskWithoutDhe",
                    throughOpenSsl(with(pairingClient, &Options::cipher, "PSK-AES128-GCM-SHA256"))},
        RefusedCase{"ecdhePsk", throughOpenSsl(with(pairingClient, &Options::cipher,
                                                    "ECDHE-PSK-AES128-CBC-SHA256"))}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(AsioTlsTransportOpenSslClientTest, NegotiatesDhePskOverALargeGroupWithoutTicket) {
    listen({pairing});
    auto options = optionsFor(pairing);
    // The session details checked below are printed only when the client is not quiet.
    options.quiet = false;
    auto client = connect(clientCommand(options));
    ASSERT_TRUE(client);
    // This line comes late in the client's session summary, so the copy taken next already holds
    // the protocol, cipher and key lines printed before it.
    ASSERT_TRUE(waitForOutput(*client, "Extended master secret")) << client->output();
    const std::string printed = client->output();

    EXPECT_NE(printed.find("Protocol  : TLSv1.2"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Cipher    : DHE-PSK-AES128-GCM-SHA256"), std::string::npos) << printed;
    std::smatch group;
    // From "Server Temp Key: DH, 3072 bits" the group captures 3072. The check is a lower bound,
    // so a larger group passes as well.
    ASSERT_TRUE(std::regex_search(printed, group, std::regex("Server Temp Key: DH, ([0-9]+) bits")))
        << printed;
    EXPECT_GE(std::stoi(group[1]), 2048);
    EXPECT_EQ(printed.find("TLS session ticket"), std::string::npos) << printed;
}

// A renegotiation would run a second handshake inside the first, with a key chosen anew: the
// receiver never takes part in one, and the connection ends rather than carries on unchecked.
TEST_F(AsioTlsTransportOpenSslClientTest, RefusesRenegotiation) {
    listen({pairing});
    auto command = clientCommand(optionsFor(pairing));
    command.push_back("-renegotiate");
    auto client = connect(command);
    ASSERT_TRUE(client);
    ASSERT_TRUE(waitForConnection(1));
    auto& log = *logs.front();
    ASSERT_TRUE(runUntil([&] { return client->hasExited(); })) << client->output();
    // s_client prints this word when it starts to renegotiate, so its absence is checked together
    // with the exit status and the server's states.
    EXPECT_EQ(client->output().find("RENEGOTIATED"), std::string::npos) << client->output();
    EXPECT_NE(client->exitCode(), 0);
    // The first handshake is good, so ready is reported before the attempt at a second one turns
    // the connection to failed.
    EXPECT_TRUE(runUntil([&] { return log.states.size() == 2; }));
    ASSERT_EQ(log.states.size(), 2u);
    EXPECT_EQ(log.states.front().state, State::ready);
    EXPECT_EQ(log.states.back().state, State::failed);
    EXPECT_TRUE(log.received.empty());
}

TEST_F(AsioTlsTransportOpenSslClientTest, EmptyCredentialListAcceptsTcpButCompletesNoHandshake) {
    // Without credentials the port still opens: the client must show up as a connection that
    // failed, not as a refused one.
    listen({});
    auto client = connect(clientCommand(optionsFor(pairing)));
    ASSERT_TRUE(client);
    ASSERT_TRUE(waitForConnection(1));
    auto& log = *logs.front();
    ASSERT_TRUE(runUntil([&] { return !log.states.empty(); }));
    EXPECT_EQ(log.states.front().state, State::failed);
    EXPECT_FALSE(log.became(State::ready));
}

TEST_F(AsioTlsTransportOpenSslClientTest, ConnectionOutlivesTheListenerThatAcceptedIt) {
    listen({pairing});
    // Built while the listener still exists and kept, so that the late client below can aim at the
    // same port after the listener is gone.
    const auto clientOfThisPort = clientCommand(optionsFor(pairing));
    auto client = connect(clientOfThisPort);
    ASSERT_TRUE(client);
    ASSERT_TRUE(waitForConnection(1));
    auto& log = *logs.front();
    ASSERT_TRUE(runUntil([&] { return log.became(State::ready); }));

    // Cleared before the cancel, so that the listener calls nothing in the fixture while it goes
    // away.
    listener->clearHandlers();
    listener->cancel();
    listener.reset();
    scheduler.runFor(std::chrono::milliseconds(50));

    client->write("after\n");
    EXPECT_TRUE(runUntil([&] { return log.received == "after\n"; }));
    const std::string reply = "ok\n";
    log.connection->send(Bytes(reply.begin(), reply.end()), nullptr);
    EXPECT_TRUE(waitForOutput(*client, reply));
    EXPECT_EQ(log.states.size(), 1u);

    // The port itself no longer takes anyone new.
    auto late = connect(clientOfThisPort);
    ASSERT_TRUE(late);
    EXPECT_TRUE(runUntil([&] { return late->hasExited(); })) << late->output();
    // Still one log: the late client never reached the transport as a connection.
    EXPECT_EQ(logs.size(), 1u);
}

}  // namespace
}  // namespace nimbletrace::testing
