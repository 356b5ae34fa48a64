// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <memory>

#include "TlsCandidate.hpp"

namespace nimbletrace {
class PskTlsConfiguration;
class ServerTlsContext;
}  // namespace nimbletrace

namespace nimbletrace::bench {

/// mbed TLS 2.28 exactly as the receiver runs it: its own ServerTlsContext and TlsEndpoint.
class MbedTlsCandidate final : public TlsCandidate {
  public:
    explicit MbedTlsCandidate(const PskCredential& credential);
    ~MbedTlsCandidate() override;

    std::string name() const override;
    bool serve(int descriptor, const Exchange& exchange, double& handshakeDoneMs) override;
    bool connect(int descriptor, const Exchange& exchange) override;

  private:
    std::shared_ptr<ServerTlsContext> server_;
    std::shared_ptr<PskTlsConfiguration> client_;
};

}  // namespace nimbletrace::bench
