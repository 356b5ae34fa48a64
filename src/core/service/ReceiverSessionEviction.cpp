// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/service/ReceiverSessionEviction.hpp"

#include <algorithm>
#include <map>

namespace nimbletrace {

std::optional<SessionID> ReceiverSessionEviction::sessionToEvict(
    const std::vector<Session>& sessions) {
    struct Unauthorized {
        std::size_t count = 0;
        SessionID oldest = 0;
    };
    std::map<std::string, Unauthorized> byAddress;
    for (const auto& session : sessions) {
        if (session.authorized) {
            continue;
        }
        auto& entry = byAddress[session.address];
        if (entry.count++ == 0) {
            entry.oldest = session.id;
        }
    }
    // Between equally busy addresses, the one whose waiting session is older gives way.
    const auto givesWayLess = [](const auto& left, const auto& right) {
        const Unauthorized& a = left.second;
        const Unauthorized& b = right.second;
        return a.count != b.count ? a.count < b.count : a.oldest > b.oldest;
    };
    const auto most = std::max_element(byAddress.begin(), byAddress.end(), givesWayLess);
    if (most == byAddress.end()) {
        return std::nullopt;
    }
    return most->second.oldest;
}

}  // namespace nimbletrace
