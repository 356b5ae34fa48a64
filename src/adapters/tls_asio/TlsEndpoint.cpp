// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/tls_asio/TlsEndpoint.hpp"

#include <fcntl.h>
#include <mbedtls/net_sockets.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace nimbletrace {
namespace {

// A whole record of the largest size TLS 1.2 allows, header included: a controller's message
// and its record header then arrive with one receive.
constexpr std::size_t readAheadCapacity = 16384 + 2048 + 5;

int asResult(std::size_t count) {
    return static_cast<int>(std::min<std::size_t>(count, INT_MAX));
}

bool wouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

}  // namespace

std::unique_ptr<TlsEndpoint> TlsEndpoint::make(std::shared_ptr<PskTlsConfiguration> configuration,
                                               int descriptor) {
    std::unique_ptr<TlsEndpoint> endpoint(new TlsEndpoint(std::move(configuration), descriptor));
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0 ||
        mbedtls_ssl_setup(&endpoint->ssl_, endpoint->configuration_->native()) != 0) {
        return nullptr;  // the endpoint closes the descriptor
    }
    mbedtls_ssl_set_bio(&endpoint->ssl_, endpoint.get(), send, receive, nullptr);
    return endpoint;
}

TlsEndpoint::TlsEndpoint(std::shared_ptr<PskTlsConfiguration> configuration, int descriptor)
    : configuration_(std::move(configuration)), descriptor_(descriptor) {
    mbedtls_ssl_init(&ssl_);
}

TlsEndpoint::~TlsEndpoint() {
    mbedtls_ssl_free(&ssl_);
    close(descriptor_);
}

// MSG_NOSIGNAL: a plain write() raises SIGPIPE on a connection the peer has closed, which
// would end the program.
int TlsEndpoint::send(void* self, const unsigned char* data, std::size_t length) {
    auto* endpoint = static_cast<TlsEndpoint*>(self);
    const ssize_t sent = ::send(endpoint->descriptor_, data, length, MSG_NOSIGNAL);
    if (sent >= 0) {
        return asResult(static_cast<std::size_t>(sent));
    }
    if (wouldBlock()) {
        return MBEDTLS_ERR_SSL_WANT_WRITE;
    }
    return errno == EPIPE || errno == ECONNRESET ? MBEDTLS_ERR_NET_CONN_RESET
                                                 : MBEDTLS_ERR_NET_SEND_FAILED;
}

int TlsEndpoint::receive(void* self, unsigned char* data, std::size_t length) {
    auto* endpoint = static_cast<TlsEndpoint*>(self);
    if (endpoint->readAheadStart_ == endpoint->readAheadEnd_) {
        if (!endpoint->readAhead_) {
            endpoint->readAhead_ =
                std::make_unique_for_overwrite<std::uint8_t[]>(readAheadCapacity);
        }
        const ssize_t received =
            recv(endpoint->descriptor_, endpoint->readAhead_.get(), readAheadCapacity, 0);
        endpoint->readAheadStart_ = 0;
        endpoint->readAheadEnd_ = received > 0 ? static_cast<std::size_t>(received) : 0;
        if (received == 0) {
            return 0;  // the peer ended the TCP stream
        }
        if (received < 0) {
            if (wouldBlock()) {
                return MBEDTLS_ERR_SSL_WANT_READ;
            }
            return errno == ECONNRESET ? MBEDTLS_ERR_NET_CONN_RESET : MBEDTLS_ERR_NET_RECV_FAILED;
        }
        endpoint->hasReceivedAny_ = true;
    }
    const std::size_t count = std::min(length, endpoint->readAheadEnd_ - endpoint->readAheadStart_);
    std::memcpy(data, endpoint->readAhead_.get() + endpoint->readAheadStart_, count);
    endpoint->readAheadStart_ += count;
    return asResult(count);
}

namespace {

// mbed TLS 2.28 calls the server's key lookup with the session alone and has no room for data
// of the caller's own on it; the lookup runs inside mbedtls_ssl_handshake on this thread.
thread_local TlsEndpoint* endpointInHandshake = nullptr;

}  // namespace

TlsEndpoint::Outcome TlsEndpoint::handshake() {
    endpointInHandshake = this;
    const int result = mbedtls_ssl_handshake(&ssl_);
    endpointInHandshake = nullptr;
    return outcomeOf(result);
}

void TlsEndpoint::noteOfferedIdentity(const unsigned char* identity, std::size_t length) {
    if (endpointInHandshake != nullptr) {
        endpointInHandshake->offeredIdentity_.assign(reinterpret_cast<const char*>(identity),
                                                     length);
    }
}

TlsEndpoint::Transfer TlsEndpoint::read(std::uint8_t* data, std::size_t size) {
    const int result = mbedtls_ssl_read(&ssl_, data, size);
    if (result > 0) {
        return {Outcome::done, static_cast<std::size_t>(result)};
    }
    return {result == 0 ? Outcome::ended : outcomeOf(result), 0};
}

TlsEndpoint::Transfer TlsEndpoint::write(const std::uint8_t* data, std::size_t size) {
    const int result = mbedtls_ssl_write(&ssl_, data, size);
    if (result >= 0) {
        return {Outcome::done, static_cast<std::size_t>(result)};
    }
    return {outcomeOf(result), 0};
}

bool TlsEndpoint::hasPending() const {
    return readAheadStart_ < readAheadEnd_ || mbedtls_ssl_get_bytes_avail(&ssl_) > 0 ||
           mbedtls_ssl_check_pending(&ssl_) != 0;
}

TlsEndpoint::Outcome TlsEndpoint::outcomeOf(int result) {
    lastFailureWasReset_ = result == MBEDTLS_ERR_NET_CONN_RESET;
    switch (result) {
        case 0:
            return Outcome::done;
        case MBEDTLS_ERR_SSL_WANT_READ:
            return Outcome::wantRead;
        case MBEDTLS_ERR_SSL_WANT_WRITE:
            return Outcome::wantWrite;
        case MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY:
        case MBEDTLS_ERR_SSL_CONN_EOF:
            lastError_ = "the peer closed the connection";
            return Outcome::ended;
        case MBEDTLS_ERR_NET_CONN_RESET:
            lastError_ = "the connection was reset";
            return Outcome::failed;
        default:
            lastError_ = PskTlsConfiguration::errorText(result);
            return Outcome::failed;
    }
}

}  // namespace nimbletrace
