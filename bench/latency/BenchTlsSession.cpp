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

#include "adapters/tls_asio/PskTlsConfiguration.hpp"

namespace nimbletrace::bench {
namespace {

constexpr std::size_t readChunk = 4096;
constexpr int waitForever = -1;  // poll()'s timeout

int connectedSocket(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses) != 0) {
        return -1;
    }
    int connected = -1;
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
        setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return connected;
}

std::shared_ptr<PskTlsConfiguration> clientConfiguration(
    const BenchTlsSession::Credential& credential) {
    std::string ignored;
    auto configuration = PskTlsConfiguration::make(PskTlsConfiguration::Role::client, ignored);
    if (!configuration ||
        !configuration->setClientCredential(credential.identity, credential.key, ignored)) {
        return nullptr;
    }
    return configuration;
}

// Waits for what the session asked for; false when the time is up or poll() fails.
bool awaitReadiness(int descriptor, TlsEndpoint::Outcome wanted, int timeoutMilliseconds) {
    pollfd ready{descriptor,
                 static_cast<short>(wanted == TlsEndpoint::Outcome::wantWrite ? POLLOUT : POLLIN),
                 0};
    return poll(&ready, 1, timeoutMilliseconds) > 0;
}

bool isWait(TlsEndpoint::Outcome outcome) {
    return outcome == TlsEndpoint::Outcome::wantRead || outcome == TlsEndpoint::Outcome::wantWrite;
}

}  // namespace

std::unique_ptr<BenchTlsSession> BenchTlsSession::open(const std::string& host, std::uint16_t port,
                                                       const Credential& credential) {
    auto configuration = clientConfiguration(credential);
    const int socket = configuration ? connectedSocket(host, port) : -1;
    if (socket < 0) {
        return nullptr;
    }
    auto endpoint = TlsEndpoint::make(std::move(configuration), socket);
    if (!endpoint) {
        return nullptr;
    }
    auto outcome = endpoint->handshake();
    while (isWait(outcome)) {
        if (!awaitReadiness(endpoint->descriptor(), outcome, waitForever)) {
            return nullptr;
        }
        outcome = endpoint->handshake();
    }
    if (outcome != TlsEndpoint::Outcome::done) {
        return nullptr;
    }
    return std::unique_ptr<BenchTlsSession>(new BenchTlsSession(std::move(endpoint)));
}

BenchTlsSession::BenchTlsSession(std::unique_ptr<TlsEndpoint> endpoint)
    : endpoint_(std::move(endpoint)) {}

bool BenchTlsSession::writeLine(std::string_view line) {
    std::string framed(line);
    framed += '\n';
    const auto* data = reinterpret_cast<const std::uint8_t*>(framed.data());
    std::size_t written = 0;
    while (written < framed.size()) {
        const auto transfer = endpoint_->write(data + written, framed.size() - written);
        if (transfer.outcome == TlsEndpoint::Outcome::done) {
            written += transfer.count;
        } else if (!isWait(transfer.outcome) ||
                   !awaitReadiness(endpoint_->descriptor(), transfer.outcome, waitForever)) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> BenchTlsSession::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto wanted =
        endpoint_->hasPending() ? TlsEndpoint::Outcome::done : TlsEndpoint::Outcome::wantRead;
    while (buffered_.find('\n') == std::string::npos) {
        if (isWait(wanted)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 ||
                !awaitReadiness(endpoint_->descriptor(), wanted, static_cast<int>(left.count()))) {
                return std::nullopt;
            }
        }
        std::uint8_t chunk[readChunk];
        const auto transfer = endpoint_->read(chunk, sizeof chunk);
        wanted = transfer.outcome;
        if (transfer.outcome == TlsEndpoint::Outcome::done) {
            buffered_.append(reinterpret_cast<const char*>(chunk), transfer.count);
        } else if (!isWait(transfer.outcome)) {
            return std::nullopt;
        }
    }
    const auto end = buffered_.find('\n');
    std::string line = buffered_.substr(0, end);
    buffered_.erase(0, end + 1);
    return line;
}

}  // namespace nimbletrace::bench
