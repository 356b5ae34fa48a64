// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>

namespace nimbletrace {

/// Turns pointer amounts of one axis (motion or finger scroll, in pixels with fractions) into
/// whole multiples of a step of Wayland's fixed-point unit, 1/256 px, and carries the rest into
/// the next amount, so a long run of small amounts adds up exactly on a compositor that rounds
/// each event to its own grid.
///
/// Grids seen on real compositors: KWin rounds each motion of its fake-input protocol to 1/256
/// px (KDE Plasma 5.27: 0.1 px arrives as 26/256, so 400 moves of 0.1 px went 41.6 px instead of
/// 40); wlroots' virtual pointer takes wl_fixed values, 1/256 px; mutter keeps smooth scroll in
/// steps of 10/256 px (mutter 43: 1 px arrives as 260/256).
class WaylandFixedCarry {
  public:
    /// One wl_fixed unit, the finest grid any Wayland compositor can be sent.
    static constexpr std::int64_t wlFixedStep = 1;
    /// Mutter's smooth-scroll grid, in 1/256 px; a multiple of the wl_fixed unit, so amounts on
    /// this grid are exact on every compositor.
    static constexpr std::int64_t mutterScrollStep = 10;

    explicit WaylandFixedCarry(std::int64_t stepIn256ths = wlFixedStep);

    /// Adds `pixels` and answers the amount to send now, in 1/256 px: a multiple of the step,
    /// the rest kept for the next call. Amounts that are not finite add nothing.
    std::int64_t add(double pixels);

    /// The amount in pixels, for interfaces that take a double.
    static double pixelsFrom256ths(std::int64_t amount) {
        return static_cast<double>(amount) / 256.0;
    }

  private:
    std::int64_t step_;
    // In 1/256 px; stays within half a step of zero between calls.
    double carriedIn256ths_ = 0.0;
};

}  // namespace nimbletrace
