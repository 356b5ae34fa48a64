// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// wolfSSL's options.h must come first: it says how the library was built.
#include <wolfssl/options.h>
// clang-format off
#include "adapters/tls_asio/TlsEndpoint.hpp"
// clang-format on

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wolfssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace nimbletrace {
namespace {

// A whole record of the largest size TLS 1.2 allows, header included: wolfSSL asks for a
// record's header and then its body, and both then cost one system call, not two.
constexpr std::size_t readAheadCapacity = 16384 + 2048 + 5;

int asLength(std::size_t size) {
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

bool wouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

}  // namespace

std::unique_ptr<TlsEndpoint> TlsEndpoint::make(std::shared_ptr<PskTlsConfiguration> configuration,
                                               int descriptor) {
    std::unique_ptr<TlsEndpoint> endpoint(new TlsEndpoint(std::move(configuration), descriptor));
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) {
        return nullptr;  // the endpoint closes the descriptor
    }
    endpoint->ssl_ = wolfSSL_new(endpoint->configuration_->native());
    if (endpoint->ssl_ == nullptr) {
        return nullptr;
    }
    wolfSSL_SSLSetIORecv(endpoint->ssl_, receive);
    wolfSSL_SSLSetIOSend(endpoint->ssl_, send);
    wolfSSL_SetIOReadCtx(endpoint->ssl_, endpoint.get());
    wolfSSL_SetIOWriteCtx(endpoint->ssl_, endpoint.get());
    return endpoint;
}

TlsEndpoint::TlsEndpoint(std::shared_ptr<PskTlsConfiguration> configuration, int descriptor)
    : configuration_(std::move(configuration)), descriptor_(descriptor) {}

TlsEndpoint::~TlsEndpoint() {
    wolfSSL_free(ssl_);
    close(descriptor_);
}

// MSG_NOSIGNAL: a plain write() raises SIGPIPE on a connection the peer has closed, which
// would end the program.
int TlsEndpoint::send(WOLFSSL*, char* data, int length, void* self) {
    auto* endpoint = static_cast<TlsEndpoint*>(self);
    const ssize_t sent =
        ::send(endpoint->descriptor_, data, static_cast<std::size_t>(length), MSG_NOSIGNAL);
    if (sent >= 0) {
        return static_cast<int>(sent);
    }
    if (wouldBlock()) {
        return WOLFSSL_CBIO_ERR_WANT_WRITE;
    }
    endpoint->socketWasReset_ = errno == EPIPE || errno == ECONNRESET;
    return endpoint->socketWasReset_ ? WOLFSSL_CBIO_ERR_CONN_RST : WOLFSSL_CBIO_ERR_GENERAL;
}

int TlsEndpoint::receive(WOLFSSL*, char* data, int length, void* self) {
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
            endpoint->peerEndedStream_ = true;
            return WOLFSSL_CBIO_ERR_CONN_CLOSE;
        }
        if (received < 0) {
            if (wouldBlock()) {
                return WOLFSSL_CBIO_ERR_WANT_READ;
            }
            endpoint->socketWasReset_ = errno == ECONNRESET;
            return endpoint->socketWasReset_ ? WOLFSSL_CBIO_ERR_CONN_RST : WOLFSSL_CBIO_ERR_GENERAL;
        }
        endpoint->hasReceivedAny_ = true;
    }
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(length, 0)),
                                       endpoint->readAheadEnd_ - endpoint->readAheadStart_);
    std::memcpy(data, endpoint->readAhead_.get() + endpoint->readAheadStart_, count);
    endpoint->readAheadStart_ += count;
    return static_cast<int>(count);
}

TlsEndpoint::Outcome TlsEndpoint::handshake() {
    const int result = wolfSSL_negotiate(ssl_);
    return result == WOLFSSL_SUCCESS ? Outcome::done : outcomeOf(result);
}

void TlsEndpoint::noteOfferedIdentity(WOLFSSL* session, const unsigned char* identity,
                                      std::size_t length) {
    if (auto* endpoint = static_cast<TlsEndpoint*>(wolfSSL_GetIOReadCtx(session))) {
        endpoint->offeredIdentity_.assign(reinterpret_cast<const char*>(identity), length);
    }
}

TlsEndpoint::Transfer TlsEndpoint::read(std::uint8_t* data, std::size_t size) {
    const int result = wolfSSL_read(ssl_, data, asLength(size));
    if (result > 0) {
        return {Outcome::done, static_cast<std::size_t>(result)};
    }
    return {outcomeOf(result), 0};
}

TlsEndpoint::Transfer TlsEndpoint::write(const std::uint8_t* data, std::size_t size) {
    const int result = wolfSSL_write(ssl_, data, asLength(size));
    if (result > 0) {
        return {Outcome::done, static_cast<std::size_t>(result)};
    }
    return {outcomeOf(result), 0};
}

bool TlsEndpoint::hasPending() const {
    return readAheadStart_ < readAheadEnd_ || wolfSSL_pending(ssl_) > 0 ||
           wolfSSL_has_pending(ssl_) != 0;
}

// The socket's own fate comes first: wolfSSL reports a reset or an ended TCP stream in
// several ways, depending on where in a record it happened.
TlsEndpoint::Outcome TlsEndpoint::outcomeOf(int result) {
    const int error = wolfSSL_get_error(ssl_, result);
    if (error == WOLFSSL_ERROR_WANT_READ) {
        return Outcome::wantRead;
    }
    if (error == WOLFSSL_ERROR_WANT_WRITE) {
        return Outcome::wantWrite;
    }
    lastFailureWasReset_ = socketWasReset_;
    if (socketWasReset_) {
        lastError_ = "the connection was reset";
        return Outcome::failed;
    }
    if (peerEndedStream_ || error == WOLFSSL_ERROR_ZERO_RETURN) {
        lastError_ = "the peer closed the connection";
        return Outcome::ended;
    }
    lastError_ = PskTlsConfiguration::errorText(error);
    return Outcome::failed;
}

}  // namespace nimbletrace
