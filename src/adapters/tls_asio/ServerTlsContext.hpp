// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "adapters/tls_asio/PskTlsConfiguration.hpp"
#include "ports/TransportListener.hpp"

namespace nimbletrace {

/// The server side of TLS for one listener: the shared settings (PskTlsConfiguration), a
/// Diffie-Hellman group of 2048 bits, and the key chosen by the client's identity among this
/// listener's keys. Connections keep it alive after their listener is gone.
class ServerTlsContext {
  public:
    struct Creation {
        std::shared_ptr<ServerTlsContext> context;  // nothing when the TLS library refused
        std::string errorText;
    };

    static Creation make(const TLSParameters& parameters);

    ServerTlsContext(const ServerTlsContext&) = delete;
    ServerTlsContext& operator=(const ServerTlsContext&) = delete;

    const std::shared_ptr<PskTlsConfiguration>& configuration() const { return configuration_; }

    /// The key registered for identity, if any.
    const PreSharedKey* keyFor(const unsigned char* identity, std::size_t length) const;

  private:
    ServerTlsContext(std::vector<PreSharedKey> keys,
                     std::shared_ptr<PskTlsConfiguration> configuration);

    std::vector<PreSharedKey> keys_;
    // Outlives this context while an established session holds it; only a handshake, which
    // holds this context, looks keys up through it.
    std::shared_ptr<PskTlsConfiguration> configuration_;
};

}  // namespace nimbletrace
