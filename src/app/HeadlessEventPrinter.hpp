// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <ostream>
#include <string>

#include "core/service/ReceiverService.hpp"

namespace nimbletrace {

/// Prints one line per receiver event for scripts and tests: "listening <port>",
/// "status ...", "pairing open", "pairing closed". Flushed at once; never a secret.
class HeadlessEventPrinter : public ReceiverServiceObserver {
  public:
    HeadlessEventPrinter(const ReceiverService& service, std::ostream& out);

    void receiverServiceDidChange(Property property) override;
    void receiverServiceListenerDidBecomeReady(std::uint16_t port) override;

    // The lines, also printed by `--status` and `--watch` from what the bus reports.
    static std::string statusLine(const ReceiverStatus& status);
    static std::string pairingLine(bool open);
    static std::string listeningLine(std::uint16_t port);

  private:
    const ReceiverService& service_;
    std::ostream& out_;
};

}  // namespace nimbletrace
