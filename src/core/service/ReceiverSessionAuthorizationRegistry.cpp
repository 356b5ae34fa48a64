// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/service/ReceiverSessionAuthorizationRegistry.hpp"

namespace nimbletrace {

std::vector<SessionID> ReceiverSessionAuthorizationRegistry::authorize(SessionID id,
                                                                       const std::string& token) {
    std::vector<SessionID> others;
    for (const auto& [existing, existingToken] : tokens_) {
        // A session authorising again is not displaced by itself; only its token is replaced.
        if (existing != id) {
            others.push_back(existing);
        }
    }
    tokens_.clear();
    tokens_.emplace(id, token);
    return others;
}

std::vector<SessionID> ReceiverSessionAuthorizationRegistry::sessionIDs(
    const std::string& usingToken) const {
    std::vector<SessionID> ids;
    for (const auto& [id, token] : tokens_) {
        if (token == usingToken) {
            ids.push_back(id);
        }
    }
    return ids;
}

}  // namespace nimbletrace
