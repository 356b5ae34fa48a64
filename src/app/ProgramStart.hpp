// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <string_view>

#include "app/ReceiverOptions.hpp"

namespace nimbletrace {

/// What both programs do first, and how both say that they cannot go on.
class ProgramStart {
  public:
    /// Said by either program when it cannot turn SIGINT and SIGTERM into a clean quit.
    static constexpr const char* signalsNotWatchedMessage =
        "could not watch for SIGINT and SIGTERM.";

    /// The options to run with; nothing when the program is done already, with `exitStatus`:
    /// after --help or --version (success), or after the one-line message and the hint a
    /// mistake on the command line gets (usage).
    static std::optional<ReceiverOptions> readCommandLine(int argc, char** argv, int& exitStatus);

    /// Says "nimbletrace-receiver: <message>" on standard error; returns the failure status.
    static int fail(std::string_view message);
};

}  // namespace nimbletrace
