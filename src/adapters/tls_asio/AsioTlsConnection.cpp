#include "adapters/tls_asio/AsioTlsConnection.hpp"

#include <cassert>

#include "adapters/tls_asio/TlsStream.hpp"

namespace nimbletrace {
namespace {

// IPv4 peers of the dual-stack socket arrive as ::ffff:a.b.c.d; people know them as a.b.c.d.
std::string describe(const asio::ip::tcp::endpoint& endpoint) {
    auto address = endpoint.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    }
    const std::string port = std::to_string(endpoint.port());
    if (address.is_v6()) {
        return "[" + address.to_string() + "]:" + port;
    }
    return address.to_string() + ":" + port;
}

std::string peerOf(const asio::ip::tcp::socket& socket) {
    asio::error_code error;
    const auto endpoint = socket.remote_endpoint(error);
    return error ? std::string("unknown peer") : describe(endpoint);
}

}  // namespace

std::shared_ptr<AsioTlsConnection> AsioTlsConnection::make(Scheduler& scheduler,
                                                           std::shared_ptr<NetworkThread> network,
                                                           asio::ip::tcp::socket socket,
                                                           std::shared_ptr<ServerTlsContext> tls) {
    std::string peer = peerOf(socket);
    auto stream = std::make_shared<TlsStream>(scheduler, std::move(network), std::move(socket),
                                              std::move(tls));
    std::shared_ptr<AsioTlsConnection> connection(
        new AsioTlsConnection(scheduler, stream, std::move(peer)));
    stream->setOwner(connection);
    return connection;
}

AsioTlsConnection::AsioTlsConnection(Scheduler& scheduler, std::shared_ptr<TlsStream> stream,
                                     std::string peer)
    : scheduler_(scheduler), stream_(std::move(stream)), peer_(std::move(peer)) {}

AsioTlsConnection::~AsioTlsConnection() {
    stream_->network().post([stream = stream_] { stream->close(); });
}

void AsioTlsConnection::setStateHandler(std::function<void(const StateChange&)> handler) {
    stateHandler_ = std::move(handler);
}

void AsioTlsConnection::start() {
    assert(!stream_->network().isCurrentThread());
    if (started_ || cancelled_) {
        return;
    }
    started_ = true;
    stream_->network().post([stream = stream_] { stream->startHandshake(); });
}

void AsioTlsConnection::receive(std::size_t maximum, std::function<void(Received)> completion) {
    assert(!stream_->network().isCurrentThread());
    receiveCompletions_.push_back(std::move(completion));
    const std::size_t bounded = maximum == 0 ? 1 : maximum;
    stream_->network().post([stream = stream_, bounded] { stream->read(bounded); });
}

void AsioTlsConnection::send(Bytes content, std::function<void()> completion) {
    assert(!stream_->network().isCurrentThread());
    sendCompletions_.push_back(std::move(completion));
    stream_->network().post([stream = stream_, content = std::move(content)]() mutable {
        stream->write(std::move(content));
    });
}

void AsioTlsConnection::cancel() {
    assert(!stream_->network().isCurrentThread());
    if (cancelled_) {
        return;
    }
    cancelled_ = true;
    stream_->network().post([stream = stream_] { stream->close(); });
    scheduler_.post([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->reportState({State::cancelled, {}});
        }
    });
}

void AsioTlsConnection::deliverState(const StateChange& change) {
    // After cancel() only the cancellation is told; a handshake that was aborted by it is not
    // a failure of the peer's.
    if (cancelled_ || failed_) {
        return;
    }
    failed_ = change.state == State::failed;
    reportState(change);
}

void AsioTlsConnection::reportState(const StateChange& change) {
    auto handler = stateHandler_;  // the handler may replace itself or drop this connection
    if (handler) {
        handler(change);
    }
}

void AsioTlsConnection::deliverReceived(Received received) {
    if (receiveCompletions_.empty()) {
        return;
    }
    auto completion = std::move(receiveCompletions_.front());
    receiveCompletions_.pop_front();
    if (completion) {
        completion(std::move(received));
    }
}

void AsioTlsConnection::deliverSent() {
    if (sendCompletions_.empty()) {
        return;
    }
    auto completion = std::move(sendCompletions_.front());
    sendCompletions_.pop_front();
    if (completion) {
        completion();
    }
}

}  // namespace nimbletrace
