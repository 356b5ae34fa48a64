// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ports/Bytes.hpp"
#include "ports/SecretItemAccess.hpp"

namespace nimbletrace {

/// Keeps the bytes of an item that could not be decoded beside it, before anything may replace
/// it: under the same service, the account with ".broken" appended (".broken-2" and on when an
/// earlier copy holds other bytes). What this version cannot read may still be recovered by
/// hand or by another version.
struct DamagedItemCopy {
    static constexpr std::string_view suffix = ".broken";
    /// Copies kept per item; past them nothing more is copied, and so nothing is written.
    static constexpr std::size_t maximumCopies = 8;

    /// The account that holds the bytes afterwards (an earlier copy with the same bytes
    /// counts), or nothing when no copy could be made.
    static std::optional<std::string> keep(SecretItemAccess& items, const std::string& service,
                                           const std::string& account, const Bytes& data);
};

}  // namespace nimbletrace
