// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <openssl/ssl.h>

#include <memory>
#include <string>

namespace nimbletrace {

/// One server-side TLS session on its own TCP socket: the socket descriptor and the OpenSSL
/// session that reads and writes it directly. Owned by one thread at a time: the network
/// thread while it handshakes, then the main thread. Destroying it closes both.
class TlsEndpoint {
  public:
    /// A session of `context` on `descriptor` (non-blocking from now on); it owns the
    /// descriptor from here, even when it fails (nullptr).
    static std::unique_ptr<TlsEndpoint> make(SSL_CTX* context, int descriptor);
    ~TlsEndpoint();
    TlsEndpoint(const TlsEndpoint&) = delete;
    TlsEndpoint& operator=(const TlsEndpoint&) = delete;

    SSL* ssl() const { return ssl_; }
    int descriptor() const { return descriptor_; }

    /// The reason OpenSSL gives for the last failure on this thread, for people.
    static std::string lastErrorText(const char* otherwise);

  private:
    TlsEndpoint(int descriptor, SSL* ssl) : descriptor_(descriptor), ssl_(ssl) {}

    int descriptor_;
    SSL* ssl_;
};

}  // namespace nimbletrace
