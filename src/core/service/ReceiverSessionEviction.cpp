// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/service/ReceiverSessionEviction.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace nimbletrace {

void ReceiverSessionEviction::recordFailure(const std::string& address, WallInstant now) {
    forgetOldFailures(now);
    auto& entry = failures_[address];
    ++entry.count;
    entry.last = now;
    if (failures_.size() > rememberedAddressCount) {
        const auto leastRecent = std::min_element(
            failures_.begin(), failures_.end(),
            [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
        failures_.erase(leastRecent);
    }
}

// A wall clock set back or forward is no reason to hold a failure longer.
void ReceiverSessionEviction::forgetOldFailures(WallInstant now) {
    std::erase_if(failures_, [now](const auto& entry) {
        return std::abs(now - entry.second.last) > failureMemorySeconds;
    });
}

std::size_t ReceiverSessionEviction::recentFailures(const std::string& address,
                                                    WallInstant now) const {
    const auto entry = failures_.find(address);
    if (entry == failures_.end() || std::abs(now - entry->second.last) > failureMemorySeconds) {
        return 0;
    }
    return entry->second.count;
}

std::optional<SessionID> ReceiverSessionEviction::sessionToEvict(
    const std::vector<Session>& sessions, WallInstant now) const {
    struct Waiting {
        std::size_t count = 0;
        SessionID oldest = 0;
    };
    std::map<std::string, Waiting> byAddress;
    for (const auto& session : sessions) {
        if (session.heldAKey) {
            continue;
        }
        auto& entry = byAddress[session.address];
        if (entry.count++ == 0) {
            entry.oldest = session.id;
        }
    }
    using Rank = std::tuple<std::size_t, std::size_t, SessionID>;  // greater gives way first
    std::optional<Rank> highest;
    for (const auto& [address, waiting] : byAddress) {
        // Older sessions have smaller identities: the complement ranks them higher.
        const Rank rank{waiting.count, recentFailures(address, now), ~waiting.oldest};
        if (!highest || rank > *highest) {
            highest = rank;
        }
    }
    if (!highest) {
        return std::nullopt;
    }
    return ~std::get<2>(*highest);
}

}  // namespace nimbletrace
