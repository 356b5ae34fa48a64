// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/trust/StoreRead.hpp"
#include "ports/SecretItemAccess.hpp"

namespace nimbletrace {

/// Keeps the Connection PIN as one secret item holding its digits as UTF-8 text. A stored
/// PIN that breaks the rules reads as absent; a PIN that breaks them is never stored.
class ConnectionPINStore {
  public:
    /// The PIN item's account; its service is standardService().
    static constexpr std::string_view standardAccount = "native-pairing-pin";
    static std::string standardService();

    ConnectionPINStore(SecretItemAccess& items, std::string service, std::string account);

    /// The store under this receiver's own item names.
    static ConnectionPINStore standard(SecretItemAccess& items);

    /// The stored PIN; nothing when none is stored, it breaks the rules or cannot be read.
    std::optional<std::string> load() const;
    /// The same, but unreadable when the secret store could not be read.
    StoreRead<std::optional<std::string>> read() const;
    bool save(std::string_view pin) const;

    const std::string& service() const { return service_; }
    const std::string& account() const { return account_; }

  private:
    SecretItemAccess* items_;
    std::string service_;
    std::string account_;
};

}  // namespace nimbletrace
