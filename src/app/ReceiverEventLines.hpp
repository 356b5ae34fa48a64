// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/service/ReceiverStatus.hpp"
#include "core/session/SessionEndReason.hpp"
#include "core/trust/DamagedItemReport.hpp"

namespace nimbletrace {

/// The text of each event line, one line per event for scripts, tests and the journal: what
/// `serve` prints of its own service, and `status` and `watch` of the running receiver.
/// Never a secret: no PIN, token or key, and nothing a peer sent.
class ReceiverEventLines {
  public:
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
    /// "the trusted devices could not be read: <problem>; ..." and where the item's copy is.
    static std::string damagedItemLine(const DamagedItemReport& report);
    /// "pairing failed: the device could not be stored (<problem>)".
    static std::string pairingNotStoredLine(const std::string& problem);
};

}  // namespace nimbletrace
