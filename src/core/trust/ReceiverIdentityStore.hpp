// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/trust/DamagedItemReport.hpp"
#include "core/trust/StoreRead.hpp"
#include "ports/SecretItemAccess.hpp"

namespace nimbletrace {

/// Keeps the receiver's identity, the UUID advertised to controllers, as one secret item
/// holding its lowercase canonical text. The item is only ever replaced, never deleted.
class ReceiverIdentityStore {
  public:
    using RandomSource = std::function<bool(std::span<std::uint8_t>)>;
    using DamageHandler = std::function<void(const DamagedItemReport&)>;

    /// The identity item's account; its service is standardService().
    static constexpr std::string_view standardAccount = "receiver-id";
    static std::string standardService();

    ReceiverIdentityStore(SecretItemAccess& items, std::string service, std::string account);

    /// The store under this receiver's own item names.
    static ReceiverIdentityStore standard(SecretItemAccess& items);

    /// The stored identity in lowercase (a stored uppercase one is not rewritten); nothing when
    /// none is stored or it is not a UUID; unreadable when the secret store could not be read.
    StoreRead<std::optional<std::string>> load() const;
    /// Stores text, a UUID, in lowercase; false when it is not a UUID or the write failed.
    bool save(const std::string& text) const;

    /// The stored identity, or a new random one that is saved and used even when the save
    /// fails (the next launch then makes another). Unreadable, with nothing written, when the
    /// secret store could not be read: replacing an identity that is only hidden would make
    /// every controller see a new receiver. An item that holds no UUID is reported and kept
    /// aside as a copy before a new identity replaces it; when no copy can be kept, the new
    /// identity serves this run only and the item stays as it is.
    StoreRead<std::string> loadOrMake(const RandomSource& randomSource) const;

    void setDamageHandler(DamageHandler handler) { damageHandler_ = std::move(handler); }

    const std::string& service() const { return service_; }
    const std::string& account() const { return account_; }

  private:
    std::string make(const RandomSource& randomSource, bool save) const;
    /// Keeps the damaged item aside and reports it; whether a new identity may replace it.
    bool keepDamagedItem(const Bytes& data) const;

    SecretItemAccess* items_;
    std::string service_;
    std::string account_;
    DamageHandler damageHandler_;
};

}  // namespace nimbletrace
