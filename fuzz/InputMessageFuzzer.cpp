// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// Arbitrary bytes as one line for InputMessage::decode. Checks that decoding never throws, that
// a decoded message survives encoding and decoding again unchanged, that the validity rule
// admits only finite deltas within bounds and buttons 0 and 1, and that the streaming decoder
// agrees with a second reading of the same rules off a parsed document.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "FuzzInvariant.hpp"
#include "core/protocol/InputMessage.hpp"

namespace nimbletrace {
namespace {

using fuzzing::require;
using Json = nlohmann::json;

/// -2^63: the one double that both an in-range integer token and an overflowing one can
/// become, which a parsed document can no longer tell apart.
constexpr double int64Minimum = -9223372036854775808.0;
constexpr double int64Limit = 9223372036854775808.0;

enum class Outcome { decodes, fails, undecided };

struct ReferenceResult {
    Outcome outcome = Outcome::fails;
    InputMessage message;
};

ReferenceResult fails() {
    return {};
}

std::optional<double> numberMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) {
        return std::nullopt;
    }
    return found->get<double>();
}

/// Absent or null: an absent field; a string: its value; anything else fails the whole line.
bool readOptionalString(const Json& object, const char* key, std::optional<std::string>& field) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        field.reset();
        return true;
    }
    if (!found->is_string()) {
        return false;
    }
    field = found->get<std::string>();
    return true;
}

/// The button rule on a parsed value: an integer that fits an int64, or a floating value that
/// equals one exactly.
Outcome readButton(const Json& value, std::int64_t& button) {
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX)) {
            return Outcome::fails;
        }
        button = static_cast<std::int64_t>(unsignedValue);
        return Outcome::decodes;
    }
    if (value.is_number_integer()) {
        button = value.get<std::int64_t>();
        return Outcome::decodes;
    }
    if (!value.is_number_float()) {
        return Outcome::fails;
    }
    const double floating = value.get<double>();
    if (floating == int64Minimum) {
        return Outcome::undecided;
    }
    if (!(floating > int64Minimum && floating < int64Limit) || std::trunc(floating) != floating) {
        return Outcome::fails;
    }
    button = static_cast<std::int64_t>(floating);
    return Outcome::decodes;
}

ReferenceResult referenceDecode(std::string_view line) {
    if (line.find('\0') != std::string_view::npos) {
        return fails();
    }
    const Json document = Json::parse(line.begin(), line.end(), nullptr,
                                      /*allow_exceptions=*/false, /*ignore_comments=*/false);
    if (document.is_discarded() || !document.is_object()) {
        return fails();
    }
    ReferenceResult result;
    const auto kindValue = document.find("kind");
    if (kindValue == document.end() || !kindValue->is_string()) {
        return fails();
    }
    const auto kind = InputMessage::kindFromRawValue(kindValue->get<std::string>());
    const auto dx = numberMember(document, "dx");
    const auto dy = numberMember(document, "dy");
    const auto buttonValue = document.find("button");
    if (!kind || !dx || !dy || buttonValue == document.end()) {
        return fails();
    }
    result.message.kind = *kind;
    result.message.dx = *dx;
    result.message.dy = *dy;
    if (!readOptionalString(document, "code", result.message.code) ||
        !readOptionalString(document, "token", result.message.token) ||
        !readOptionalString(document, "deviceID", result.message.deviceID) ||
        !readOptionalString(document, "deviceName", result.message.deviceName)) {
        return fails();
    }
    result.outcome = readButton(*buttonValue, result.message.button);
    return result;
}

bool deltaWithinBounds(double delta) {
    return std::isfinite(delta) && std::fabs(delta) <= InputMessage::maximumDeltaMagnitude;
}

void checkValidityRule(const InputMessage& message) {
    const bool isPointerOrHeartbeat =
        message.kind != InputMessage::Kind::pair && message.kind != InputMessage::Kind::resume;
    const bool expected = deltaWithinBounds(message.dx) && deltaWithinBounds(message.dy) &&
                          (message.button == 0 || message.button == 1) && isPointerOrHeartbeat;
    require(message.isValidInput() == expected, "isValidInput follows the validity rule");
}

void checkRoundTrip(const InputMessage& message) {
    const std::string encoded = message.encode();
    const std::optional<InputMessage> again = InputMessage::decode(encoded);
    require(again.has_value(), "an encoded message decodes");
    require(*again == message, "an encoded message decodes to an equal message");
    require(again->encode() == encoded, "encoding a decoded encoding is stable");
}

}  // namespace
}  // namespace nimbletrace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nimbletrace;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    std::optional<InputMessage> decoded;
    try {
        decoded = InputMessage::decode(line);
    } catch (...) {
        fuzzing::require(false, "decode never throws");
    }
    const ReferenceResult reference = referenceDecode(line);
    if (reference.outcome != Outcome::undecided) {
        fuzzing::require(decoded.has_value() == (reference.outcome == Outcome::decodes),
                         "decode accepts exactly the lines the rules accept");
        fuzzing::require(!decoded || *decoded == reference.message,
                         "decode reads the same fields as the rules");
    }
    if (decoded) {
        checkValidityRule(*decoded);
        checkRoundTrip(*decoded);
    }
    return 0;
}
