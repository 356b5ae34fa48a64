// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/tls_asio/TlsHandshake.hpp"

#include "adapters/tls_asio/AsioTlsConnection.hpp"

namespace nimbletrace {
namespace {

using State = TransportConnection::State;

}  // namespace

// Drives one TLS handshake as a loop of attempts: start() makes the first step(), and an attempt
// that needs the socket waits for readiness and then steps again. The loop ends in succeed(),
// fail() or close(), which set the phase to finished and detach the socket from the descriptor
// before the endpoint is handed over or destroyed. Outcomes are posted through the scheduler, so
// setOwner() must come before start().
TlsHandshake::TlsHandshake(Scheduler& scheduler, std::shared_ptr<NetworkThread> network,
                           asio::ip::tcp::socket socket, std::shared_ptr<ServerTlsContext> tls)
    : scheduler_(scheduler),
      network_(std::move(network)),
      tls_(std::move(tls)),
      socket_(std::move(socket)),
      endpoint_(TlsEndpoint::make(tls_->configuration(), socket_.native_handle())) {
    // The null endpoint is kept until start(), which reports the failure once an owner can be set.
    if (!endpoint_) {
        releaseSocket();  // make() closed the descriptor
    }
}

// Members are destroyed only after this body, so the socket has let go of the descriptor before
// endpoint_ closes it; otherwise its own destructor would close the same number again.
TlsHandshake::~TlsHandshake() {
    releaseSocket();
}

void TlsHandshake::releaseSocket() {
    if (socket_.is_open()) {
        asio::error_code ignored;
        socket_.release(ignored);
    }
}

void TlsHandshake::start() {
    if (phase_ != Phase::created) {
        return;
    }
    phase_ = Phase::handshaking;
    if (!endpoint_) {
        fail("TLS handshake failed: the TLS session could not be made");
        return;
    }
    step();
}

void TlsHandshake::step() {
    if (phase_ != Phase::handshaking) {
        return;
    }
    const auto outcome = endpoint_->handshake();
    // Must come before the switch: succeed() moves endpoint_ away and fail() resets it, while this
    // call reads it. It also queues the handshaking state ahead of the final result.
    reportFirstBytes();
    switch (outcome) {
        case TlsEndpoint::Outcome::done:
            succeed();
            return;
        case TlsEndpoint::Outcome::wantRead:
            awaitSocket(asio::socket_base::wait_read);
            return;
        case TlsEndpoint::Outcome::wantWrite:
            awaitSocket(asio::socket_base::wait_write);
            return;
        case TlsEndpoint::Outcome::ended:
            fail("TLS handshake failed: the peer closed the connection");
            return;
        case TlsEndpoint::Outcome::failed:
            fail("TLS handshake failed: " + endpoint_->lastErrorText());
            return;
    }
}

void TlsHandshake::awaitSocket(asio::socket_base::wait_type wait) {
    // The captured self keeps this object alive while the wait is pending. A wait that had already
    // completed when close() ran can still arrive without an error; step() then returns on the
    // finished phase.
    socket_.async_wait(wait, [self = shared_from_this()](const asio::error_code& error) {
        if (error) {
            if (error != asio::error::operation_aborted) {
                self->fail("TLS handshake failed: " + error.message());
            }
            return;
        }
        self->step();
    });
}

// The receiver gives a peer a few seconds to begin its handshake: it says when the first
// bytes were taken, once.
void TlsHandshake::reportFirstBytes() {
    if (reportedFirstBytes_ || !endpoint_->hasReceivedAny()) {
        return;
    }
    reportedFirstBytes_ = true;
    scheduler_.post([owner = owner_] {
        if (auto connection = owner.lock()) {
            connection->deliverState({State::handshaking, {}});
        }
    });
}

void TlsHandshake::succeed() {
    phase_ = Phase::finished;
    releaseSocket();  // from now on only the main thread touches the connection
    // Shared ownership lets the posted lambda be copied; if the owner is gone, dropping the last
    // copy destroys the session.
    std::shared_ptr<TlsEndpoint> endpoint(std::move(endpoint_));
    scheduler_.post([owner = owner_, endpoint] {
        if (auto connection = owner.lock()) {
            connection->deliverHandshake(endpoint);
        }
    });
}

void TlsHandshake::fail(const std::string& text) {
    phase_ = Phase::finished;
    releaseSocket();
    endpoint_.reset();  // closes the connection
    scheduler_.post([owner = owner_, text] {
        if (auto connection = owner.lock()) {
            connection->deliverState({State::failed, text});
        }
    });
}

void TlsHandshake::close() {
    if (phase_ == Phase::finished) {
        return;
    }
    phase_ = Phase::finished;
    releaseSocket();  // its wait ends aborted
    endpoint_.reset();
}

}  // namespace nimbletrace
