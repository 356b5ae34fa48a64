// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/trust/DamagedItemReport.hpp"
#include "core/trust/RevokedDeviceTokenRecord.hpp"
#include "core/trust/StoreRead.hpp"
#include "ports/SecretItemAccess.hpp"
#include "ports/WallInstant.hpp"

namespace nimbletrace {

/// The trusted device store's list of revoked tokens, each kept until its recovery period ends.
/// An item that exists but does not decode whole is read entry by entry and reported; nothing
/// is written over it until a copy of its bytes is kept beside it.
class RevokedTokenList {
  public:
    static constexpr double recoveryPeriod = 2'592'000.0;  // 30 days, in seconds
    static constexpr std::size_t maximumEntries = 32;

    using DamageHandler = std::function<void(const DamagedItemReport&)>;

    RevokedTokenList(SecretItemAccess& items, std::string service, std::string account);

    /// The entries as stored, or unreadable when the secret store could not be read.
    StoreRead<std::vector<RevokedDeviceTokenRecord>> read() const;
    /// The same, and unreadable too while the item is damaged and no copy of it could be kept.
    StoreRead<std::vector<RevokedDeviceTokenRecord>> readForChange() const;
    /// The tokens still inside their recovery period; prunes the expired ones.
    std::set<std::string> activeTokens(WallInstant now) const;
    /// Adds `token` with a fresh expiry, dropping expired entries and past the cap the earliest.
    bool revoke(const std::string& token, WallInstant now) const;

    /// Told of a damaged item at every read that finds it.
    void setDamageHandler(DamageHandler handler) { damageHandler_ = std::move(handler); }

  private:
    struct Item {
        StoreRead<std::vector<RevokedDeviceTokenRecord>> list;
        bool mayBeReplaced = true;
    };

    Item readItem() const;
    Item salvagedItem(const Bytes& data) const;
    bool write(const std::vector<RevokedDeviceTokenRecord>& entries) const;

    SecretItemAccess* items_;
    std::string service_;
    std::string account_;
    DamageHandler damageHandler_;
};

}  // namespace nimbletrace
