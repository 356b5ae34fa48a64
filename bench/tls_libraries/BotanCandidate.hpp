// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <memory>

#include "TlsCandidate.hpp"

namespace Botan {
class RandomNumberGenerator;
}

namespace nimbletrace::bench {

/// Botan 2 (Debian's libbotan-2), its TLS::Server and TLS::Client under a TLS::Policy of the
/// receiver's settings.
class BotanCandidate final : public TlsCandidate {
  public:
    explicit BotanCandidate(PskCredential credential);
    ~BotanCandidate() override;

    std::string name() const override;
    bool serve(int descriptor, const Exchange& exchange, double& handshakeDoneMs) override;
    bool connect(int descriptor, const Exchange& exchange) override;

  private:
    bool run(int descriptor, const Exchange& exchange, double* handshakeDoneMs);

    PskCredential credential_;
    // One generator for each end, as each runs on a thread of its own.
    std::unique_ptr<Botan::RandomNumberGenerator> serverRandom_;
    std::unique_ptr<Botan::RandomNumberGenerator> clientRandom_;
};

}  // namespace nimbletrace::bench
