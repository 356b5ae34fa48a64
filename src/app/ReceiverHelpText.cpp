// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/ReceiverHelpText.hpp"

#include <algorithm>

#include "app/ReceiverCommandTable.hpp"

namespace nimbletrace {
namespace {

using Table = ReceiverCommandTable;
using Command = Table::Command;

constexpr std::string_view program = "nimbletrace-receiver";

/// The help paragraph, each of its lines indented under its heading.
std::string indented(std::string_view text) {
    // The indent goes in at the start and after every newline, so "a\nb" becomes two lines of six
    // spaces plus text. The closing newline is added here, so help that ended in one itself would
    // gain a line of bare spaces.
    std::string result = "      ";
    for (const char character : text) {
        result += character;
        if (character == '\n') {
            result += "      ";
        }
    }
    return result + '\n';
}

std::string commandHeading(const Command& command) {
    // A table row with an empty name stands for running the program with no command; usageLines()
    // leaves the name out for that row, while a heading needs some words.
    auto heading = std::string(command.name.empty() ? "(no command)" : command.name);
    if (!command.argumentName.empty()) {
        heading += ' ' + std::string(command.argumentName);
    }
    return heading;
}

std::string usageLines() {
    std::string text = "Usage:\n";
    for (const auto& command : Table::commands()) {
        std::string line = "  " + std::string(program);
        // Empty parts are skipped together with their leading space, so a row with a name alone
        // gives "  nimbletrace-receiver name" without trailing blanks.
        for (const auto part : {command.name, command.argumentName, command.usageOptions}) {
            if (!part.empty()) {
                line += ' ' + std::string(part);
            }
        }
        text += line + '\n';
    }
    // These two options are written by hand here and again in optionSection(), so a change to
    // either has to be made in both places.
    return text + "  " + std::string(program) + " --help | --version\n";
}

std::string commandSection() {
    std::string text = "Commands:\n";
    for (const auto& command : Table::commands()) {
        text += "  " + commandHeading(command) + '\n' + indented(command.help);
    }
    return text;
}

std::string optionSection() {
    std::string text = "Options:\n";
    for (const auto& option : Table::options()) {
        // The parentheses matter: + binds tighter than ?:, so without them the joined string would
        // be taken as the condition.
        text += "  " + std::string(option.name) +
                (option.valueName.empty() ? "" : ' ' + std::string(option.valueName)) + '\n' +
                indented(option.help);
    }
    return text + "  --help, -h\n" + indented("Show this text.") + "  --version\n" +
           indented("Print the program's name and version.");
}

/// One line per old spelling: what it is now.
std::string aliasSection() {
    std::string text = "Old spellings, still accepted (each as the command after it):\n";
    for (const auto& command : Table::commands()) {
        if (command.alias.empty()) {
            continue;
        }
        auto spelling = std::string(command.alias);
        if (!command.argumentName.empty()) {
            spelling += ' ' + std::string(command.argumentName);
        }
        // Pads the spelling to a column of 30 characters: one of 11 gets 19 spaces, while one of
        // 30 or more still gets a single space before the command.
        spelling.resize(std::max<std::size_t>(spelling.size() + 1, 30), ' ');
        text += "  " + spelling + commandHeading(command);
        // This alias has two meanings, depending on whether the receiver is being started, so its
        // line also names the option that goes with serve.
        if (command.alias == Table::openPairingAlias) {
            text += "; with serve, " + std::string(Table::openPairingOnStart);
        }
        text += '\n';
    }
    return text;
}

}  // namespace

std::string ReceiverHelpText::make() {
    // Sections end in a newline themselves, so the '\n' put between two of them makes one blank
    // line.
    return usageLines() +
           "\nLets an iPhone or iPad act as a trackpad for this computer. One receiver runs per "
           "user, in\nthe background; the window and the commands that talk to it reach it on "
           "the D-Bus session\nbus (its interface is in the manual page).\n\n" +
           commandSection() + '\n' + optionSection() + '\n' + aliasSection() +
           "\nA command that talks to the running receiver exits 0 on success, and 1 on a "
           "refusal, when\nno receiver runs (\"Nimbletrace Receiver is not running.\") or "
           "when no session bus can be\nreached. A mistake on the command line prints one "
           "line that says what is wrong, and exits 2.\n";
}

}  // namespace nimbletrace
