// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <ostream>
#include <string>

#include "core/service/ReceiverService.hpp"

namespace nimbletrace {

/// `serve`: prints the event lines (see ReceiverEventLines) of the service this process
/// runs, as it tells of its changes. `verbose` adds a line per connection. Flushed at once.
class ServiceEventPrinter : public ReceiverServiceObserver {
  public:
    ServiceEventPrinter(const ReceiverService& service, std::ostream& out, bool verbose = false);

    void receiverServiceDidChange(Property property) override;
    void receiverServiceListenerDidBecomeReady(std::uint16_t port) override;
    void receiverServiceSessionDidAuthenticate(const std::string& peer,
                                               double handshakeSeconds) override;
    void receiverServiceSessionDidEnd(SessionEndReason reason, bool wasAuthorized,
                                      const std::string& peer) override;
    void receiverServiceDidFindDamagedItem(const DamagedItemReport& report) override;
    void receiverServicePairingCouldNotStoreDevice(const std::string& problem) override;

    /// Prints the damaged items found, the pointer line, and the advertising line once there is
    /// one, for the state the service holds now: what was known before this printer was told of
    /// changes.
    void printCurrentState();

  private:
    void printPointerState();

    const ReceiverService& service_;
    std::ostream& out_;
    const bool verbose_;
    bool toldInputGoesNowhere_ = false;
};

}  // namespace nimbletrace
