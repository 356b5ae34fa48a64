// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ReceiverOptions.hpp"

namespace nimbletrace {

/// Reads the receiver's command line into ReceiverOptions, by ReceiverCommandTable. Every
/// message names what is wrong in the command spellings (serve, status, set-pin), also when
/// the old option spelling was typed, and suggests the nearest command or option for a word
/// it does not know.
struct ReceiverCommandLine {
    struct Parsed {
        std::optional<ReceiverOptions> options;
        std::string error;
    };

    /// The options, or a message that says what is wrong with them.
    static Parsed parse(const std::vector<std::string_view>& arguments);

    /// The --help text, made from the command table.
    static const std::string& usage();
    /// "nimbletrace-receiver 0.1.0": the program's name and the project's version.
    static std::string versionLine();
    /// The second line after a command-line error, instead of the whole help.
    static constexpr const char* helpHint = "Try 'nimbletrace-receiver --help'.";
};

}  // namespace nimbletrace
