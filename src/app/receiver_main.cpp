// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// nimbletrace-receiver: the background receiver (serve), the commands that control it, and
// the window start, which hands the process over to the window program.
#include <QCoreApplication>
#include <iostream>

#include "adapters/logging/LoggingCategories.hpp"
#include "adapters/preferences/QtPreferences.hpp"
#include "app/BusControlCommand.hpp"
#include "app/ExitStatus.hpp"
#include "app/HeadlessReceiver.hpp"
#include "app/ProgramStart.hpp"
#include "app/SecretMemoryProtection.hpp"
#include "app/SetPINCommand.hpp"
#include "app/SetPortCommand.hpp"
#include "app/WindowHandover.hpp"

int main(int argc, char** argv) {
    using namespace nimbletrace;
    SecretMemoryProtection::apply();
    int exitStatus = ExitStatus::success;
    const auto options = ProgramStart::readCommandLine(argc, argv, exitStatus);
    if (!options) {
        return exitStatus;
    }
    if (options->verbose) {
        enableAllDiagnostics();
    }
    switch (options->mode) {
        case ReceiverOptions::Mode::setPIN: {
            QCoreApplication application(argc, argv);
            return SetPINCommand::run(*options, std::cin, std::cout, std::cerr);
        }
        case ReceiverOptions::Mode::setPort: {
            QtPreferences preferences;
            return SetPortCommand::run(preferences, options->portToSave, std::cout, std::cerr);
        }
        case ReceiverOptions::Mode::control: {
            QCoreApplication application(argc, argv);
            return BusControlCommand::run(*options, std::cin, std::cout, std::cerr);
        }
        case ReceiverOptions::Mode::serve:
            return HeadlessReceiver::run(argc, argv, *options);
        case ReceiverOptions::Mode::window:
            return WindowHandover::run(argv);
        case ReceiverOptions::Mode::help:
        case ReceiverOptions::Mode::version:
            break;
    }
    return ExitStatus::usage;
}
