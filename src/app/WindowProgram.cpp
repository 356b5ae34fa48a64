// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/WindowProgram.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <system_error>

#include "app/SiblingPrograms.hpp"

namespace nimbletrace {
namespace {

constexpr int exitFailure = 1;

}  // namespace

int WindowProgram::run(char** argv) {
    std::error_code error;
    const auto path = SiblingPrograms::windowFromReceiver(error);
    if (error) {
        std::cerr << "nimbletrace-receiver: could not find the window program: " << error.message()
                  << std::endl;
        return exitFailure;
    }
    std::cout.flush();
    ::execv(path.c_str(), argv);
    std::cerr << "nimbletrace-receiver: could not start the window program " << path.string()
              << ": " << std::strerror(errno) << std::endl;
    return exitFailure;
}

}  // namespace nimbletrace
