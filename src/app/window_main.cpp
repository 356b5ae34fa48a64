// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// nimbletrace-receiver-window: the window. Started by nimbletrace-receiver for a window start
// (same options), by the desktop through D-Bus activation, or by the background receiver to
// show itself.
#include <iostream>

#include "app/ExitStatus.hpp"
#include "app/ProgramStart.hpp"
#include "app/SecretMemoryProtection.hpp"
#include "app/WindowStartup.hpp"

int main(int argc, char** argv) {
    using namespace nimbletrace;
    // The window reads the PIN it reveals; an exec resets the receiver's protection.
    SecretMemoryProtection::apply();
    int exitStatus = ExitStatus::success;
    const auto options = ProgramStart::readCommandLine(argc, argv, exitStatus);
    if (!options) {
        return exitStatus;
    }
    if (options->mode != ReceiverOptions::Mode::window) {
        std::cerr << "nimbletrace-receiver-window: only opens the window; run "
                     "nimbletrace-receiver instead."
                  << std::endl;
        return ExitStatus::usage;
    }
    return WindowStartup::run(argc, argv, *options);
}
