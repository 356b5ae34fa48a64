// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/WindowProgram.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace nimbletrace {
namespace {

constexpr int exitFailure = 1;

/// Found beside this program's own file, by the path between the two that the build gives
/// (the same in the build tree as once installed), never through PATH.
std::filesystem::path windowProgramPath(std::error_code& error) {
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return (self.parent_path() / NIMBLETRACE_WINDOW_PROGRAM_FROM_RECEIVER).lexically_normal();
}

}  // namespace

int WindowProgram::run(char** argv) {
    std::error_code error;
    const auto path = windowProgramPath(error);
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
