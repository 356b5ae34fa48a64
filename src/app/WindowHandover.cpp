// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/WindowHandover.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <system_error>

#include "app/ExitStatus.hpp"
#include "app/ProgramStart.hpp"
#include "app/SiblingPrograms.hpp"

namespace nimbletrace {
int WindowHandover::run(char** argv) {
    std::error_code error;
    const auto path = SiblingPrograms::windowFromReceiver(error);
    if (error) {
        return ProgramStart::fail("could not find the window program: " + error.message());
    }
    std::cout.flush();
    ::execv(path.c_str(), argv);
    return ProgramStart::fail("could not start the window program " + path.string() + ": " +
                              std::strerror(errno));
}

}  // namespace nimbletrace
