// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string>
#include <variant>

#include "core/protocol/InputMessage.hpp"
#include "core/session/SessionEndReason.hpp"
#include "core/session/SessionID.hpp"

namespace nimbletrace {

/// What a session reports to the service, in this order: `paired` at most once and before any
/// `input`; `releaseHeldButton`, if any, just before `ended`; `ended` exactly once, last.
struct ReceiverSessionEvent {
    struct Paired {
        SessionID id;
        std::string token;
        std::string peer;
        double handshakeSeconds = 0;  // from the start of the connection to its TLS session
    };
    struct Input {
        SessionID id;
        InputMessage message;
    };
    struct ReleaseHeldButton {
        InputMessage message;
    };
    struct Ended {
        SessionID id;
        bool wasAuthorized;
        bool failedPairingAttempt;
        SessionEndReason reason = SessionEndReason::peerClosed;
        std::string peer;
    };

    std::variant<Paired, Input, ReleaseHeldButton, Ended> value;
};

}  // namespace nimbletrace
