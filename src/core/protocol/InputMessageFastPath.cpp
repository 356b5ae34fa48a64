// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/protocol/InputMessageFastPath.hpp"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace nimbletrace {
namespace {

/// An integer token of at most this many digits fits an int64 and converts to the double a
/// JSON parser makes of it; longer ones go to the full decoder.
constexpr std::size_t longestFastInteger = 18;

struct Number {
    double value = 0.0;
    bool isInteger = false;
    std::int64_t integer = 0;  // with isInteger
};

/// One pass over a line, left to right; each reader moves past what it read or fails.
class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    void skipSpace() {
        while (at_ < text_.size() && isSpace(text_[at_])) {
            ++at_;
        }
    }

    bool consume(char expected) {
        skipSpace();
        if (at_ < text_.size() && text_[at_] == expected) {
            ++at_;
            return true;
        }
        return false;
    }

    bool atEnd() {
        skipSpace();
        return at_ == text_.size();
    }

    /// A string of printable ASCII without escapes; anything else is left to the full decoder
    /// (escapes, control characters, and UTF-8, which it validates).
    std::optional<std::string_view> plainString() {
        if (!consume('"')) {
            return std::nullopt;
        }
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] != '"') {
            const char c = text_[at_];
            if (c < 0x20 || c > 0x7E || c == '\\') {
                return std::nullopt;
            }
            ++at_;
        }
        if (at_ == text_.size()) {
            return std::nullopt;
        }
        return text_.substr(start, at_++ - start);
    }

    /// A JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    std::optional<Number> number() {
        skipSpace();
        const std::size_t start = at_;
        accept('-');
        const std::size_t firstDigit = at_;
        if (!accept('0') && digits() == 0) {
            return std::nullopt;
        }
        const std::size_t integerDigits = at_ - firstDigit;
        bool isInteger = true;
        if (accept('.')) {
            isInteger = false;
            if (digits() == 0) {
                return std::nullopt;
            }
        }
        if (accept('e') || accept('E')) {
            isInteger = false;
            if (!accept('+')) {
                accept('-');
            }
            if (digits() == 0) {
                return std::nullopt;
            }
        }
        const char* const first = text_.data() + start;
        const char* const last = text_.data() + at_;
        if (isInteger) {
            return integerToken(first, last, integerDigits);
        }
        Number number;
        // Correctly rounded, as the full decoder's strtod; out of range (1e400, and underflow,
        // which parsers treat differently) goes to the full decoder.
        const auto [end, error] = std::from_chars(first, last, number.value);
        if (error != std::errc{} || end != last) {
            return std::nullopt;
        }
        return number;
    }

  private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    bool accept(char expected) {
        if (at_ < text_.size() && text_[at_] == expected) {
            ++at_;
            return true;
        }
        return false;
    }

    std::size_t digits() {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            ++at_;
        }
        return at_ - start;
    }

    // An integer token is held as an int64 and then as the double nearest it (so "-0" is 0,
    // as a JSON parser's integer is).
    static std::optional<Number> integerToken(const char* first, const char* last,
                                              std::size_t digitCount) {
        if (digitCount > longestFastInteger) {
            return std::nullopt;
        }
        Number number;
        number.isInteger = true;
        const auto [end, error] = std::from_chars(first, last, number.integer);
        if (error != std::errc{} || end != last) {
            return std::nullopt;
        }
        number.value = static_cast<double>(number.integer);
        return number;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

enum Key : unsigned { kind = 1, dx = 2, dy = 4, button = 8 };

std::optional<Key> keyOf(std::string_view name) {
    if (name == "kind") {
        return Key::kind;
    }
    if (name == "dx") {
        return Key::dx;
    }
    if (name == "dy") {
        return Key::dy;
    }
    if (name == "button") {
        return Key::button;
    }
    return std::nullopt;
}

/// Reads the value of `key` into `message`; false when it is not of the fast shape.
bool readValue(Scanner& scanner, Key key, InputMessage& message) {
    if (key == Key::kind) {
        const auto name = scanner.plainString();
        const auto kind = name ? InputMessage::kindFromRawValue(*name) : std::nullopt;
        if (!kind) {
            return false;
        }
        message.kind = *kind;
        return true;
    }
    const auto number = scanner.number();
    if (!number) {
        return false;
    }
    if (key == Key::button) {
        // A button written with a fraction or an exponent has rules of its own: the full
        // decoder's.
        if (!number->isInteger) {
            return false;
        }
        message.button = number->integer;
    } else {
        (key == Key::dx ? message.dx : message.dy) = number->value;
    }
    return true;
}

}  // namespace

std::optional<InputMessage> InputMessageFastPath::decode(std::string_view line) {
    Scanner scanner(line);
    if (!scanner.consume('{')) {
        return std::nullopt;
    }
    InputMessage message;
    unsigned seen = 0;
    constexpr unsigned all = Key::kind | Key::dx | Key::dy | Key::button;
    while (seen != all) {
        if (seen != 0 && !scanner.consume(',')) {
            return std::nullopt;
        }
        const auto name = scanner.plainString();
        const auto key = name ? keyOf(*name) : std::nullopt;
        if (!key || (seen & *key) != 0 || !scanner.consume(':') ||
            !readValue(scanner, *key, message)) {
            return std::nullopt;
        }
        seen |= *key;
    }
    if (!scanner.consume('}') || !scanner.atEnd()) {
        return std::nullopt;
    }
    return message;
}

}  // namespace nimbletrace
