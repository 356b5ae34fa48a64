// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/tls_asio/AsioTlsListener.hpp"

#include <asio/ip/v6_only.hpp>

#include <cassert>
#include <future>

#include "adapters/tls_asio/CloseOnExec.hpp"

#include "adapters/tls_asio/ConnectionAcceptor.hpp"
#include "core/service/SharedPortRange.hpp"

namespace nimbletrace {
namespace {

using asio::ip::tcp;

// One socket for both families where the system has IPv6; IPv4 alone where it does not.
std::optional<tcp::acceptor> openAcceptor(asio::io_context& context, std::uint16_t port,
                                          asio::error_code& error) {
    // The steps below share one error, and each runs only while it is clear, so the caller gets
    // the first failure that ended the setup.
    tcp::acceptor acceptor(context);
    tcp::endpoint endpoint(tcp::v6(), port);
    acceptor.open(tcp::v6(), error);
    if (error) {
        // Opening for IPv4 overwrites the IPv6 error, so a failed IPv6 attempt counts only if IPv4
        // fails too.
        endpoint = tcp::endpoint(tcp::v4(), port);
        acceptor.open(tcp::v4(), error);
    } else {
        // Must come before the bind. It sets dual-stack use explicitly, since the default differs
        // between systems.
        acceptor.set_option(asio::ip::v6_only(false), error);
    }
    if (!error) {
        keepFromChildProcesses(acceptor.native_handle());
        // Also has to precede the bind to have an effect on it.
        acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    }
    if (!error) {
        acceptor.bind(endpoint, error);
    }
    if (!error) {
        acceptor.listen(tcp::socket::max_listen_connections, error);
    }
    if (error) {
        return std::nullopt;
    }
    return acceptor;
}

// Probes by really binding and listening on a throwaway context. The temporary acceptor closes at
// the end of its statement, so the port is held only for a moment. An error other than
// address_in_use, such as a refused permission, counts as not held.
bool isHeld(std::uint16_t port) {
    asio::io_context context;
    asio::error_code error;
    openAcceptor(context, port, error);
    return error == asio::error::address_in_use;
}

/// A port another user's receiver may hold: the one of the shared range to save instead.
std::string freePortHint(std::uint16_t port, const asio::error_code& error) {
    if (error != asio::error::address_in_use) {
        return {};
    }
    // The probe reserves nothing: another process can still take the suggested port before it is
    // used.
    const auto free = SharedPortRange::nextFree(port, isHeld);
    if (!free) {
        return {};
    }
    return SharedPortRange::freePortSentence(*free);
}

std::string listenErrorText(std::uint16_t port, const asio::error_code& error) {
    // Port 0 lets the system choose, so there is no number worth naming.
    if (port == 0) {
        return "The receiver could not listen for connections: " + error.message() + ".";
    }
    return "The receiver could not listen on port " + std::to_string(port) + ": " +
           error.message() + "." + freePortHint(port, error);
}

}  // namespace

AsioTlsListener::Creation AsioTlsListener::make(Scheduler& scheduler, DescriptorWatcher& watcher,
                                                std::shared_ptr<NetworkThread> network,
                                                std::shared_ptr<NetworkThread> handshakes,
                                                const TLSParameters& parameters,
                                                std::uint16_t port) {
    // The TLS context comes first, so unusable parameters fail before a port is taken.
    auto tls = ServerTlsContext::make(parameters);
    if (!tls.context) {
        return Creation{nullptr, tls.errorText};
    }
    asio::error_code error;
    auto acceptor = openAcceptor(network->context(), port, error);
    if (!acceptor) {
        return Creation{nullptr, listenErrorText(port, error)};
    }
    // Read back from the socket: when port is 0, only the bound endpoint knows the number the
    // system picked.
    const std::uint16_t boundPort = acceptor->local_endpoint(error).port();
    std::unique_ptr<AsioTlsListener> listener(new AsioTlsListener(scheduler, network, boundPort));

    // Held weakly, so an event still queued when the listener goes away finds nothing to call.
    std::weak_ptr<Handlers> handlers = listener->handlers_;
    // These callbacks run on the network thread and touch no handler there. Each posts to the
    // scheduler, and the handlers are looked up only inside the posted task, which is why they
    // need no lock.
    ConnectionAcceptor::Events events{
        .ready =
            [&scheduler, handlers] {
                scheduler.post([handlers] { report(handlers, {State::ready, {}}); });
            },
        .accepted =
            [&scheduler, handlers](std::shared_ptr<AsioTlsConnection> connection) {
                scheduler.post([handlers, connection = std::move(connection)] {
                    // Without a taker the connection is dropped here, which closes it.
                    auto alive = handlers.lock();
                    if (alive && !alive->cancelled && alive->newConnection) {
                        auto handler = alive->newConnection;
                        handler(connection);
                    }
                });
            },
        .failed =
            [&scheduler, handlers](std::string errorText) {
                scheduler.post([handlers, errorText = std::move(errorText)] {
                    report(handlers, {State::failed, errorText});
                });
            },
    };
    listener->acceptor_ = std::make_shared<ConnectionAcceptor>(
        scheduler, watcher, std::move(network), std::move(handshakes), std::move(*acceptor),
        std::move(tls.context), std::move(events));
    return Creation{std::move(listener), {}};
}

AsioTlsListener::AsioTlsListener(Scheduler& scheduler, std::shared_ptr<NetworkThread> network,
                                 std::uint16_t port)
    : scheduler_(scheduler), network_(std::move(network)), port_(port) {}

AsioTlsListener::~AsioTlsListener() {
    // Released before the close is posted, so reports already queued are dropped. Unlike cancel(),
    // nothing waits here; the task's own reference keeps the acceptor alive until it has closed.
    handlers_.reset();
    network_->post([acceptor = acceptor_] { acceptor->close(); });
}

void AsioTlsListener::setStateHandler(std::function<void(const StateChange&)> handler) {
    handlers_->state = std::move(handler);
}

void AsioTlsListener::setNewConnectionHandler(
    std::function<void(std::shared_ptr<TransportConnection>)> handler) {
    handlers_->newConnection = std::move(handler);
}

void AsioTlsListener::clearHandlers() {
    handlers_->state = nullptr;
    handlers_->newConnection = nullptr;
}

void AsioTlsListener::start() {
    assert(!network_->isCurrentThread());
    if (started_ || cancelled_) {
        return;
    }
    started_ = true;
    network_->post([acceptor = acceptor_] { acceptor->start(); });
}

void AsioTlsListener::closeAcceptorAndWait() {
    // A task dropped unrun (the network thread has stopped) breaks the promise, which also
    // ends the wait.
    auto closed = std::make_shared<std::promise<void>>();
    // Taken before the promise is moved into the task below.
    auto done = closed->get_future();
    // The move leaves the task as the promise's only owner. A reference kept here would stop a
    // dropped task from breaking the promise, and the wait would never end.
    network_->post([acceptor = acceptor_, closed = std::move(closed)] {
        acceptor->close();
        closed->set_value();
    });
    done.wait();
}

void AsioTlsListener::cancel() {
    // On the network thread the wait below would block the very thread that has to run the close.
    assert(!network_->isCurrentThread());
    if (cancelled_) {
        return;
    }
    cancelled_ = true;
    // Seen by tasks already queued: a ready or accepted event posted before this point is then
    // discarded.
    handlers_->cancelled = true;
    // Only the accepting socket closes; connections own their sockets and live on. Wait for
    // it: a listener rebuilt on the same fixed port binds right after this returns.
    closeAcceptorAndWait();
    // Posted rather than called, so the state handler does not run inside cancel().
    scheduler_.post([handlers = std::weak_ptr<Handlers>(handlers_)] {
        report(handlers, {State::cancelled, {}});
    });
}

void AsioTlsListener::report(const std::weak_ptr<Handlers>& handlers, const StateChange& change) {
    // This reference keeps the Handlers alive through the call, even if the handler destroys the
    // listener. With ready queued and cancel() called before it runs, ready stops here and only
    // cancelled gets through.
    auto alive = handlers.lock();
    if (!alive || !alive->state || (alive->cancelled && change.state != State::cancelled)) {
        return;
    }
    auto handler = alive->state;  // the handler may clear itself or drop the listener
    handler(change);
}

}  // namespace nimbletrace
