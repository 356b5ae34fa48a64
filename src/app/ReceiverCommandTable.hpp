// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/ReceiverOptions.hpp"

namespace nimbletrace {

/// The receiver's command line as data: its commands and its options, each with the words
/// --help says of it. The parser and --help read these tables and nothing else; the manual
/// page, the shell completions and README are held to --help by the packaging tests.
struct ReceiverCommandTable {
    /// The groups of options a command takes, as bits.
    enum Takes : unsigned {
        takesNothing = 0,
        takesStart = 1U << 0,           // --port, --pointer, --no-status-icon
        takesStore = 1U << 1,           // --secret-store
        takesStoreSwitch = 1U << 2,     // --yes, with a --secret-store that names a store
        takesYes = 1U << 3,             // --yes, always
        takesVerbose = 1U << 4,         // --verbose
        takesPairingOnStart = 1U << 5,  // --open-pairing-on-start
    };

    /// What follows a command's name.
    enum class Argument { none, deviceID, onOff, savablePort };

    struct Command {
        /// "status", "pair open"; empty for the window start, which has no name.
        std::string_view name;
        /// The option that said the same before there were commands: "--status".
        std::string_view alias;
        /// The argument as --help shows it ("ID", "on|off", "N"), or empty.
        std::string_view argumentName;
        Argument argument;
        ReceiverOptions::Mode mode;
        ReceiverOptions::Verb verb;
        unsigned takes;
        /// Said when the command is given an option it does not take: "%c" stands for the
        /// command's name (whichever spelling was typed), "%o" for the option.
        std::string_view refusal;
        /// The options that follow the name in the usage line.
        std::string_view usageOptions;
        std::string_view help;
    };

    /// What an option does to the options being read; a message when its value is wrong.
    using Apply = std::optional<std::string> (*)(ReceiverOptions& options, std::string_view value);

    struct Option {
        std::string_view name;
        /// The value as --help shows it ("N", "S"); empty for an option without a value.
        std::string_view valueName;
        /// The group (a Takes bit) a command must take for this option to go with it.
        unsigned group;
        /// Said when the command does not take it, instead of the command's refusal.
        std::string_view onlyWith;
        Apply apply;
        std::string_view help;
    };

    static std::span<const Command> commands();
    static std::span<const Option> options();

    /// The window start: the command when no other is given.
    static const Command& windowStart();
    /// The command spelled `word` (its first word), or its alias; nothing when none is.
    static const Command* commandNamed(std::string_view word);
    /// The command of that name (a second word chooses between "pair open" and "pair close").
    static const Command* commandNamed(std::string_view word, std::string_view second);
    static const Option* optionNamed(std::string_view name);

    /// The first words of the commands ("pair" once), for suggesting one to a typo.
    static const std::vector<std::string_view>& commandWords();
    /// Every option the command line takes, old spellings and --help included.
    static const std::vector<std::string_view>& optionWords();

    /// The old spelling whose meaning depends on the command it goes with: alone it is
    /// "pair open", with serve (or set-pin, set-port) it is --open-pairing-on-start.
    static constexpr std::string_view openPairingAlias = "--open-pairing";
    static constexpr std::string_view openPairingOnStart = "--open-pairing-on-start";
};

}  // namespace nimbletrace
