// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <functional>
#include <memory>
#include <string>

#include "adapters/tls_asio/AsioTlsConnection.hpp"
#include "adapters/tls_asio/NetworkThread.hpp"
#include "adapters/tls_asio/ServerTlsContext.hpp"
#include "ports/Scheduler.hpp"

namespace nimbletrace {

/// The network-thread half of a listener: the accepting socket and its accept loop. Its
/// events are given as callbacks, fixed at construction and called on the network thread.
class ConnectionAcceptor : public std::enable_shared_from_this<ConnectionAcceptor> {
  public:
    struct Events {
        std::function<void()> ready;
        std::function<void(std::shared_ptr<AsioTlsConnection>)> accepted;
        std::function<void(std::string errorText)> failed;
    };

    /// Accepts on `network`; each accepted connection's handshake runs on `handshakes`.
    ConnectionAcceptor(Scheduler& scheduler, DescriptorWatcher& watcher,
                       std::shared_ptr<NetworkThread> network,
                       std::shared_ptr<NetworkThread> handshakes, asio::ip::tcp::acceptor acceptor,
                       std::shared_ptr<ServerTlsContext> tls, Events events);

    // Network thread only.
    void start();
    void close();

  private:
    void acceptNext();
    void accepted(const asio::error_code& error, asio::ip::tcp::socket socket);
    void retryLater();

    Scheduler& scheduler_;
    DescriptorWatcher& watcher_;
    std::shared_ptr<NetworkThread> network_;
    std::shared_ptr<NetworkThread> handshakes_;
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer retryTimer_;
    std::shared_ptr<ServerTlsContext> tls_;
    Events events_;
    bool started_ = false;
    bool closed_ = false;
};

}  // namespace nimbletrace
