// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string_view>

namespace nimbletrace {

/// The one rule set a Connection PIN must pass wherever it is accepted, stored, loaded or
/// used: 8 to 12 ASCII digits, at least five different ones, not a whole ascending or
/// descending run (wrapping between nine and zero), and not one block written several times.
struct ConnectionPINPolicy {
    static constexpr std::size_t minimumLength = 8;
    static constexpr std::size_t maximumLength = 12;
    static constexpr std::size_t minimumDistinctDigits = 5;
    /// The rule as said to someone whose PIN it refused.
    static constexpr const char* rulesText =
        "Use 8–12 unpredictable digits; avoid repeated or sequential patterns.";

    static bool isAcceptable(std::string_view pin);
};

}  // namespace nimbletrace
