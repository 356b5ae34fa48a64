// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace nimbletrace {

/// Starts a program that outlives its starter and belongs to no terminal: in a session of its
/// own (setsid), its standard streams on /dev/null, adopted by the system (or the user's
/// service manager) rather than left to the starter to reap. What lies between fork and exec
/// is async-signal-safe, since the starter has threads.
struct DetachedProcess {
    /// False, with the reason in `problem`, when the program could not be started.
    static bool start(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments, std::string& problem);
};

}  // namespace nimbletrace
