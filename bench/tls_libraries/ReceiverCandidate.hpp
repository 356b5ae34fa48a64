// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2027 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <memory>

#include "TlsCandidate.hpp"

namespace nimbletrace {
class PskTlsConfiguration;
class ServerTlsContext;
}  // namespace nimbletrace

namespace nimbletrace::bench {

/// wolfSSL exactly as the receiver runs it: its own ServerTlsContext and TlsEndpoint, with the
/// endpoint's non-blocking I/O and read-ahead (one receive for a record's header and body).
class ReceiverCandidate final : public TlsCandidate {
  public:
    explicit ReceiverCandidate(const PskCredential& credential);
    ~ReceiverCandidate() override;

    std::string name() const override;
    bool serve(int descriptor, const Exchange& exchange, double& handshakeDoneMs) override;
    bool connect(int descriptor, const Exchange& exchange) override;

  private:
    std::shared_ptr<ServerTlsContext> server_;
    std::shared_ptr<PskTlsConfiguration> client_;
};

}  // namespace nimbletrace::bench
