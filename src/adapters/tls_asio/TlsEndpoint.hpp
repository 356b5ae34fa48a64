// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "adapters/tls_asio/PskTlsConfiguration.hpp"

namespace nimbletrace {

/// One TLS session on its own non-blocking TCP socket: the descriptor and the wolfSSL session
/// that reads and writes it directly, for either end of a connection. Owned by one thread at a
/// time (on the receiver: the handshake thread while it handshakes, then the main thread).
/// Destroying it closes both.
class TlsEndpoint {
  public:
    /// What one step of the session came to. `wantRead` and `wantWrite` ask the caller to wait
    /// for that readiness of descriptor() and try again.
    enum class Outcome { done, wantRead, wantWrite, ended, failed };

    struct Transfer {
        Outcome outcome;
        std::size_t count = 0;  // bytes read or written, with `done`
    };

    /// A session of `configuration` on `descriptor` (non-blocking from now on); it owns the
    /// descriptor from here, even when it fails (nullptr).
    static std::unique_ptr<TlsEndpoint> make(std::shared_ptr<PskTlsConfiguration> configuration,
                                             int descriptor);
    ~TlsEndpoint();
    TlsEndpoint(const TlsEndpoint&) = delete;
    TlsEndpoint& operator=(const TlsEndpoint&) = delete;

    int descriptor() const { return descriptor_; }

    /// One step of the handshake; `done` once it is complete.
    Outcome handshake();
    /// Decrypted application data, at most `size` bytes; `ended` when the peer closed its
    /// stream (with close_notify or not: the line protocol drops an unfinished line either way).
    Transfer read(std::uint8_t* data, std::size_t size);
    /// Encrypts and sends; `done` with the count taken (all of it or a part).
    Transfer write(const std::uint8_t* data, std::size_t size);
    /// Bytes that are already in the session (decrypted, or read from the socket and not yet
    /// processed): read() has them without waiting for the socket.
    bool hasPending() const;
    /// The pre-shared key identity the peer offered in its handshake, known or not; empty when
    /// it offered none (yet). Lets a failed handshake say whether a pairing or a resume failed.
    const std::string& offeredIdentity() const { return offeredIdentity_; }
    /// For the server's key lookup, which runs inside handshake(): records the identity the
    /// peer offered on the endpoint of `session`.
    static void noteOfferedIdentity(WOLFSSL* session, const unsigned char* identity,
                                    std::size_t length);

    /// Whether any byte has come from the peer yet.
    bool hasReceivedAny() const { return hasReceivedAny_; }

    /// The reason for the last `failed`, for people.
    const std::string& lastErrorText() const { return lastError_; }
    /// Whether the last `failed` was the peer resetting the connection rather than a TLS error
    /// (such as an alert that refused the key).
    bool lastFailureWasReset() const { return lastFailureWasReset_; }

  private:
    TlsEndpoint(std::shared_ptr<PskTlsConfiguration> configuration, int descriptor);

    static int send(WOLFSSL* session, char* data, int length, void* self);
    static int receive(WOLFSSL* session, char* data, int length, void* self);
    Outcome outcomeOf(int result);

    std::shared_ptr<PskTlsConfiguration> configuration_;  // the session points into it
    int descriptor_;
    WOLFSSL* ssl_ = nullptr;
    // What one receive() took from the socket beyond what the session asked for: a record
    // header and its body then cost one system call, not two. Made once, never cleared: only
    // [readAheadStart_, readAheadEnd_) holds bytes.
    std::unique_ptr<std::uint8_t[]> readAhead_;
    std::size_t readAheadStart_ = 0;
    std::size_t readAheadEnd_ = 0;
    bool hasReceivedAny_ = false;
    bool peerEndedStream_ = false;  // its TCP stream, with close_notify or not
    bool socketWasReset_ = false;   // by the peer, as a send or receive found
    bool lastFailureWasReset_ = false;
    std::string lastError_;
    std::string offeredIdentity_;
};

}  // namespace nimbletrace
