// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/WindowLauncher.hpp"

#include "app/DetachedProcess.hpp"
#include "app/SiblingPrograms.hpp"

namespace nimbletrace {

bool WindowLauncher::openWindow(std::string& problem) {
    std::error_code error;
    const auto program = SiblingPrograms::windowFromReceiver(error);
    if (error) {
        problem = "could not find the window program: " + error.message();
        return false;
    }
    if (!DetachedProcess::start(program, {}, problem)) {
        problem = "could not start the window program " + program.string() + ": " + problem;
        return false;
    }
    return true;
}

}  // namespace nimbletrace
