// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/pointer/ScrollCarry.hpp"

#include <cmath>

namespace nimbletrace {

std::optional<std::int32_t> ScrollCarry::add(double pixels) {
    // Exclusive bounds: every double strictly between them truncates into the int32 range.
    constexpr double belowMinimum = -2147483649.0;
    constexpr double aboveMaximum = 2147483648.0;
    const bool reversing = (carried_ < 0.0 && pixels > 0.0) || (carried_ > 0.0 && pixels < 0.0);
    const double total = (reversing ? 0.0 : carried_) + pixels;
    if (!(total > belowMinimum && total < aboveMaximum)) {
        return std::nullopt;  // also NaN
    }
    const double whole = std::trunc(total);
    carried_ = total - whole;
    return static_cast<std::int32_t>(whole);
}

}  // namespace nimbletrace
