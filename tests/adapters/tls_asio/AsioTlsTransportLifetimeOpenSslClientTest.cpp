// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TransportFixture.hpp"

namespace nimbletrace::testing {
namespace {

using State = TransportConnection::State;

/// A TCP connection to loopback that never says a word.
class SilentTcpClient {
  public:
    // A blocking connect is fine on the test's own thread: the kernel completes it once the
    // connection is queued on the listening socket, before the server has accepted it.
    explicit SilentTcpClient(std::uint16_t port) : descriptor_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ =
            connect(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~SilentTcpClient() { close(descriptor_); }

    bool connected() const { return connected_; }

    /// True when the server has closed: a read then returns end of file at once.
    bool closedByServer() const {
        char byte;
        // MSG_DONTWAIT keeps the poll from blocking the test. On an open connection with nothing
        // to read recv returns -1, which counts as not closed; only an orderly end gives 0.
        return recv(descriptor_, &byte, 1, MSG_DONTWAIT) == 0;
    }

  private:
    int descriptor_;
    bool connected_ = false;
};

// These tests check who is still called, and how often, once a connection, a listener or the whole
// transport is cancelled or dropped. Several run the scheduler a little longer after the expected
// event, so that a late second report would still be counted.
class AsioTlsTransportLifetimeOpenSslClientTest : public TransportFixture {};

TEST_F(AsioTlsTransportLifetimeOpenSslClientTest, PortInUseFailsCreationWithAText) {
    listen({pairing});
    const auto taken = listener->port();
    auto second = transport->makeListener(NativeTLSConfiguration::parameters({pairing}), taken);
    EXPECT_FALSE(second.listener);
    // The text has to name the port, so that a user can tell which one is taken.
    EXPECT_NE(second.errorText.find(std::to_string(taken)), std::string::npos) << second.errorText;
}

TEST_F(AsioTlsTransportLifetimeOpenSslClientTest,
       SilentClientBlocksNoOneAndCancelEndsItsHandshake) {
    listen({pairing});
    SilentTcpClient silent(listener->port());
    ASSERT_TRUE(silent.connected());
    // Waiting here fixes the order of the logs: the silent client is logs[0], and the client
    // started next is logs[1].
    ASSERT_TRUE(waitForConnection(1));

    auto client = connect(clientCommand(optionsFor(pairing)));
    ASSERT_TRUE(client);
    ASSERT_TRUE(waitForConnection(2));
    auto& talking = *logs[1];
    ASSERT_TRUE(runUntil([&] { return talking.became(State::ready); }));
    client->write("hello\n");
    EXPECT_TRUE(runUntil([&] { return talking.received == "hello\n"; }));

    auto& waiting = *logs[0];
    // No state yet means neither ready nor failed: the connection is still waiting for the peer's
    // first bytes while the other one is already exchanging data.
    EXPECT_TRUE(waiting.states.empty());
    EXPECT_FALSE(waiting.handshakeBegan) << "a peer that sent nothing began a handshake";
    EXPECT_TRUE(talking.handshakeBegan);
    waiting.connection->cancel();
    // The second cancel must add nothing: exactly one state is expected below.
    waiting.connection->cancel();
    EXPECT_TRUE(runUntil([&] { return silent.closedByServer(); }));
    scheduler.runFor(std::chrono::milliseconds(100));
    ASSERT_EQ(waiting.states.size(), 1u);
    EXPECT_EQ(waiting.states.front().state, State::cancelled);
}

TEST_F(AsioTlsTransportLifetimeOpenSslClientTest, CancelCompletesEveryPendingOperationOnce) {
    listen({pairing});
    auto client = connect(clientCommand(optionsFor(pairing)));
    ASSERT_TRUE(client);
    ASSERT_TRUE(waitForConnection(1));
    auto& log = *logs.front();
    ASSERT_TRUE(runUntil([&] { return log.became(State::ready); }));

    int sent = 0;
    log.connection->cancel();
    // A send made after the cancel must still have its completion called, once, or a caller that
    // waits for it would wait forever.
    log.connection->send(Bytes{'x', '\n'}, [&] { ++sent; });
    EXPECT_TRUE(runUntil([&] { return log.receiveErrors == 1 && sent == 1; }));
    EXPECT_TRUE(runUntil([&] { return client->hasExited(); }));
    scheduler.runFor(std::chrono::milliseconds(100));
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(log.receiveErrors, 1);
    // The two states are ready and then cancelled.
    ASSERT_EQ(log.states.size(), 2u);
    EXPECT_EQ(log.states.back().state, State::cancelled);
}

TEST_F(AsioTlsTransportLifetimeOpenSslClientTest, DroppingAConnectionInItsOwnHandlerClosesIt) {
    // Set up by hand instead of through listen, so that no log keeps a reference and held is the
    // one that decides the connection's lifetime. Port 0 lets the system pick a free port.
    auto creation = transport->makeListener(NativeTLSConfiguration::parameters({pairing}), 0);
    ASSERT_TRUE(creation.listener);
    listener = std::move(creation.listener);
    std::shared_ptr<TransportConnection> held;
    int reports = 0;
    listener->setNewConnectionHandler([&](std::shared_ptr<TransportConnection> connection) {
        held = connection;
        // Captures held by reference: a copy stored inside the connection's own handler would keep
        // the connection alive. It is set before start so that the first state cannot be missed.
        held->setStateHandler([&](const TransportConnection::StateChange&) {
            ++reports;
            held.reset();  // the last reference goes while its own handler runs
        });
        held->start();
    });
    listener->start();

    auto client = connect(clientCommand(optionsFor(pairing)));
    ASSERT_TRUE(client);
    EXPECT_TRUE(runUntil([&] { return reports == 1; }));
    EXPECT_TRUE(runUntil([&] { return client->hasExited(); })) << client->output();
    // Closing by dropping the last reference adds no cancelled report to the one already made.
    EXPECT_EQ(reports, 1);
}

TEST_F(AsioTlsTransportLifetimeOpenSslClientTest, DestroyingTheTransportLeavesHeldObjectsInert) {
    listen({pairing});
    auto client = connect(clientCommand(optionsFor(pairing)));
    ASSERT_TRUE(client);
    ASSERT_TRUE(waitForConnection(1));
    auto& log = *logs.front();
    ASSERT_TRUE(runUntil([&] { return log.became(State::ready); }));
    // A second connection, still without a handshake, so that the transport is destroyed with both
    // an established and a waiting one.
    SilentTcpClient silent(listener->port());
    ASSERT_TRUE(waitForConnection(2));

    transport.reset();
    // Everything still held is used once more, then dropped: nothing may run or crash.
    log.connection->send(Bytes{'x'}, [] {});
    log.connection->cancel();
    logs[1]->connection->start();
    listener->cancel();
    // The scheduler outlives the transport, so work already queued on it gets its chance to run
    // here and must cope with the transport being gone.
    scheduler.runFor(std::chrono::milliseconds(100));
    logs.clear();
    listener.reset();
    scheduler.runFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(runUntil([&] { return client->hasExited(); }));
}

TEST_F(AsioTlsTransportLifetimeOpenSslClientTest, ListenerReportsCancelOnceAndNothingWhenCleared) {
    listen({pairing});
    listener->cancel();
    listener->cancel();
    scheduler.runFor(std::chrono::milliseconds(100));
    ASSERT_EQ(listenerStates.size(), 2u);
    EXPECT_EQ(listenerStates.back().state, TransportListener::State::cancelled);

    listen({pairing});
    // Emptied after listening has begun, so that anything found below was reported after the
    // handlers were cleared.
    listenerStates.clear();
    listener->clearHandlers();
    listener->cancel();
    scheduler.runFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(listenerStates.empty());
}

}  // namespace
}  // namespace nimbletrace::testing
