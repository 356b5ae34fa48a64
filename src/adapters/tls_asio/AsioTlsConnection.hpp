#pragma once

#include <asio/ip/tcp.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "adapters/tls_asio/NetworkThread.hpp"
#include "adapters/tls_asio/ServerTlsContext.hpp"
#include "ports/Scheduler.hpp"
#include "ports/TransportConnection.hpp"

namespace nimbletrace {

class TlsStream;

/// The main-thread face of one accepted connection. It keeps the handler and the pending
/// completions; its TlsStream does the work on the network thread. Dropping the last
/// reference closes the connection and reports nothing more.
class AsioTlsConnection final : public TransportConnection,
                                public std::enable_shared_from_this<AsioTlsConnection> {
  public:
    /// Made on the network thread as the TCP connection is accepted; nothing starts yet.
    static std::shared_ptr<AsioTlsConnection> make(Scheduler& scheduler,
                                                   std::shared_ptr<NetworkThread> network,
                                                   asio::ip::tcp::socket socket,
                                                   std::shared_ptr<ServerTlsContext> tls);
    ~AsioTlsConnection() override;

    void setStateHandler(std::function<void(const StateChange&)> handler) override;
    void start() override;
    void receive(std::size_t maximum, std::function<void(Received)> completion) override;
    void send(Bytes content, std::function<void()> completion) override;
    std::string peerDescription() const override { return peer_; }
    void cancel() override;

    // Results from the network thread, delivered on the main thread.
    void deliverState(const StateChange& change);
    void deliverReceived(Received received);
    void deliverSent();

  private:
    AsioTlsConnection(Scheduler& scheduler, std::shared_ptr<TlsStream> stream, std::string peer);

    void reportState(const StateChange& change);

    Scheduler& scheduler_;
    std::shared_ptr<TlsStream> stream_;
    std::string peer_;
    std::function<void(const StateChange&)> stateHandler_;
    std::deque<std::function<void(Received)>> receiveCompletions_;
    std::deque<std::function<void()>> sendCompletions_;
    bool started_ = false;
    bool cancelled_ = false;
    bool failed_ = false;
};

}  // namespace nimbletrace
