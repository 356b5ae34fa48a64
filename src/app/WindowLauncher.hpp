// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string>

namespace nimbletrace {

/// Opens the window from the background receiver: starts the window program, detached, as the
/// application menu would. It finds this receiver on the bus and shows it; where a window is
/// open already, that window is raised instead. Used by Activate on the bus and by the status
/// icon.
struct WindowLauncher {
    /// False, with the reason in `problem`, when the window program could not be started.
    static bool openWindow(std::string& problem);
};

}  // namespace nimbletrace
