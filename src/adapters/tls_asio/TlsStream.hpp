#pragma once

#include <asio/ip/tcp.hpp>
#include <asio/ssl/stream.hpp>

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "adapters/tls_asio/NetworkThread.hpp"
#include "adapters/tls_asio/ServerTlsContext.hpp"
#include "ports/Bytes.hpp"
#include "ports/Scheduler.hpp"
#include "ports/TransportConnection.hpp"

namespace nimbletrace {

class AsioTlsConnection;

/// The network-thread half of one accepted connection: the socket, the TLS session and the
/// queues of reads and writes. Every method but the constructor and setOwner runs on the
/// network thread; results reach the owning AsioTlsConnection only as main-thread posts that
/// hold it weakly.
class TlsStream : public std::enable_shared_from_this<TlsStream> {
  public:
    TlsStream(Scheduler& scheduler, std::shared_ptr<NetworkThread> network,
              asio::ip::tcp::socket socket, std::shared_ptr<ServerTlsContext> tls);

    /// Before any operation: where results are posted.
    void setOwner(std::weak_ptr<AsioTlsConnection> owner) { owner_ = std::move(owner); }

    NetworkThread& network() { return *network_; }

    void startHandshake();
    void read(std::size_t maximum);
    void write(Bytes content);
    /// Aborts whatever is pending: a handshake, reads and writes complete with errors.
    void close();

  private:
    enum class Phase { created, handshaking, ready, failed, closed };

    void handshakeFinished(const asio::error_code& error);
    void fail(const std::string& text);
    void pumpRead();
    void pumpWrite();
    void finishQueuedOperations(const std::string& error);
    void postState(TransportConnection::StateChange change);
    void postReceived(TransportConnection::Received received);
    void postSent();

    Scheduler& scheduler_;
    std::shared_ptr<NetworkThread> network_;
    std::shared_ptr<ServerTlsContext> tls_;  // the SSL session points into it
    asio::ssl::stream<asio::ip::tcp::socket> stream_;
    std::weak_ptr<AsioTlsConnection> owner_;
    Phase phase_ = Phase::created;
    std::deque<std::size_t> readRequests_;
    bool reading_ = false;
    std::deque<Bytes> writeQueue_;
    bool writing_ = false;
};

}  // namespace nimbletrace
