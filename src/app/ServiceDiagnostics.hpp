// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include "core/service/ReceiverService.hpp"
#include "core/service/ReceiverServiceObserver.hpp"

namespace nimbletrace {

/// The service's own changes as developers' diagnostics, by area (transport, pointer, store):
/// the core has no Qt and no logging of its own, so `serve` reports what it is told of it.
/// Apart from the event lines, which stay as they are; off unless the categories are on.
/// Never a PIN, token or key: only counts, states and the addresses the event lines show.
class ServiceDiagnostics : public ReceiverServiceObserver {
  public:
    explicit ServiceDiagnostics(const ReceiverService& service) : service_(service) {}

    void receiverServiceDidChange(Property property) override;
    void receiverServiceListenerDidBecomeReady(std::uint16_t port) override;
    void receiverServiceSessionDidAuthenticate(const std::string& peer,
                                               double handshakeSeconds) override;
    void receiverServiceSessionDidEnd(SessionEndReason reason, bool wasAuthorized,
                                      const std::string& peer) override;

  private:
    const ReceiverService& service_;
};

}  // namespace nimbletrace
