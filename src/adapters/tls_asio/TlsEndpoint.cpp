// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/tls_asio/TlsEndpoint.hpp"

#include <fcntl.h>
#include <openssl/err.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace nimbletrace {
namespace {

// OpenSSL's own socket BIO writes with write(), which raises SIGPIPE on a connection the peer
// has closed and would end the receiver; this one sends with MSG_NOSIGNAL instead.
int sendTo(BIO* bio, const char* data, int length) {
    BIO_clear_retry_flags(bio);
    const ssize_t sent = send(static_cast<int>(BIO_get_fd(bio, nullptr)), data,
                              static_cast<std::size_t>(length), MSG_NOSIGNAL);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        BIO_set_retry_write(bio);
    }
    return static_cast<int>(sent);
}

int receiveFrom(BIO* bio, char* data, int length) {
    BIO_clear_retry_flags(bio);
    const ssize_t received =
        recv(static_cast<int>(BIO_get_fd(bio, nullptr)), data, static_cast<std::size_t>(length), 0);
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        BIO_set_retry_read(bio);
    }
    return static_cast<int>(received);
}

long control(BIO* bio, int command, long number, void* pointer) {
    switch (command) {
        case BIO_C_SET_FD:
            BIO_set_data(
                bio, reinterpret_cast<void*>(static_cast<intptr_t>(*static_cast<int*>(pointer))));
            BIO_set_init(bio, 1);
            return 1;
        case BIO_C_GET_FD: {
            const int descriptor = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
            if (pointer) {
                *static_cast<int*>(pointer) = descriptor;
            }
            return descriptor;
        }
        case BIO_CTRL_FLUSH:
            return 1;
        default:
            (void)number;
            return 0;
    }
}

BIO_METHOD* noSignalSocketMethod() {
    static BIO_METHOD* method = [] {
        BIO_METHOD* made = BIO_meth_new(
            BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "nimbletrace socket");
        if (made) {
            BIO_meth_set_write(made, sendTo);
            BIO_meth_set_read(made, receiveFrom);
            BIO_meth_set_ctrl(made, control);
        }
        return made;
    }();
    return method;
}

}  // namespace

std::unique_ptr<TlsEndpoint> TlsEndpoint::make(SSL_CTX* context, int descriptor) {
    const int flags = fcntl(descriptor, F_GETFL);
    BIO_METHOD* method = noSignalSocketMethod();
    SSL* ssl = nullptr;
    BIO* bio = nullptr;
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0 || !method ||
        !(ssl = SSL_new(context)) || !(bio = BIO_new(method))) {
        SSL_free(ssl);
        close(descriptor);
        return nullptr;
    }
    BIO_set_fd(bio, descriptor, BIO_NOCLOSE);
    SSL_set_bio(ssl, bio, bio);  // the session owns the BIO now
    // A peer that closes TCP without close_notify has still ended its stream; the line
    // protocol drops any unfinished line either way.
    SSL_set_options(ssl, SSL_OP_IGNORE_UNEXPECTED_EOF);
    // One receive per readiness, not one for each record header and one for its body; what
    // it reads beyond a record waits in the session (EstablishedTlsStream looks there first).
    SSL_set_read_ahead(ssl, 1);
    SSL_set_accept_state(ssl);
    return std::unique_ptr<TlsEndpoint>(new TlsEndpoint(descriptor, ssl));
}

TlsEndpoint::~TlsEndpoint() {
    SSL_free(ssl_);
    close(descriptor_);
}

std::string TlsEndpoint::lastErrorText(const char* otherwise) {
    const unsigned long error = ERR_peek_last_error();
    ERR_clear_error();
    if (error == 0) {
        return otherwise;
    }
    char text[256];
    ERR_error_string_n(error, text, sizeof text);
    return text;
}

}  // namespace nimbletrace
