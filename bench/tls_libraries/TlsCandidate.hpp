// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nimbletrace::bench {

/// The calling thread's CPU time so far.
inline double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

/// What follows the handshake: the client writes `records` application records of
/// `recordBytes` each (a controller's move is one record of about 60 bytes); once the server
/// has read all of them it answers with one byte.
struct Exchange {
    int records = 1;
    std::size_t recordBytes = 1;

    std::size_t totalBytes() const { return static_cast<std::size_t>(records) * recordBytes; }
};

/// The one pre-shared key and the identity that selects it.
struct PskCredential {
    std::vector<std::uint8_t> identity;
    std::vector<std::uint8_t> key;
};

/// One TLS library, set up as the receiver needs it: TLS 1.2 only, the one suite
/// TLS_DHE_PSK_WITH_AES_128_GCM_SHA256, RFC 7919 ffdhe2048, no tickets, no session cache, no
/// renegotiation, the key chosen by the client's identity. Both ends run blocking on a connected
/// stream socket: a full handshake, then the Exchange.
class TlsCandidate {
  public:
    virtual ~TlsCandidate() = default;

    virtual std::string name() const = 0;
    /// The server's side on `descriptor`; false when anything failed (the handshake, the
    /// exchange, or a key, suite or version other than the one asked for). Sets
    /// `handshakeDoneMs` to threadCpuMs() as the handshake completes.
    virtual bool serve(int descriptor, const Exchange& exchange, double& handshakeDoneMs) = 0;
    virtual bool connect(int descriptor, const Exchange& exchange) = 0;
};

}  // namespace nimbletrace::bench
