// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/tls_asio/ConnectionAcceptor.hpp"

#include <asio/error.hpp>

#include <chrono>

#include "adapters/tls_asio/CloseOnExec.hpp"

namespace nimbletrace {
namespace {

// Out of descriptors or memory, accepting again at once would spin; a short pause lets
// closing connections give some back.
constexpr auto acceptRetryDelay = std::chrono::milliseconds(100);

// These errors leave the listening socket usable: resources ran short, or a peer gave up before
// its connection was accepted. Other errors end the loop in accepted().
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
    // The socket has been listening since it was made, so peers that connected earlier wait in its
    // backlog for the first accept.
    events_.ready();
    acceptNext();
}

void ConnectionAcceptor::close() {
    // Closing cannot recall a handler that is already queued with success, so the handlers test
    // this flag as well as their error.
    closed_ = true;
    retryTimer_.cancel();
    asio::error_code ignored;
    acceptor_.close(ignored);
}

// The accepted socket belongs to the handshake thread's loop, where its handshake waits.
void ConnectionAcceptor::acceptNext() {
    acceptor_.async_accept(
        handshakes_->context(),
        [self = shared_from_this()](const asio::error_code& error, asio::ip::tcp::socket socket) {
            self->accepted(error, std::move(socket));
        });
}

void ConnectionAcceptor::accepted(const asio::error_code& error, asio::ip::tcp::socket socket) {
    // An accept that completed just before close() still arrives here; returning destroys its
    // socket, which closes it.
    if (closed_) {
        return;
    }
    if (error) {
        if (isTemporary(error)) {
            retryLater();
        } else {
            // No new accept is armed after this, so the loop is over.
            events_.failed("The listener stopped accepting connections: " + error.message());
        }
        return;
    }
    keepFromChildProcesses(socket.native_handle());
    asio::error_code ignored;
    // Pointer moves are small and latency-bound; never hold them back to fill a segment.
    socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    events_.accepted(
        AsioTlsConnection::make(scheduler_, watcher_, handshakes_, std::move(socket), tls_));
    acceptNext();
}

void ConnectionAcceptor::retryLater() {
    retryTimer_.expires_after(acceptRetryDelay);
    retryTimer_.async_wait([self = shared_from_this()](const asio::error_code& error) {
        // A timer that expired just before close() reports no error, hence the second test.
        if (!error && !self->closed_) {
            self->acceptNext();
        }
    });
}

}  // namespace nimbletrace
