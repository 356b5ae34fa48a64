// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <string>

namespace nimbletrace {

/// A secret item that exists but could not be decoded, as a store found it: what was wrong and
/// where its original bytes are kept. The receiver tells the user; the store never decides
/// alone that such an item holds nothing.
struct DamagedItemReport {
    enum class Item { trustedDevices, revokedTokens, receiverIdentity };

    Item item = Item::trustedDevices;
    std::string problem;
    /// The account, under the item's own service, that holds a copy of the original bytes;
    /// nothing when no copy could be made, and then nothing is written over the item.
    std::optional<std::string> copyAccount;

    bool operator==(const DamagedItemReport&) const = default;
};

}  // namespace nimbletrace
