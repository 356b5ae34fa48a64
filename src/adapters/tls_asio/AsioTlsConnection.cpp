// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/tls_asio/AsioTlsConnection.hpp"

#include <cassert>

#include "adapters/tls_asio/EstablishedTlsStream.hpp"
#include "adapters/tls_asio/TlsHandshake.hpp"

namespace nimbletrace {
namespace {

// IPv4 peers of the dual-stack socket arrive as ::ffff:a.b.c.d; people know them as a.b.c.d,
// and the same peer over plain IPv4 must get the same address key.
asio::ip::address unmapped(asio::ip::address address) {
    // Carries one TLS connection from its socket to its end: a handshake run on the network
    // thread, then a stream that takes over reading and writing. Requests made before the stream
    // exists are queued and replayed once deliverHandshake() installs it. Completions wait in two
    // queues of their own, one for reads and one for sends, and a result goes to the oldest one
    // waiting. handshake_ and stream_ tell the phase, while cancelled_ and failed_ end it for
    // good.
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        // The conversion throws for an address that is not v4-mapped, so the check above has to
        // guard it.
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    }
    return address;
}

// Brackets keep an IPv6 address apart from the port; a mapped peer on port 5000 reads
// a.b.c.d:5000, without them.
std::string describe(const asio::ip::tcp::endpoint& endpoint) {
    const auto address = unmapped(endpoint.address());
    const std::string port = std::to_string(endpoint.port());
    if (address.is_v6()) {
        return "[" + address.to_string() + "]:" + port;
    }
    return address.to_string() + ":" + port;
}

// The description includes the port and the address does not, so two connections from one host
// differ in the first and share the second.
struct Peer {
    std::string description;
    std::string address;
};

Peer peerOf(const asio::ip::tcp::socket& socket) {
    asio::error_code error;
    const auto endpoint = socket.remote_endpoint(error);
    if (error) {
        // Peers that cannot be told apart share one key, so they compete only with each other.
        return {"unknown peer", "unknown"};
    }
    return {describe(endpoint), unmapped(endpoint.address()).to_string()};
}

}  // namespace

std::shared_ptr<AsioTlsConnection> AsioTlsConnection::make(Scheduler& scheduler,
                                                           DescriptorWatcher& watcher,
                                                           std::shared_ptr<NetworkThread> network,
                                                           asio::ip::tcp::socket socket,
                                                           std::shared_ptr<ServerTlsContext> tls) {
    // Must be read before the socket is moved into the handshake.
    Peer peer = peerOf(socket);
    auto handshake = std::make_shared<TlsHandshake>(scheduler, std::move(network),
                                                    std::move(socket), std::move(tls));
    std::shared_ptr<AsioTlsConnection> connection(new AsioTlsConnection(
        scheduler, watcher, handshake, std::move(peer.description), std::move(peer.address)));
    handshake->setOwner(connection);
    return connection;
}

AsioTlsConnection::AsioTlsConnection(Scheduler& scheduler, DescriptorWatcher& watcher,
                                     std::shared_ptr<TlsHandshake> handshake, std::string peer,
                                     std::string peerAddress)
    : scheduler_(scheduler),
      watcher_(watcher),
      handshake_(std::move(handshake)),
      peer_(std::move(peer)),
      peerAddress_(std::move(peerAddress)) {}

// The posted task holds its own reference, so the handshake outlives this object until it is
// closed on the network thread. The stream may be closed a second time here, since cancel() leaves
// stream_ set. Completions still waiting are dropped uncalled.
AsioTlsConnection::~AsioTlsConnection() {
    if (handshake_) {
        handshake_->network().post([handshake = handshake_] { handshake->close(); });
    }
    if (stream_) {
        stream_->close();
    }
}

// A state reported while no handler is set is lost, so set it before start().
void AsioTlsConnection::setStateHandler(std::function<void(const StateChange&)> handler) {
    stateHandler_ = std::move(handler);
}

void AsioTlsConnection::start() {
    if (started_ || cancelled_ || !handshake_) {
        return;
    }
    assert(!handshake_->network().isCurrentThread());
    started_ = true;
    handshake_->network().post([handshake = handshake_] { handshake->start(); });
}

void AsioTlsConnection::receive(std::size_t maximum, std::function<void(Received)> completion) {
    // Queued before the request is passed on, so the completion is in place whenever the result
    // arrives, and even a closed connection answers it.
    receiveCompletions_.push_back(std::move(completion));
    if (cancelled_ || failed_) {
        answerPendingLater("the connection is closed");
    } else if (stream_) {
        stream_->read(maximum);
    } else {
        earlyReads_.push_back(maximum);
    }
}

void AsioTlsConnection::send(Bytes content, std::function<void()> completion) {
    sendCompletions_.push_back(std::move(completion));
    if (cancelled_ || failed_) {
        answerPendingLater("the connection is closed");
    } else if (stream_) {
        stream_->write(std::move(content));
    } else {
        earlyWrites_.push_back(std::move(content));
    }
}

void AsioTlsConnection::cancel() {
    if (cancelled_) {
        return;
    }
    // Set first, so a handshake result or failure that arrives afterwards is ignored.
    cancelled_ = true;
    if (handshake_) {
        handshake_->network().post([handshake = handshake_] { handshake->close(); });
        handshake_.reset();
    }
    if (stream_) {
        stream_->close();
    }
    answerPendingLater("the connection is closed");
    // Holds the connection weakly: if its last owner lets go before this runs, the cancellation is
    // not reported.
    scheduler_.post([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->reportState({State::cancelled, {}});
        }
    });
}

// Completions are never called from inside the call that asked for them.
void AsioTlsConnection::answerPendingLater(const std::string& errorText) {
    scheduler_.post([weak = weak_from_this(), errorText] {
        auto self = weak.lock();
        // The strong reference keeps the connection alive while completions run, even if one drops
        // the last other owner. A request made inside a completion joins the queue and is answered
        // by this same loop, so completions must stop asking once they hear an error.
        while (self && !self->receiveCompletions_.empty()) {
            self->deliverReceived({std::nullopt, false, errorText});
        }
        // Sends are completed without an error; the failure or cancellation is told through the
        // state handler.
        while (self && !self->sendCompletions_.empty()) {
            self->deliverSent();
        }
    });
}

void AsioTlsConnection::deliverHandshake(std::shared_ptr<TlsEndpoint> endpoint) {
    handshake_.reset();
    if (cancelled_ || failed_) {
        return;  // dropping the endpoint closes the connection
    }
    // The stream belongs to this object, so a strong reference in its events would form a cycle
    // and neither would be freed.
    const std::weak_ptr<AsioTlsConnection> weak = weak_from_this();
    stream_ = std::make_shared<EstablishedTlsStream>(
        watcher_, std::move(endpoint),
        EstablishedTlsStream::Events{
            .received =
                [weak](Received received) {
                    if (auto self = weak.lock()) {
                        self->deliverReceived(std::move(received));
                    }
                },
            // Sends complete later, as a post, so that send() never calls back into the
            // session that is sending.
            .sent =
                [&scheduler = scheduler_, weak] {
                    // Uses the scheduler by reference, without touching the connection, which may
                    // be gone by now; the scheduler must therefore outlive the stream.
                    scheduler.post([weak] {
                        if (auto self = weak.lock()) {
                            self->deliverSent();
                        }
                    });
                },
            .failed =
                [weak](const std::string& errorText) {
                    if (auto self = weak.lock()) {
                        self->deliverState({State::failed, errorText});
                    }
                },
        });
    stream_->start();
    // Told once stream_ is set, so a handler that calls receive() or send() at once reaches the
    // stream.
    reportState({State::ready, {}});
    // Just the sizes are replayed, as the completions already wait in receiveCompletions_: after
    // early calls for 10 and 20 bytes, the first result answers the call for 10.
    for (; !earlyReads_.empty() && stream_; earlyReads_.pop_front()) {
        stream_->read(earlyReads_.front());
    }
    for (; !earlyWrites_.empty() && stream_; earlyWrites_.pop_front()) {
        stream_->write(std::move(earlyWrites_.front()));
    }
}

void AsioTlsConnection::deliverState(const StateChange& change) {
    // After cancel() only the cancellation is told; a handshake that was aborted by it is not
    // a failure of the peer's.
    if (cancelled_ || failed_) {
        return;
    }
    if (change.state == State::handshaking && (stream_ || !handshake_)) {
        return;  // the handshake is already over
    }
    failed_ = change.state == State::failed;
    if (failed_) {
        handshake_.reset();
        // Requests the stream never got can only be answered here. The answers are posted, so the
        // handler below hears of the failure first.
        if (earlyReads_.size() + earlyWrites_.size() > 0) {
            earlyReads_.clear();
            earlyWrites_.clear();
            answerPendingLater(change.errorText);
        }
    }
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
    // Taken off the queue before it is called, because the completion may call receive() again or
    // drop this connection. An empty completion still uses up its result.
    auto completion = std::move(receiveCompletions_.front());
    receiveCompletions_.pop_front();
    if (completion) {
        completion(std::move(received));
    }
}

void AsioTlsConnection::deliverSent() {
    // Happens when the stream reports a send that cancel() has already had answered.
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
