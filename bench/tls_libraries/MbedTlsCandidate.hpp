// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <memory>

#include "TlsCandidate.hpp"

struct mbedtls_ssl_config;

namespace nimbletrace::bench {

/// mbed TLS 2.28 set up as the receiver ran it until wolfSSL took its place, on a blocking socket.
class MbedTlsCandidate final : public TlsCandidate {
  public:
    explicit MbedTlsCandidate(PskCredential credential);
    ~MbedTlsCandidate() override;

    std::string name() const override;
    bool serve(int descriptor, const Exchange& exchange, double& handshakeDoneMs) override;
    bool connect(int descriptor, const Exchange& exchange) override;

  private:
    static bool run(mbedtls_ssl_config& config, int descriptor, const Exchange& exchange,
                    double* handshakeDoneMs);

    PskCredential credential_;  // the server's key lookup points at it
    std::unique_ptr<mbedtls_ssl_config> server_;
    std::unique_ptr<mbedtls_ssl_config> client_;
};

}  // namespace nimbletrace::bench
