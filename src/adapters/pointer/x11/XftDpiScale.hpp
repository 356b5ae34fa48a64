// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string_view>

namespace nimbletrace {

/// The scale of an X desktop, as its `Xft.dpi` resource gives it: 96 dpi is 1x, 192 is 2x.
///
/// X has no desktop-wide scale of its own. The desktops (GNOME's and Xfce's settings daemons,
/// KDE's startup, `xrdb` for the rest) put it in the X server's resource database, the
/// RESOURCE_MANAGER property of the root window, as `Xft.dpi`, and the toolkits size every
/// window from it; GDK_SCALE and QT_SCALE_FACTOR are per application, not a desktop setting.
class XftDpiScale {
  public:
    static constexpr double unscaledDpi = 96.0;

    /// The scale in the text of a resource database (one `name:\tvalue` per line); 1 when it
    /// names no Xft.dpi or one that is not a positive number up to a sane bound.
    static double fromResources(std::string_view resources);
};

}  // namespace nimbletrace
