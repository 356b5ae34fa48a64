// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <optional>

namespace nimbletrace {

/// The scroll of one axis in whole pixels, with the fraction that did not make a whole pixel
/// kept for the next amount: a finger that scrolls slowly sends many amounts below a pixel, and
/// each would scroll nothing on its own. A change of direction drops what the old direction
/// carried, so reversing a scroll starts from nothing.
class ScrollCarry {
  public:
    /// Adds `pixels` and answers the whole pixels to scroll now, truncated toward zero, the
    /// fraction kept. Nothing, and nothing kept, for an amount that is not finite or whose whole
    /// pixels do not fit an int32; such an amount never passes message validation, and should
    /// one come anyway the scroll is dropped rather than clamped, because a clamped amount of
    /// two billion pixels would still flood the sink.
    std::optional<std::int32_t> add(double pixels);

    /// Forgets the fraction kept.
    void reset() { carried_ = 0.0; }

  private:
    double carried_ = 0.0;  // always less than one pixel, signed like the last amount
};

}  // namespace nimbletrace
