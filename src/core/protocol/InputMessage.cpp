// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/protocol/InputMessage.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/crypto/SecretErasure.hpp"
#include "core/protocol/InputMessageFastPath.hpp"

namespace nimbletrace {

namespace {

using Json = nlohmann::json;

constexpr std::array<std::string_view, 8> kindRawValues = {
    "pair", "resume", "heartbeat", "move", "click", "scroll", "mouseDown", "mouseUp"};

/// The JSON keys that the message reads, in field order; every other key is ignored.
enum class Field : std::uint8_t { kind, dx, dy, button, code, token, deviceID, deviceName, other };

constexpr std::array<std::string_view, 8> fieldKeys = {"kind", "dx",    "dy",       "button",
                                                       "code", "token", "deviceID", "deviceName"};

Field fieldForKey(std::string_view key) {
    for (std::size_t index = 0; index < fieldKeys.size(); ++index) {
        if (fieldKeys[index] == key) {
            return static_cast<Field>(index);
        }
    }
    return Field::other;
}

/// The int64 that a double equals exactly, if any. 2^63 is the first double past INT64_MAX;
/// -2^63 is INT64_MIN itself. NaN and the infinities fail every comparison.
std::optional<std::int64_t> exactInt64(double value) {
    constexpr double twoToThe63 = 9223372036854775808.0;
    if (!(value >= -twoToThe63 && value < twoToThe63) || std::trunc(value) != value) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

/// A SAX handler that fills an InputMessage straight from the parser's events, so a line costs
/// no DOM. nlohmann's SAX parser keeps its own nesting stack on the heap, so deep nesting costs
/// no call stack here either; values nested below the top object are skipped.
class MessageReader {
  public:
    MessageReader() = default;
    MessageReader(const MessageReader&) = delete;
    MessageReader& operator=(const MessageReader&) = delete;
    ~MessageReader() { message_.eraseSecrets(); }

    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() {
        if (atTopLevelValue()) {
            switch (field_) {
                case Field::code:
                    return setOptionalString(message_.code, std::nullopt);
                case Field::token:
                    return setOptionalString(message_.token, std::nullopt);
                case Field::deviceID:
                    return setOptionalString(message_.deviceID, std::nullopt);
                case Field::deviceName:
                    return setOptionalString(message_.deviceName, std::nullopt);
                default:
                    setState(State::invalid);
            }
        }
        return true;
    }

    bool boolean(bool) {
        if (atTopLevelValue()) {
            setState(State::invalid);
        }
        return true;
    }

    bool number_integer(number_integer_t value) {
        if (atTopLevelValue()) {
            number(static_cast<double>(value), value);
        }
        return true;
    }

    bool number_unsigned(number_unsigned_t value) {
        if (atTopLevelValue()) {
            const bool fits = value <= std::numeric_limits<std::int64_t>::max();
            number(static_cast<double>(value),
                   fits ? std::optional<std::int64_t>(static_cast<std::int64_t>(value))
                        : std::nullopt);
        }
        return true;
    }

    bool number_float(number_float_t value, const string_t& token) {
        if (atTopLevelValue()) {
            // An integer token arrives here only when it overflowed 64 bits, so it cannot fit,
            // even where its nearest double (-2^63) would.
            const bool isIntegerToken = token.find_first_of(".eE") == string_t::npos;
            number(value, isIntegerToken ? std::nullopt : exactInt64(value));
        }
        return true;
    }

    bool string(string_t& value) {
        if (atTopLevelValue()) {
            switch (field_) {
                case Field::kind:
                    if (const auto kind = InputMessage::kindFromRawValue(value)) {
                        message_.kind = *kind;
                        setState(State::valid);
                    } else {
                        setState(State::invalid);
                    }
                    break;
                case Field::code:
                    return setSecretString(message_.code, value);
                case Field::token:
                    return setSecretString(message_.token, value);
                case Field::deviceID:
                    return setOptionalString(message_.deviceID, value);
                case Field::deviceName:
                    return setOptionalString(message_.deviceName, value);
                default:
                    setState(State::invalid);
            }
        }
        return true;
    }

    bool binary(binary_t&) { return false; }  // JSON text has no binary values

    bool start_object(std::size_t) { return startContainer(/*isObject=*/true); }
    bool end_object() { return endContainer(); }
    bool start_array(std::size_t) { return startContainer(/*isObject=*/false); }
    bool end_array() { return endContainer(); }

    bool key(string_t& key) {
        if (depth_ == 1) {
            field_ = fieldForKey(key);
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

    /// The message, once the parser has accepted the whole line.
    std::optional<InputMessage> result() const {
        const auto required = {Field::kind, Field::dx, Field::dy, Field::button};
        for (const Field field : required) {
            if (states_[index(field)] != State::valid) {
                return std::nullopt;
            }
        }
        for (const auto& state : states_) {
            if (state == State::invalid) {
                return std::nullopt;
            }
        }
        return message_;
    }

  private:
    /// What the last occurrence of each key held.
    enum class State : std::uint8_t { absent, valid, invalid };

    static std::size_t index(Field field) { return static_cast<std::size_t>(field); }

    /// A scalar directly under the top object: the value of the last key read there.
    bool atTopLevelValue() const { return depth_ == 1; }

    void setState(State state) {
        if (field_ != Field::other) {
            states_[index(field_)] = state;
        }
    }

    bool setOptionalString(std::optional<std::string>& member,
                           std::optional<std::string_view> value) {
        member = value ? std::optional<std::string>(*value) : std::nullopt;
        setState(State::valid);
        return true;
    }

    // The parser's own buffer is wiped as soon as the PIN or token has been taken from it.
    bool setSecretString(std::optional<std::string>& member, string_t& value) {
        eraseSecret(member);
        setOptionalString(member, value);
        eraseSecret(value);
        return true;
    }

    void number(double value, std::optional<std::int64_t> integral) {
        switch (field_) {
            case Field::dx:
                message_.dx = value;
                setState(State::valid);
                break;
            case Field::dy:
                message_.dy = value;
                setState(State::valid);
                break;
            case Field::button:
                if (integral) {
                    message_.button = *integral;
                    setState(State::valid);
                } else {
                    setState(State::invalid);
                }
                break;
            default:
                setState(State::invalid);
        }
    }

    bool startContainer(bool isObject) {
        if (depth_ == 0 && !isObject) {
            return false;  // the line must be one JSON object
        }
        if (depth_ == 1) {
            setState(State::invalid);  // a known key whose value is an array or object
        }
        ++depth_;
        return true;
    }

    bool endContainer() {
        --depth_;
        return true;
    }

    InputMessage message_;
    std::array<State, 8> states_{};
    Field field_ = Field::other;
    std::size_t depth_ = 0;
};

}  // namespace

std::string_view InputMessage::rawValue(Kind kind) {
    return kindRawValues[static_cast<std::size_t>(kind)];
}

std::optional<InputMessage::Kind> InputMessage::kindFromRawValue(std::string_view rawValue) {
    for (std::size_t index = 0; index < kindRawValues.size(); ++index) {
        if (kindRawValues[index] == rawValue) {
            return static_cast<Kind>(index);
        }
    }
    return std::nullopt;
}

void InputMessage::eraseSecrets() {
    eraseSecret(code);
    eraseSecret(token);
}

std::optional<InputMessage> InputMessage::decode(std::string_view line) {
    if (auto common = InputMessageFastPath::decode(line)) {
        return common;
    }
    return decodeFully(line);
}

std::optional<InputMessage> InputMessage::decodeFully(std::string_view line) {
    // The parser takes a NUL byte for the end of its input, which would let a line end in
    // anything after one. No valid line holds a raw NUL (inside strings it must be escaped).
    if (line.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    MessageReader reader;
    try {
        // Strict: nothing but whitespace may follow the object. Comments are not JSON.
        if (!Json::sax_parse(line.data(), line.data() + line.size(), &reader,
                             Json::input_format_t::json, /*strict=*/true,
                             /*ignore_comments=*/false)) {
            return std::nullopt;
        }
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    return reader.result();
}

std::string InputMessage::encode() const {
    nlohmann::ordered_json object;
    object["kind"] = rawValue(kind);
    object["dx"] = dx;
    object["dy"] = dy;
    object["button"] = button;
    const auto addIfPresent = [&object](const char* key, const std::optional<std::string>& value) {
        if (value) {
            object[key] = *value;
        }
    };
    addIfPresent("code", code);
    addIfPresent("token", token);
    addIfPresent("deviceID", deviceID);
    addIfPresent("deviceName", deviceName);
    return object.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

bool InputMessage::isValidInput() const {
    const auto deltaIsValid = [](double delta) {
        return std::isfinite(delta) && std::fabs(delta) <= maximumDeltaMagnitude;
    };
    const bool isInputKind = kind != Kind::pair && kind != Kind::resume;
    return deltaIsValid(dx) && deltaIsValid(dy) && (button == 0 || button == 1) && isInputKind;
}

}  // namespace nimbletrace
