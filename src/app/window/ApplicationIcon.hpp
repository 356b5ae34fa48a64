// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QIcon>

namespace nimbletrace {

/// The application's icon for every window it opens: the icon theme's (the installed
/// io.nimbletrace.receiver, or the user's theme's own picture for it), else the copy compiled
/// into the window, so a receiver run from its build tree or from a prefix the desktop does not
/// search still shows it on X11. Wayland compositors take the icon from the desktop file name
/// instead.
struct ApplicationIcon {
    static QIcon load();
};

}  // namespace nimbletrace
