// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "adapters/tls_asio/TlsEndpoint.hpp"
#include "ports/SecretItemAccess.hpp"

namespace nimbletrace::bench {

/// A blocking TLS 1.2 pre-shared-key client connection for the bench: no event loop between
/// the caller and the socket (it waits in poll() only when the session asks to), so the time
/// taken just before writeLine() is the time the bytes left. Nothing here is shared between
/// threads; each thread makes its own sessions.
class BenchTlsSession {
  public:
    struct Credential {
        std::string identity;
        Bytes key;  // secret: never printed
    };

    /// Connects over TCP (no Nagle delay) and completes the handshake; nothing on failure.
    static std::unique_ptr<BenchTlsSession> open(const std::string& host, std::uint16_t port,
                                                 const Credential& credential);
    BenchTlsSession(const BenchTlsSession&) = delete;
    BenchTlsSession& operator=(const BenchTlsSession&) = delete;

    bool writeLine(std::string_view line);
    /// The next line the receiver sends, without its line feed; nothing when the connection
    /// ends or `timeout` passes first.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);

  private:
    explicit BenchTlsSession(std::unique_ptr<TlsEndpoint> endpoint);

    std::unique_ptr<TlsEndpoint> endpoint_;
    std::string buffered_;
};

}  // namespace nimbletrace::bench
