// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/session/SessionID.hpp"

namespace nimbletrace {

/// Which live session gives way when a newcomer finds every connection slot taken.
class ReceiverSessionEviction {
  public:
    struct Session {
        SessionID id = 0;
        std::string address;  // the peer's address, without its port
        bool authorized = false;
    };

    /// `sessions` oldest first; nothing when no session may go.
    static std::optional<SessionID> sessionToEvict(const std::vector<Session>& sessions);
};

}  // namespace nimbletrace
