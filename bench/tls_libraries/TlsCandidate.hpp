// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nimbletrace::bench {

/// The one pre-shared key and the identity that selects it.
struct PskCredential {
    std::vector<std::uint8_t> identity;
    std::vector<std::uint8_t> key;
};

/// One TLS library, set up as the receiver needs it: TLS 1.2 only, the one suite
/// TLS_DHE_PSK_WITH_AES_128_GCM_SHA256, RFC 7919 ffdhe2048, no tickets, no session cache, no
/// renegotiation, the key chosen by the client's identity. Both ends run blocking on a connected
/// stream socket: a full handshake, then one application byte from the client and one back.
class TlsCandidate {
  public:
    virtual ~TlsCandidate() = default;

    virtual std::string name() const = 0;
    /// The server's side on `descriptor`; false when anything failed (the handshake, the
    /// exchange, or a key, suite or version other than the one asked for).
    virtual bool serve(int descriptor) = 0;
    virtual bool connect(int descriptor) = 0;
};

}  // namespace nimbletrace::bench
