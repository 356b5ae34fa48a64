// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "ControllerCommand.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "core/protocol/InputMessage.hpp"

namespace nimbletrace::controller {
namespace {

using Kind = InputMessage::Kind;

// Turns one typed line into a wire line to send, nothing at all, or an error text for a person.
// The line is split into words and the first word picks the helper, which checks the word count
// and converts the arguments before an InputMessage is encoded. Bad input comes back as an Error
// value, and no state is kept between lines.
constexpr std::int64_t primaryButton = 0;
constexpr std::int64_t secondaryButton = 1;

// The returned views point into the caller's line, so they must not outlive it. Counting '\r' as a
// separator keeps a CRLF ending out of the last word.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const auto start = line.find_first_not_of(" \t\r", at);
        if (start == std::string_view::npos) {
            break;
        }
        // find_first_of gives npos when the last word runs to the end of the line; the minimum
        // turns that into line.size(), which also ends the loop.
        const auto end = std::min(line.find_first_of(" \t\r", start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

std::optional<double> deltaFrom(std::string_view word) {
    // std::from_chars does not accept a leading plus sign, so "+5" has to lose it first.
    if (word.starts_with('+')) {
        word.remove_prefix(1);
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be consumed, so "1.5x" is refused. from_chars also reads "inf" and
    // "nan", which the isfinite test keeps out.
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> buttonFrom(std::string_view word) {
    if (word == "left") {
        return primaryButton;
    }
    if (word == "right") {
        return secondaryButton;
    }
    return std::nullopt;
}

ControllerCommand::Parsed wire(Kind kind, double dx = 0.0, double dy = 0.0,
                               std::int64_t button = primaryButton) {
    return ControllerCommand::WireLine{
        InputMessage{.kind = kind, .dx = dx, .dy = dy, .button = button}.encode()};
}

ControllerCommand::Parsed error(std::string text) {
    return ControllerCommand::Error{std::move(text)};
}

ControllerCommand::Parsed deltas(Kind kind, const std::vector<std::string_view>& words) {
    // The verb counts as a word: "move 3 -4" gives three.
    if (words.size() != 3) {
        return error(std::string(words[0]) + " takes two numbers: " + std::string(words[0]) +
                     " DX DY");
    }
    const auto dx = deltaFrom(words[1]);
    const auto dy = deltaFrom(words[2]);
    if (!dx || !dy) {
        // Names the first bad word: "move a b" reports "a", "move 1 b" reports "b".
        return error("not a number: \"" + std::string(dx ? words[2] : words[1]) + "\"");
    }
    return wire(kind, *dx, *dy);
}

ControllerCommand::Parsed button(Kind kind, const std::vector<std::string_view>& words) {
    // A wrong word count and an unknown button name both end as nullopt and share one error.
    const auto chosen = words.size() == 2 ? buttonFrom(words[1]) : std::nullopt;
    if (!chosen) {
        return error(std::string(words[0]) + " takes one button: " + std::string(words[0]) +
                     " left|right");
    }
    return wire(kind, 0.0, 0.0, *chosen);
}

}  // namespace

const char* const ControllerCommand::summary =
    "move DX DY, scroll DX DY, click left|right, down left|right, up left|right, heartbeat, "
    "or a JSON line";

ControllerCommand::Parsed ControllerCommand::parse(std::string_view line) {
    const auto words = wordsOf(line);
    if (words.empty()) {
        return Nothing{};
    }
    if (words[0].starts_with('{')) {
        // Sends the line itself rather than the split words, so spacing inside the JSON survives.
        return WireLine{std::string(line)};
    }
    const auto verb = words[0];
    if (verb == "move") {
        return deltas(Kind::move, words);
    }
    if (verb == "scroll") {
        return deltas(Kind::scroll, words);
    }
    if (verb == "click") {
        return button(Kind::click, words);
    }
    if (verb == "down") {
        return button(Kind::mouseDown, words);
    }
    if (verb == "up") {
        return button(Kind::mouseUp, words);
    }
    if (verb == "heartbeat") {
        return words.size() == 1 ? wire(Kind::heartbeat) : error("heartbeat takes nothing more");
    }
    return error("unknown command \"" + std::string(verb) + "\"; the commands are " + summary);
}

}  // namespace nimbletrace::controller
