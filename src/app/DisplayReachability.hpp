// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string>

namespace nimbletrace {

/// Whether the window can reach a display, asked before Qt is: Qt aborts the process when its
/// platform plugin finds no display, with advice ("Reinstalling the application may fix this
/// problem.") that is wrong here.
struct DisplayReachability {
    enum class Verdict {
        reachable,
        noDisplay,    // neither DISPLAY nor WAYLAND_DISPLAY is set (of those Qt is told to use)
        unreachable,  // set, but no server answers there
    };

    /// The verdict; for unreachable, the display that did not answer in `display`.
    static Verdict check(std::string& display);
};

}  // namespace nimbletrace
