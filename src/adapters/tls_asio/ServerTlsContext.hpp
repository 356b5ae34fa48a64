// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <asio/ssl/context.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ports/TransportListener.hpp"

namespace nimbletrace {

/// The server side of TLS for one listener: TLS 1.2 only, DHE-PSK-AES128-GCM-SHA256 only, no
/// tickets, no session cache, no renegotiation, and the key chosen by the client's identity
/// among this listener's keys. Connections keep it alive after their listener is gone.
class ServerTlsContext {
  public:
    struct Creation {
        std::shared_ptr<ServerTlsContext> context;  // nothing when OpenSSL refused a setting
        std::string errorText;
    };

    static Creation make(const TLSParameters& parameters);

    ServerTlsContext(const ServerTlsContext&) = delete;
    ServerTlsContext& operator=(const ServerTlsContext&) = delete;

    asio::ssl::context& native() { return context_; }

    /// The key registered for identity, if any.
    const PreSharedKey* keyFor(const std::string& identity) const;

    /// The pre-shared key identity the client of `ssl` offered, known or not; empty when it
    /// offered none (yet). Lets a failed handshake say whether a pairing or a resume failed.
    static std::string offeredIdentity(SSL* ssl);

  private:
    explicit ServerTlsContext(std::vector<PreSharedKey> keys);

    std::optional<std::string> configure();

    std::vector<PreSharedKey> keys_;
    asio::ssl::context context_;
};

}  // namespace nimbletrace
