// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "adapters/tls_asio/NetworkThread.hpp"
#include "ports/DescriptorWatcher.hpp"
#include "ports/Scheduler.hpp"
#include "ports/TransportListener.hpp"

namespace nimbletrace {

class ConnectionAcceptor;

/// The main-thread face of a TLS pre-shared-key listener on all interfaces. Its
/// ConnectionAcceptor accepts on the network thread; connections and states come back as
/// main-thread posts that find the handlers only while this listener holds them.
class AsioTlsListener final : public TransportListener {
  public:
    struct Creation {
        std::unique_ptr<AsioTlsListener> listener;
        std::string errorText;
    };

    /// Binds now, so a port in use fails here rather than later.
    static Creation make(Scheduler& scheduler, DescriptorWatcher& watcher,
                         std::shared_ptr<NetworkThread> network,
                         std::shared_ptr<NetworkThread> handshakes, const TLSParameters& parameters,
                         std::uint16_t port);
    ~AsioTlsListener() override;

    void setStateHandler(std::function<void(const StateChange&)> handler) override;
    void setNewConnectionHandler(
        std::function<void(std::shared_ptr<TransportConnection>)> handler) override;
    void clearHandlers() override;
    void start() override;
    void cancel() override;
    std::uint16_t port() const override { return port_; }

  private:
    void closeAcceptorAndWait();
    struct Handlers {
        std::function<void(const StateChange&)> state;
        std::function<void(std::shared_ptr<TransportConnection>)> newConnection;
        bool cancelled = false;  // then only the cancellation itself is still reported
    };

    AsioTlsListener(Scheduler& scheduler, std::shared_ptr<NetworkThread> network,
                    std::uint16_t port);

    static void report(const std::weak_ptr<Handlers>& handlers, const StateChange& change);

    Scheduler& scheduler_;
    std::shared_ptr<NetworkThread> network_;
    std::shared_ptr<Handlers> handlers_ = std::make_shared<Handlers>();
    std::shared_ptr<ConnectionAcceptor> acceptor_;
    std::uint16_t port_;
    bool started_ = false;
    bool cancelled_ = false;
};

}  // namespace nimbletrace
