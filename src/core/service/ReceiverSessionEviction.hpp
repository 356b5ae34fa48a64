// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/session/SessionID.hpp"
#include "ports/WallInstant.hpp"

namespace nimbletrace {

/// Which live session gives way when a newcomer finds every connection slot taken, so that a
/// trusted controller gets in however many addresses flood the listener:
/// - a session whose TLS handshake completed (with a key the listener holds: the PIN's while
///   the window is open, or a trusted token's), and whose pair or resume was not refused, is
///   never closed for a newcomer;
/// - among the others, the address that holds the most gives way, so an address that holds
///   one keeps it while another holds more, and a newcomer from an address that holds none
///   always finds a slot;
/// - between addresses that hold as many, the one whose connections recently ended without
///   authorising the most (wrong keys, deadlines, displaced: what a flood does and a
///   controller does not), then the one whose waiting session is oldest; within the address,
///   its oldest session. Displaced connections count too: a flood that only ever displaces
///   itself never reaches a deadline, and would otherwise tie with the controller it outlasts.
/// Main thread only.
class ReceiverSessionEviction {
  public:
    /// How long a failure counts against its address, and how many addresses are remembered
    /// (the least recent is forgotten first): enough to tell a flood from a controller, bounded
    /// however many addresses a flood uses.
    static constexpr double failureMemorySeconds = 60.0;
    static constexpr std::size_t rememberedAddressCount = 256;

    struct Session {
        SessionID id = 0;
        std::string address;    // the peer's address, without its port
        bool heldAKey = false;  // see above: never closed for a newcomer
    };

    /// A session from `address` ended without authorising, for whatever reason.
    void recordFailure(const std::string& address, WallInstant now);

    /// `sessions` oldest first; nothing when no session may go.
    std::optional<SessionID> sessionToEvict(const std::vector<Session>& sessions,
                                            WallInstant now) const;

  private:
    struct Failures {
        std::size_t count = 0;
        WallInstant last;
    };

    std::size_t recentFailures(const std::string& address, WallInstant now) const;
    void forgetOldFailures(WallInstant now);

    std::map<std::string, Failures> failures_;
};

}  // namespace nimbletrace
