// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/ProgramStart.hpp"

#include <iostream>
#include <vector>

#include "app/ExitStatus.hpp"
#include "app/ReceiverCommandLine.hpp"

namespace nimbletrace {

// Turns argv into the options to run with, or ends the start there. A mistake goes to standard
// error, help and version text to standard output; in both cases exitStatus is set and nothing is
// returned. fail gives other errors the same program-name prefix.
std::optional<ReceiverOptions> ProgramStart::readCommandLine(int argc, char** argv,
                                                             int& exitStatus) {
    // Skips argv[0], the program's name; the views point into argv itself, so no text is copied.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    auto parsed = ReceiverCommandLine::parse(arguments);
    if (!parsed.options) {
        std::cerr << "nimbletrace-receiver: " << parsed.error << '\n'
                  << ReceiverCommandLine::helpHint << std::endl;
        exitStatus = ExitStatus::usage;
        return std::nullopt;
    }
    switch (parsed.options->mode) {
        case ReceiverOptions::Mode::help:
            std::cout << ReceiverCommandLine::usage() << std::flush;
            exitStatus = ExitStatus::success;
            return std::nullopt;
        case ReceiverOptions::Mode::version:
            std::cout << ReceiverCommandLine::versionLine() << std::endl;
            exitStatus = ExitStatus::success;
            return std::nullopt;
        // exitStatus is left untouched here, as it means something only when nothing is returned.
        default:
            return std::move(parsed.options);
    }
}

int ProgramStart::fail(std::string_view message) {
    std::cerr << "nimbletrace-receiver: " << message << std::endl;
    return ExitStatus::failure;
}

}  // namespace nimbletrace
