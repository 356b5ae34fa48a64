// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <limits>

namespace nimbletrace {

/// Turns scroll amounts of one axis, in points, into whole wheel steps, carrying what is left over
/// so that slow scrolling still scrolls and a long swipe scrolls its whole distance.
class WheelStepCarry {
  public:
    /// One X wheel step is one notch, which the common toolkits (Qt, GTK, Chromium, Firefox)
    /// scroll by about three lines, some 50 points of content: lines are drawn at the desktop's
    /// scale, so a notch is as many points on a 2x desktop as on a 1x one. The controller's
    /// amounts are points, so 50 per step keeps the content moving about as far as the finger,
    /// at every scale.
    static constexpr std::int64_t pixelsPerStep = 50;

    /// The most steps one call answers. The largest scroll a controller message may carry,
    /// 10,000 pixels, is 200 steps, so every scroll a controller can send is posted whole and at
    /// once. Only a caller that skipped that check sends more; its surplus is carried to the
    /// following calls in batches of this size rather than sent as one burst that would keep
    /// the server busy long after the swipe.
    static constexpr std::int64_t maximumStepsPerCall = 200;

    /// Adds `pixels` and answers the whole steps to send now, signed like `pixels`. Steps past
    /// the maximum and the part of a step left over are carried to the next call; a change of
    /// direction drops what the other direction had carried, so reversing answers at once.
    std::int32_t add(std::int32_t pixels);

  private:
    /// Bounds the carry, so that no flood of a faulty caller can overflow it.
    static constexpr std::int64_t maximumCarriedPixels = std::numeric_limits<std::int32_t>::max();

    std::int64_t carriedPixels_ = 0;
};

}  // namespace nimbletrace
