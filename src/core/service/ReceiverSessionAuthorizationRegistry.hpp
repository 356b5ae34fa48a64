// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/session/SessionID.hpp"

namespace nimbletrace {

/// Which session drives the pointer, and under which trust token. Holds at most one entry
/// after any authorisation.
class ReceiverSessionAuthorizationRegistry {
  public:
    /// Makes `id` the only authorised session; answers the sessions that were displaced.
    std::vector<SessionID> authorize(SessionID id, const std::string& token);

    std::vector<SessionID> sessionIDs(const std::string& usingToken) const;
    /// The token of the authorised session, if there is one.
    std::optional<std::string> authorizedToken() const {
        return tokens_.empty() ? std::nullopt : std::optional(tokens_.begin()->second);
    }
    void removeSession(SessionID id) { tokens_.erase(id); }
    bool contains(SessionID id) const { return tokens_.contains(id); }
    bool isEmpty() const { return tokens_.empty(); }
    void removeAll() { tokens_.clear(); }

    bool operator==(const ReceiverSessionAuthorizationRegistry&) const = default;

  private:
    std::map<SessionID, std::string> tokens_;
};

}  // namespace nimbletrace
