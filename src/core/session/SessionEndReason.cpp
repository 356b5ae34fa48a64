// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/session/SessionEndReason.hpp"

#include <array>
#include <utility>

namespace nimbletrace {
namespace {

constexpr std::array<std::pair<SessionEndReason, std::string_view>, 12> names = {{
    {SessionEndReason::peerClosed, "peer-closed"},
    {SessionEndReason::closedByReceiver, "closed-by-receiver"},
    {SessionEndReason::connectionFailed, "connection-failed"},
    {SessionEndReason::handshakeFailed, "handshake-failed"},
    {SessionEndReason::pairingRefused, "pairing-refused"},
    {SessionEndReason::resumeRefused, "resume-refused"},
    {SessionEndReason::handshakeTimeout, "handshake-timeout"},
    {SessionEndReason::authenticationTimeout, "authentication-timeout"},
    {SessionEndReason::watchdog, "watchdog"},
    {SessionEndReason::rate, "rate"},
    {SessionEndReason::bytes, "bytes"},
    {SessionEndReason::malformed, "malformed"},
}};

}  // namespace

std::string_view sessionEndReasonName(SessionEndReason reason) {
    for (const auto& [value, name] : names) {
        if (value == reason) {
            return name;
        }
    }
    return "peer-closed";
}

std::optional<SessionEndReason> sessionEndReasonNamed(std::string_view name) {
    for (const auto& [value, text] : names) {
        if (text == name) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace nimbletrace
