// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/portal/FingerScrollCarry.hpp"

namespace nimbletrace {

std::int64_t FingerScrollCarry::add(std::int32_t pixels) {
    carriedIn256ths_ += static_cast<std::int64_t>(pixels) * 256;
    // Truncation toward zero leaves a carry smaller than one step, of the same sign as the sum.
    const std::int64_t send = carriedIn256ths_ / stepIn256ths * stepIn256ths;
    carriedIn256ths_ -= send;
    return send;
}

}  // namespace nimbletrace
