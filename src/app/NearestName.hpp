// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace nimbletrace {

/// The name a mistyped word most likely meant, for a "did you mean" hint.
struct NearestName {
    /// The closest of `names` by edits (a swap of two neighbours counts as one), when it is
    /// close enough to be a slip: at most one edit in three letters. A name that begins the
    /// word or that the word begins ("pairing", "stat") counts too. Nothing when none is.
    static std::optional<std::string_view> among(std::string_view word,
                                                 std::span<const std::string_view> names);

    /// Insertions, deletions, substitutions and neighbour swaps that turn `a` into `b`.
    static std::size_t editDistance(std::string_view a, std::string_view b);
};

}  // namespace nimbletrace
