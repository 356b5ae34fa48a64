// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <asio/ip/tcp.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "adapters/tls_asio/NetworkThread.hpp"
#include "adapters/tls_asio/ServerTlsContext.hpp"
#include "ports/DescriptorWatcher.hpp"
#include "ports/Scheduler.hpp"
#include "ports/TransportConnection.hpp"

namespace nimbletrace {

class EstablishedTlsStream;
class TlsEndpoint;
class TlsHandshake;

/// The main-thread face of one accepted connection. Its TlsHandshake runs the handshake on
/// the handshake thread; once that succeeds, an EstablishedTlsStream serves the connection on
/// the main thread. Dropping the last reference closes the connection and reports nothing
/// more.
class AsioTlsConnection final : public TransportConnection,
                                public std::enable_shared_from_this<AsioTlsConnection> {
  public:
    /// Made on the accepting thread as the TCP connection is accepted; nothing starts yet. The
    /// handshake runs on `network`, where `socket` waits.
    static std::shared_ptr<AsioTlsConnection> make(Scheduler& scheduler, DescriptorWatcher& watcher,
                                                   std::shared_ptr<NetworkThread> network,
                                                   asio::ip::tcp::socket socket,
                                                   std::shared_ptr<ServerTlsContext> tls);
    ~AsioTlsConnection() override;

    void setStateHandler(std::function<void(const StateChange&)> handler) override;
    void start() override;
    void receive(std::size_t maximum, std::function<void(Received)> completion) override;
    void send(Bytes content, std::function<void()> completion) override;
    std::string peerDescription() const override { return peer_; }
    std::string peerAddress() const override { return peerAddress_; }
    void cancel() override;

    // From the network thread's handshake, delivered on the main thread.
    void deliverHandshake(std::shared_ptr<TlsEndpoint> endpoint);
    void deliverState(const StateChange& change);

  private:
    AsioTlsConnection(Scheduler& scheduler, DescriptorWatcher& watcher,
                      std::shared_ptr<TlsHandshake> handshake, std::string peer,
                      std::string peerAddress);

    void reportState(const StateChange& change);
    void deliverReceived(Received received);
    void deliverSent();
    void answerPendingLater(const std::string& errorText);

    Scheduler& scheduler_;
    DescriptorWatcher& watcher_;
    std::shared_ptr<TlsHandshake> handshake_;  // until the handshake is over
    std::shared_ptr<EstablishedTlsStream> stream_;
    std::string peer_;
    std::string peerAddress_;
    std::function<void(const StateChange&)> stateHandler_;
    std::deque<std::function<void(Received)>> receiveCompletions_;
    std::deque<std::function<void()>> sendCompletions_;
    // Asked for before the handshake finished; handed to the stream once it exists.
    std::deque<std::size_t> earlyReads_;
    std::deque<Bytes> earlyWrites_;
    bool started_ = false;
    bool cancelled_ = false;
    bool failed_ = false;
};

}  // namespace nimbletrace
