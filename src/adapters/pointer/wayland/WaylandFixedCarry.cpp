// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/wayland/WaylandFixedCarry.hpp"

#include <algorithm>
#include <cmath>

namespace nimbletrace {

namespace {

// Far beyond any screen, and small enough that a sum of them stays exact in a double's 53 bits
// and in std::int64_t once turned into 1/256 px.
constexpr double largestPixels = 1e12;

}  // namespace

WaylandFixedCarry::WaylandFixedCarry(std::int64_t stepIn256ths)
    : step_(std::max<std::int64_t>(stepIn256ths, 1)) {}

std::int64_t WaylandFixedCarry::add(double pixels) {
    if (!std::isfinite(pixels)) {
        return 0;
    }
    carriedIn256ths_ += std::clamp(pixels, -largestPixels, largestPixels) * 256.0;
    // Rounding to the nearest step rather than toward zero: a sum that is meant to land on the
    // grid (400 x 0.1 px is 40 px) but lies a rounding error short of it still sends all of it.
    const auto steps =
        static_cast<std::int64_t>(std::llround(carriedIn256ths_ / static_cast<double>(step_)));
    const std::int64_t send = steps * step_;
    carriedIn256ths_ -= static_cast<double>(send);
    return send;
}

}  // namespace nimbletrace
