// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string_view>

namespace nimbletrace {

/// Which way the desktop's portal backend turns the vertical amount of NotifyPointerAxis.
///
/// The portal documents positive dy as scrolling down, as Wayland's axis values do, and GNOME's
/// backend passes it to mutter unchanged. KDE's backend (xdg-desktop-portal-kde, from 5.27 to
/// at least 6.4) negates the vertical amount before handing it to KWin's fake-input protocol:
/// on headless KWin with Plasma 5.27.5, a scroll of +30 px down arrived at a Wayland client as
/// -30 px, while mutter 43 delivered +30 px. The horizontal amount is passed unchanged by both.
/// So the receiver sends KDE's backend the vertical amount negated, and both desktops scroll the
/// same way.
///
/// The portal frontend picks its backend by the desktops named in XDG_CURRENT_DESKTOP (a
/// colon-separated list), so the same list tells which backend will get the call.
class PortalScrollDirection {
  public:
    static PortalScrollDirection forDesktops(std::string_view xdgCurrentDesktop);

    /// The vertical amount to send for `downward` (positive scrolls down).
    double vertical(double downward) const { return negatesVertical_ ? -downward : downward; }

    bool negatesVertical() const { return negatesVertical_; }

  private:
    explicit PortalScrollDirection(bool negatesVertical) : negatesVertical_(negatesVertical) {}

    bool negatesVertical_;
};

}  // namespace nimbletrace
