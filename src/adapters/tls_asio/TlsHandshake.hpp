// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <asio/ip/tcp.hpp>

#include <memory>
#include <string>

#include "adapters/tls_asio/NetworkThread.hpp"
#include "adapters/tls_asio/ServerTlsContext.hpp"
#include "adapters/tls_asio/TlsEndpoint.hpp"
#include "ports/Scheduler.hpp"

namespace nimbletrace {

class AsioTlsConnection;

/// The handshake-thread half of one accepted connection: the TLS handshake, which costs the
/// receiver real work (Diffie-Hellman) and is kept off the main thread, on a thread of lower
/// priority. The socket lives in that thread's loop only to wait for readiness; the TLS session
/// reads and writes it directly. When the handshake succeeds the socket leaves that loop and
/// the session goes to the owning AsioTlsConnection on the main thread, as a post that holds it
/// weakly. Every method but the constructor and setOwner runs on the handshake thread (`network`).
class TlsHandshake : public std::enable_shared_from_this<TlsHandshake> {
  public:
    TlsHandshake(Scheduler& scheduler, std::shared_ptr<NetworkThread> network,
                 asio::ip::tcp::socket socket, std::shared_ptr<ServerTlsContext> tls);
    ~TlsHandshake();

    /// Before any operation: where results are posted.
    void setOwner(std::weak_ptr<AsioTlsConnection> owner) { owner_ = std::move(owner); }

    NetworkThread& network() { return *network_; }

    void start();
    /// Aborts a handshake in progress; nothing more is reported.
    void close();

  private:
    enum class Phase { created, handshaking, finished };

    void step();
    void awaitSocket(asio::socket_base::wait_type wait);
    void reportFirstBytes();
    void succeed();
    void fail(const std::string& text);
    void releaseSocket();

    Scheduler& scheduler_;
    std::shared_ptr<NetworkThread> network_;
    std::shared_ptr<ServerTlsContext> tls_;  // the TLS session points into it
    asio::ip::tcp::socket socket_;           // never closes the descriptor: the endpoint does
    std::unique_ptr<TlsEndpoint> endpoint_;
    std::weak_ptr<AsioTlsConnection> owner_;
    Phase phase_ = Phase::created;
    bool reportedFirstBytes_ = false;
};

}  // namespace nimbletrace
