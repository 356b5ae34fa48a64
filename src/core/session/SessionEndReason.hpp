// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <string_view>

namespace nimbletrace {

/// Why a session ended, so people can see why a phone fails. Says which rule ended it, never
/// what the peer sent.
enum class SessionEndReason {
    peerClosed,             // the controller ended its stream
    closedByReceiver,       // displaced by another device, forgotten, or the receiver stopped
    connectionFailed,       // the connection broke after its handshake
    handshakeFailed,        // the TLS handshake failed without a known kind of identity
    pairingRefused,         // wrong PIN, or no pairing window open (handshake or pair message)
    resumeRefused,          // a token the receiver does not (or no longer) trust
    handshakeTimeout,       // no TLS bytes, or no finished handshake, in time
    authenticationTimeout,  // no pair or resume in time
    watchdog,               // an authorised controller fell silent
    rate,                   // too many lines or messages for the budgets
    bytes,                  // too many bytes, or a line too long
    malformed,              // a line that does not decode or a message that is not allowed
};

/// The reason's name in event lines and on the bus: "pairing-refused", "watchdog", ...
std::string_view sessionEndReasonName(SessionEndReason reason);
/// The reason a name stands for; nothing for an unknown name.
std::optional<SessionEndReason> sessionEndReasonNamed(std::string_view name);

}  // namespace nimbletrace
