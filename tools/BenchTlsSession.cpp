// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "BenchTlsSession.hpp"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace nimbletrace::controller {
namespace {

constexpr const char* cipherSuite = "DHE-PSK-AES128-GCM-SHA256";
constexpr std::size_t readChunk = 4096;

int connectedSocket(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    // Without a socket type, getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses) != 0) {
        return -1;
    }
    int connected = -1;
    // Tries the addresses in the resolver's order and stops at the first that connects; a failed
    // candidate is closed before the next.
    for (auto* address = addresses; address && connected < 0; address = address->ai_next) {
        const int candidate =
            socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (candidate >= 0 && connect(candidate, address->ai_addr, address->ai_addrlen) == 0) {
            connected = candidate;
        } else if (candidate >= 0) {
            close(candidate);
        }
    }
    freeaddrinfo(addresses);
    if (connected >= 0) {
        const int on = 1;
        // Sends small lines at once, where Nagle's algorithm could hold them back for an
        // acknowledgement.
        setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return connected;
}

// Called by OpenSSL during the handshake to fill in the identity and key; the return value is the
// key length.
unsigned int pskFor(SSL* ssl, const char* /*hint*/, char* identity, unsigned int maximumIdentity,
                    unsigned char* psk, unsigned int maximumKey) {
    const auto* credential = static_cast<const BenchTlsSession::Credential*>(SSL_get_app_data(ssl));
    // The identity needs room for its terminating zero, hence >= there and > for the key: a limit
    // of 128 admits 127 characters.
    if (credential == nullptr || credential->identity.size() >= maximumIdentity ||
        credential->key.size() > maximumKey || credential->key.empty()) {
        // Zero means no key, which makes the handshake fail.
        return 0;
    }
    std::memcpy(identity, credential->identity.c_str(), credential->identity.size() + 1);
    std::memcpy(psk, credential->key.data(), credential->key.size());
    return static_cast<unsigned int>(credential->key.size());
}

}  // namespace

std::unique_ptr<BenchTlsSession> BenchTlsSession::open(const std::string& host, std::uint16_t port,
                                                       const Credential& credential) {
    const int socket = connectedSocket(host, port);
    if (socket < 0) {
        return nullptr;
    }
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL* ssl = context ? SSL_new(context) : nullptr;
    // Takes ownership before ssl is checked, so each later return frees everything through the
    // destructor. Its OpenSSL calls accept null.
    std::unique_ptr<BenchTlsSession> session(new BenchTlsSession(socket, context, ssl));
    if (!ssl) {
        return nullptr;
    }
    // Pinned to 1.2, because the cipher list set below does not govern TLS 1.3 suites.
    SSL_set_min_proto_version(ssl, TLS1_2_VERSION);
    SSL_set_max_proto_version(ssl, TLS1_2_VERSION);
    SSL_set_cipher_list(ssl, cipherSuite);
    // The credential outlives the handshake, the only time the callback runs.
    SSL_set_app_data(ssl, const_cast<Credential*>(&credential));
    SSL_set_psk_client_callback(ssl, pskFor);
    SSL_set_fd(ssl, socket);
    if (SSL_connect(ssl) != 1) {
        return nullptr;
    }
    // The caller's credential may go away after this, so no pointer to it is kept.
    SSL_set_app_data(ssl, nullptr);
    return session;
}

BenchTlsSession::BenchTlsSession(int socket, SSL_CTX* context, SSL* ssl)
    : socket_(socket), context_(context), ssl_(ssl) {}

BenchTlsSession::~BenchTlsSession() {
    SSL_free(ssl_);
    SSL_CTX_free(context_);
    // SSL_set_fd leaves the descriptor with the caller, so SSL_free does not close it.
    close(socket_);
}

bool BenchTlsSession::writeLine(std::string_view line) {
    std::string framed(line);
    framed += '\n';
    return SSL_write(ssl_, framed.data(), static_cast<int>(framed.size())) ==
           static_cast<int>(framed.size());
}

std::optional<std::string> BenchTlsSession::readLine(std::chrono::milliseconds timeout) {
    // One deadline for the whole line, however many chunks it takes.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (buffered_.find('\n') == std::string::npos) {
        // Bytes OpenSSL has already decrypted are invisible to poll, which could wait for nothing
        // while they sit there.
        if (SSL_pending(ssl_) == 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd readable{socket_, POLLIN, 0};
            if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
                // A partial line stays in buffered_, and the next call carries on from it.
                return std::nullopt;
            }
        }
        char chunk[readChunk];
        const int count = SSL_read(ssl_, chunk, sizeof chunk);
        if (count <= 0) {
            return std::nullopt;
        }
        buffered_.append(chunk, static_cast<std::size_t>(count));
    }
    const auto end = buffered_.find('\n');
    std::string line = buffered_.substr(0, end);
    // Drops the line with its newline and keeps the rest: "a\nb" returns "a" and leaves "b" for
    // the next call.
    buffered_.erase(0, end + 1);
    return line;
}

}  // namespace nimbletrace::controller
