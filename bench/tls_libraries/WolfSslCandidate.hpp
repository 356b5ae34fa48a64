// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include "TlsCandidate.hpp"

struct WOLFSSL_CTX;

namespace nimbletrace::bench {

/// wolfSSL (Debian's libwolfssl), through its native API.
class WolfSslCandidate final : public TlsCandidate {
  public:
    explicit WolfSslCandidate(PskCredential credential);
    ~WolfSslCandidate() override;
    WolfSslCandidate(const WolfSslCandidate&) = delete;
    WolfSslCandidate& operator=(const WolfSslCandidate&) = delete;

    std::string name() const override;
    bool serve(int descriptor, const Exchange& exchange, double& handshakeDoneMs) override;
    bool connect(int descriptor, const Exchange& exchange) override;

  private:
    bool run(WOLFSSL_CTX* context, int descriptor, const Exchange& exchange,
             double* handshakeDoneMs);

    PskCredential credential_;
    WOLFSSL_CTX* server_ = nullptr;
    WOLFSSL_CTX* client_ = nullptr;
};

}  // namespace nimbletrace::bench
