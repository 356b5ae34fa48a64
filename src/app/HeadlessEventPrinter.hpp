// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "core/service/ReceiverService.hpp"

namespace nimbletrace {

/// Prints one line per receiver event for scripts, tests and the journal: "listening <port>",
/// "status ...", "pairing open", "pairing closed", "pointer ready|unavailable <reason>", and
/// why a controller was refused or closed. `verbose` adds a line per connection. Flushed at
/// once; never a secret: no PIN, token or key, and nothing a peer sent.
class HeadlessEventPrinter : public ReceiverServiceObserver {
  public:
    HeadlessEventPrinter(const ReceiverService& service, std::ostream& out, bool verbose = false);

    void receiverServiceDidChange(Property property) override;
    void receiverServiceListenerDidBecomeReady(std::uint16_t port) override;
    void receiverServiceSessionDidAuthenticate(const std::string& peer,
                                               double handshakeSeconds) override;
    void receiverServiceSessionDidEnd(SessionEndReason reason, bool wasAuthorized,
                                      const std::string& peer) override;

    /// Prints the pointer line, and the advertising line once there is one, for the state the
    /// service holds now: what was known before this printer was told of changes.
    void printCurrentState();

    // The lines, also printed by `--status` and `--watch` from what the bus reports.
    static std::string statusLine(const ReceiverStatus& status);
    static std::string pairingLine(bool open);
    static std::string listeningLine(std::uint16_t port);
    /// "pointer ready", or "pointer unavailable <reason>".
    static std::string pointerStateLine(const std::string& state);
    /// "advertising <name>" or "advertising unavailable <reason>" from the bus's
    /// AdvertisingState; nothing while it is empty.
    static std::optional<std::string> advertisingLine(const std::string& state);
    /// The line for a refused or closed session that people need to see; nothing for an
    /// ordinary end (the controller left, another device took over).
    static std::optional<std::string> sessionEndLine(SessionEndReason reason);
    static std::string verboseAuthenticatedLine(const std::string& peer, double handshakeSeconds);
    static std::string verboseEndLine(SessionEndReason reason, const std::string& peer);
    /// Said once when input arrives while the pointer cannot be driven.
    static std::string inputGoesNowhereLine(const std::string& pointerState);

  private:
    void printPointerState();

    const ReceiverService& service_;
    std::ostream& out_;
    const bool verbose_;
    bool toldInputGoesNowhere_ = false;
};

}  // namespace nimbletrace
