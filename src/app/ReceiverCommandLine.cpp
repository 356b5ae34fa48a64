// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/ReceiverCommandLine.hpp"

#include <utility>

#include "app/ListeningPortPreference.hpp"
#include "app/NearestName.hpp"
#include "app/ReceiverCommandTable.hpp"
#include "app/ReceiverHelpText.hpp"

namespace nimbletrace {
namespace {

using Table = ReceiverCommandTable;
using Command = Table::Command;
using Option = Table::Option;
using Parsed = ReceiverCommandLine::Parsed;
using Mode = ReceiverOptions::Mode;

// Turns the argument list into ReceiverOptions in two passes. read() walks the arguments and notes
// the one command, the options given and the alias whose meaning is still open, while each
// option's apply function writes straight into options_. finish() then knows the command and
// checks every option against it, which is why options may stand before or after their command.
// The helpers return an empty optional when all is well and a message otherwise; the first message
// ends the reading and the half-filled options are dropped.
Parsed failure(std::string message) {
    return {std::nullopt, std::move(message)};
}

/// The text with "%c" replaced by the command's name and "%o" by the option.
std::string withNames(std::string_view text, std::string_view command, std::string_view option) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound check lets a '%' at the very end, like one before another letter, stay as
        // plain text. "%c takes no other option." with set-port becomes "set-port takes no other
        // option."
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'c' || text[i + 1] == 'o')) {
            result += text[++i] == 'c' ? command : option;
        } else {
            result += text[i];
        }
    }
    return result;
}

/// Splits "--name=value" so both "--port 4000" and "--port=4000" work.
std::pair<std::string_view, std::optional<std::string_view>> splitInlineValue(
    std::string_view argument) {
    // Only the first '=' splits, so a value may contain more of them. "--port=" gives an empty
    // value, which is not the same as the nullopt of "--port".
    const auto equals = argument.find('=');
    if (!argument.starts_with("--") || equals == std::string_view::npos) {
        return {argument, std::nullopt};
    }
    return {argument.substr(0, equals), argument.substr(equals + 1)};
}

/// Reads the arguments one by one into the command they name and the options given with it.
class CommandLineReader {
  public:
    // Keeps a reference, so the vector must outlive the reader.
    explicit CommandLineReader(const std::vector<std::string_view>& arguments)
        : arguments_(arguments) {}

    Parsed read() {
        // The loop has no step of its own: reading a value moves next_ on as well, and takeCommand
        // may move it back by one.
        for (next_ = 0; next_ < arguments_.size();) {
            const auto argument = arguments_[next_++];
            // Help ends the reading at once, without the checks in finish(), so it wins over
            // whatever follows it; a mistake before it is reported first.
            if (argument == "--help" || argument == "-h" || argument.starts_with("--help=")) {
                return finished(Mode::help);
            }
            if (argument == "--version") {
                // Counts the whole command line, so "status --version" is refused as well as
                // "--version status".
                if (arguments_.size() > 1) {
                    return failure("--version takes no other argument.");
                }
                return finished(Mode::version);
            }
            if (auto problem = readOne(argument)) {
                return failure(std::move(*problem));
            }
        }
        return finish();
    }

  private:
    Parsed finished(Mode mode) {
        options_.mode = mode;
        return {options_, {}};
    }

    std::optional<std::string> readOne(std::string_view argument) {
        if (!argument.starts_with('-')) {
            return readCommandName(argument);
        }
        // Order matters from here on: the alias is held back before the command lookup, which
        // would otherwise take it as "pair open" straight away.
        const auto [name, inlineValue] = splitInlineValue(argument);
        if (name == Table::openPairingAlias && !inlineValue) {
            openPairingAliasGiven_ = true;  // its meaning depends on the command; see finish()
            return std::nullopt;
        }
        if (const auto* command = Table::commandNamed(name)) {
            // Must come before takeCommand, which steps back over a value the command does not
            // take. An inline value never moved next_, so stepping back would read an earlier
            // argument again.
            if (command->argument == Table::Argument::none && inlineValue) {
                return unknownOption(argument);
            }
            return takeCommand(*command, inlineValue ? inlineValue : nextArgument());
        }
        if (const auto* option = Table::optionNamed(name)) {
            if (option->valueName.empty() && inlineValue) {
                return unknownOption(argument);
            }
            // A value missing at the end becomes empty text, and the option's apply function
            // judges it. The next argument is taken whatever it looks like: "--pointer --yes" is
            // answered with the list of pointer choices.
            const auto value = option->valueName.empty() ? std::string_view()
                               : inlineValue             ? *inlineValue
                                                         : nextArgument().value_or("");
            // Noted now and checked in finish(), as the command it belongs to may still follow.
            given_.push_back(option);
            return option->apply(options_, value);
        }
        return unknownOption(argument);
    }

    std::optional<std::string> readCommandName(std::string_view word) {
        const auto* command = Table::commandNamed(word);
        if (!command) {
            // After a command, a stray word is more likely an extra argument than a misspelt
            // command: "status foo" gives "Unexpected argument after status: foo". Without one,
            // "statsu" gets "(did you mean status?)".
            if (command_) {
                return "Unexpected argument after " + std::string(command_->name) + ": " +
                       std::string(word);
            }
            return "Unknown command: " + std::string(word) +
                   suggestion(word, Table::commandWords());
        }
        // A name without a space is complete. For "pair" the lookup found merely the first row
        // that starts with it, so the second word has to pick the row.
        if (command->name.find(' ') == std::string_view::npos) {
            return takeCommand(*command, nextArgument());
        }
        // With no second word the lookup finds nothing, and the message becomes "pair needs open
        // or close."
        const auto second = nextArgument().value_or("");
        const auto* chosen = Table::commandNamed(word, second);
        if (!chosen) {
            return std::string(word) + " needs " + choicesAfter(word) + '.';
        }
        return takeCommand(*chosen, std::nullopt);
    }

    /// " (did you mean status?)" for a slip of a name in `names`; empty when none is near.
    static std::string suggestion(std::string_view word,
                                  const std::vector<std::string_view>& names) {
        const auto nearest = NearestName::among(word, names);
        return nearest ? " (did you mean " + std::string(*nearest) + "?)" : std::string();
    }

    /// "open or close", the second words of the commands that start with `word`.
    static std::string choicesAfter(std::string_view word) {
        std::string choices;
        for (const auto& command : Table::commands()) {
            // The space after the word keeps out longer names: "forget-all" is no second form of
            // "forget". The length test comes first so that the index is valid.
            if (command.name.starts_with(word) && command.name.size() > word.size() &&
                command.name[word.size()] == ' ') {
                choices += (choices.empty() ? "" : " or ") +
                           std::string(command.name.substr(word.size() + 1));
            }
        }
        return choices;
    }

    /// The next argument, taken as the value of what came before it.
    std::optional<std::string_view> nextArgument() {
        // Returns nullopt rather than empty text at the end, so that takeCommand can tell whether
        // there is an argument to give back.
        if (next_ < arguments_.size()) {
            return arguments_[next_++];
        }
        return std::nullopt;
    }

    std::optional<std::string> takeCommand(const Command& command,
                                           std::optional<std::string_view> value) {
        // In "serve --verbose", --verbose was read as a possible value and next_ is 2; going back
        // to 1 lets the loop read it as an option. This relies on the value having come from
        // nextArgument().
        if (command.argument == Table::Argument::none && value) {
            --next_;  // it takes no argument: the one read belongs to what follows
        }
        // Naming the same command twice is a conflict too: "serve --headless" is refused.
        if (command_) {
            return conflict(*command_, command);
        }
        command_ = &command;
        return takeArgument(command, value.value_or(""));
    }

    std::optional<std::string> takeArgument(const Command& command, std::string_view value) {
        const std::string name(command.name);
        switch (command.argument) {
            case Table::Argument::none:
                return std::nullopt;
            case Table::Argument::deviceID:
                options_.deviceID = std::string(value);
                // A leading '-' is refused so that an option after forget is not taken for the
                // device's ID. The ID is already stored by then, but the message discards the
                // options.
                if (value.empty() || value.starts_with('-')) {
                    return name + " needs the ID of a trusted device (see devices).";
                }
                return std::nullopt;
            case Table::Argument::onOff:
                if (value != "on" && value != "off") {
                    return name + " needs on or off.";
                }
                options_.invertScrolling = value == "on";
                return std::nullopt;
            case Table::Argument::savablePort: {
                const auto port = ListeningPortPreference::parseSavable(value);
                if (!port) {
                    return name +
                           " needs a port number from 1024 to 65535, or 0 to let the system "
                           "choose.";
                }
                options_.portToSave = *port;
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    /// Two commands: serve with a command that talks to the running receiver, or with
    /// set-port, gets that command's own refusal, which says what it takes.
    static std::string conflict(const Command& first, const Command& second) {
        const auto refusesServe = [](const Command& command) {
            return command.mode == Mode::control || command.mode == Mode::setPort;
        };
        // Both orders give the same answer: "serve status" and "status serve" say "status talks to
        // the running receiver, so serve does not go with it." set-pin is in neither group, so
        // "serve set-pin" gets the general sentence below.
        if (first.mode == Mode::serve && refusesServe(second)) {
            return withNames(second.refusal, second.name, first.name);
        }
        if (second.mode == Mode::serve && refusesServe(first)) {
            return withNames(first.refusal, first.name, second.name);
        }
        return std::string(first.name) + " and " + std::string(second.name) +
               " cannot be used together.";
    }

    /// A slip of an old spelling is pointed to its command, as every message names commands.
    static std::string unknownOption(std::string_view argument) {
        const auto name = splitInlineValue(argument).first;
        auto text = "Unknown option: " + std::string(argument);
        // Only names with two dashes get a suggestion.
        const auto nearest =
            name.starts_with("--") ? NearestName::among(name, Table::optionWords()) : std::nullopt;
        if (!nearest || *nearest == name) {
            return text;  // a known name given a value it does not take
        }
        // An old spelling is turned into its command's full name: "--statsu" is nearest to
        // "--status", so the hint says status. A plain option has no command and is suggested as
        // it is.
        const auto* command = Table::commandNamed(*nearest);
        return text + " (did you mean " + std::string(command ? command->name : *nearest) + "?)";
    }

    Parsed finish() {
        // Has to come first: it may set command_ or add to given_, and the rest of the method uses
        // both.
        if (openPairingAliasGiven_) {
            if (auto problem = resolveOpenPairingAlias()) {
                return failure(std::move(*problem));
            }
        }
        const auto& command = command_ ? *command_ : Table::windowStart();
        // Checks in the order typed, so the first option that does not fit is the one named. An
        // option's own onlyWith text goes before the command's refusal. "status --port 4000" has
        // no such text and gets the refusal of status with --port filled in.
        for (const auto* option : given_) {
            if (!takes(command, *option)) {
                return failure(option->onlyWith.empty()
                                   ? withNames(command.refusal, command.name, option->name)
                                   : std::string(option->onlyWith));
            }
        }
        options_.mode = command.mode;
        options_.verb = command.verb;
        return {options_, {}};
    }

    /// Alone, or with another command for the running receiver, it is "pair open"; with
    /// serve (where it always meant this), set-pin or set-port, --open-pairing-on-start.
    std::optional<std::string> resolveOpenPairingAlias() {
        // With another such command already there, takeCommand reports the conflict, as in "status
        // and pair open cannot be used together." The dereference needs the table to keep a row
        // with this alias.
        if (!command_ || command_->mode == Mode::control) {
            return takeCommand(*Table::commandNamed(Table::openPairingAlias), std::nullopt);
        }
        const auto* option = Table::optionNamed(Table::openPairingOnStart);
        // Added like a typed option, so the loop in finish() refuses it for set-pin and set-port
        // with their own messages.
        given_.push_back(option);
        return option->apply(options_, {});
    }

    // One shared group is enough, except that the store-switch group counts only when a store
    // other than automatic was chosen. So "serve --secret-store file --yes" passes, "serve --yes"
    // does not, and forget-all takes --yes through its other group. Asking this at the end makes
    // the order of the two options irrelevant.
    bool takes(const Command& command, const Option& option) const {
        const auto shared = command.takes & option.group;
        const bool storeNamed = options_.secretStore != SecretStoreKind::automatic;
        return (shared & ~Table::takesStoreSwitch) != 0 ||
               ((shared & Table::takesStoreSwitch) != 0 && storeNamed);
    }

    const std::vector<std::string_view>& arguments_;
    // Index of the first argument not yet read.
    std::size_t next_ = 0;
    ReceiverOptions options_;
    // Null until a command is named; points into the command table, which lasts as long as the
    // program.
    const Command* command_ = nullptr;
    // In the order typed, repeats included.
    std::vector<const Option*> given_;
    bool openPairingAliasGiven_ = false;
};

}  // namespace

Parsed ReceiverCommandLine::parse(const std::vector<std::string_view>& arguments) {
    return CommandLineReader(arguments).read();
}

const std::string& ReceiverCommandLine::usage() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::string text = ReceiverHelpText::make();
    return text;
}

std::string ReceiverCommandLine::versionLine() {
    return std::string("nimbletrace-receiver ") + NIMBLETRACE_VERSION;
}

}  // namespace nimbletrace
