// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/x11/WheelStepCarry.hpp"

#include <algorithm>

namespace nimbletrace {

std::int32_t WheelStepCarry::add(std::int32_t pixels) {
    const bool reversing = (carriedPixels_ < 0 && pixels > 0) || (carriedPixels_ > 0 && pixels < 0);
    if (reversing) {
        carriedPixels_ = 0;
    }
    const std::int64_t total = carriedPixels_ + pixels;
    const std::int64_t steps =
        std::clamp(total / pixelsPerStep, -maximumStepsPerCall, maximumStepsPerCall);
    carriedPixels_ =
        std::clamp(total - steps * pixelsPerStep, -maximumCarriedPixels, maximumCarriedPixels);
    return static_cast<std::int32_t>(steps);
}

}  // namespace nimbletrace
