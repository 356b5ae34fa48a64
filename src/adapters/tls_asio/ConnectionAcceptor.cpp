#include "adapters/tls_asio/ConnectionAcceptor.hpp"

#include <asio/error.hpp>

#include <unistd.h>

#include <chrono>
#include <optional>

#include "adapters/tls_asio/CloseOnExec.hpp"

namespace nimbletrace {
namespace {

// Out of descriptors or memory, accepting again at once would spin; a short pause lets
// closing connections give some back.
constexpr auto acceptRetryDelay = std::chrono::milliseconds(100);

bool isTemporary(const asio::error_code& error) {
    return error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
           error == asio::error::no_memory || error == asio::error::connection_aborted ||
           error == std::errc::too_many_files_open_in_system;
}

}  // namespace

ConnectionAcceptor::ConnectionAcceptor(Scheduler& scheduler, DescriptorWatcher& watcher,
                                       std::shared_ptr<NetworkThread> network,
                                       std::shared_ptr<NetworkThread> handshakes,
                                       asio::ip::tcp::acceptor acceptor,
                                       std::shared_ptr<ServerTlsContext> tls, Events events)
    : scheduler_(scheduler),
      watcher_(watcher),
      network_(std::move(network)),
      handshakes_(std::move(handshakes)),
      acceptor_(std::move(acceptor)),
      retryTimer_(network_->context()),
      tls_(std::move(tls)),
      events_(std::move(events)) {}

void ConnectionAcceptor::start() {
    if (started_ || closed_) {
        return;
    }
    started_ = true;
    events_.ready();
    acceptNext();
}

void ConnectionAcceptor::close() {
    closed_ = true;
    retryTimer_.cancel();
    asio::error_code ignored;
    acceptor_.close(ignored);
}

void ConnectionAcceptor::acceptNext() {
    acceptor_.async_accept(
        [self = shared_from_this()](const asio::error_code& error, asio::ip::tcp::socket socket) {
            self->accepted(error, std::move(socket));
        });
}

void ConnectionAcceptor::accepted(const asio::error_code& error, asio::ip::tcp::socket socket) {
    if (closed_) {
        return;
    }
    if (error) {
        if (isTemporary(error)) {
            retryLater();
        } else {
            events_.failed("The listener stopped accepting connections: " + error.message());
        }
        return;
    }
    keepFromChildProcesses(socket.native_handle());
    asio::error_code ignored;
    // Pointer moves are small and latency-bound; never hold them back to fill a segment.
    socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    if (auto handshakeSocket = movedToHandshakes(std::move(socket))) {
        events_.accepted(AsioTlsConnection::make(scheduler_, watcher_, handshakes_,
                                                 std::move(*handshakeSocket), tls_));
    }
    acceptNext();
}

// The handshake waits for its socket on the handshake thread's loop. Nothing when the socket
// cannot move there (it is closed then; the peer sees the connection end).
std::optional<asio::ip::tcp::socket> ConnectionAcceptor::movedToHandshakes(
    asio::ip::tcp::socket socket) {
    asio::error_code error;
    const auto protocol = socket.local_endpoint(error).protocol();
    if (error) {
        return std::nullopt;
    }
    const int descriptor = socket.release(error);
    if (error) {
        return std::nullopt;
    }
    asio::ip::tcp::socket moved(handshakes_->context());
    moved.assign(protocol, descriptor, error);
    if (error) {
        ::close(descriptor);
        return std::nullopt;
    }
    return moved;
}

void ConnectionAcceptor::retryLater() {
    retryTimer_.expires_after(acceptRetryDelay);
    retryTimer_.async_wait([self = shared_from_this()](const asio::error_code& error) {
        if (!error && !self->closed_) {
            self->acceptNext();
        }
    });
}

}  // namespace nimbletrace
