// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>

namespace nimbletrace {

/// Turns whole-pixel scroll amounts of one axis into the amounts a GNOME compositor passes on
/// unchanged. Mutter keeps smooth scroll in steps of 10/256 px and rounds every event to that
/// grid (seen with mutter 43: 1 px arrives as 260/256), so a long scroll of small events would
/// drift. Sending only multiples of the step and carrying the rest makes the sum exact.
class FingerScrollCarry {
  public:
    /// The compositor's smooth-scroll grid, in 1/256 px.
    static constexpr std::int64_t stepIn256ths = 10;

    /// Adds `pixels` and answers the amount to send now, in 1/256 px: a multiple of the step,
    /// the rest kept for the next call.
    std::int64_t add(std::int32_t pixels);

  private:
    std::int64_t carriedIn256ths_ = 0;
};

}  // namespace nimbletrace
