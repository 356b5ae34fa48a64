// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/service/HeldTrustTokens.hpp"

#include "core/crypto/ConstantTime.hpp"

namespace nimbletrace {

// Keeps a copy of the store's tokens in memory, so that checking a resume or listing listener keys
// does not touch the store. An unreadable result returns before either set is assigned, which
// leaves the earlier copy whole.
bool HeldTrustTokens::readAccepted() {
    auto stored = store_.loadAcceptedTokens();
    if (!stored.isReadable()) {
        return false;
    }
    accepted_ = std::move(stored).value();
    return true;
}

bool HeldTrustTokens::readAll(WallInstant now) {
    if (!readAccepted()) {
        return false;
    }
    revoked_ = store_.activeRevokedTokens(now);
    return true;
}

bool HeldTrustTokens::isAccepted(const std::string& token) const {
    bool accepted = false;
    for (const auto& candidate : accepted_) {
        // The comparison must stay left of the ||: swapped, a match would short-circuit the
        // remaining comparisons and show in the timing.
        accepted = constantTimeEquals(candidate, token) || accepted;
    }
    return accepted;
}

std::set<std::string> HeldTrustTokens::listenerTokens() const {
    auto tokens = accepted_;
    tokens.insert(revoked_.begin(), revoked_.end());
    return tokens;
}

}  // namespace nimbletrace
