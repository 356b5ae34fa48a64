// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "InputMessagePrinting.hpp"
#include "core/protocol/InputMessage.hpp"
#include "support/ControllerLines.hpp"

namespace nimbletrace {
namespace {

using Kind = InputMessage::Kind;

constexpr double infinity = std::numeric_limits<double>::infinity();
// NaN compares unequal even to itself, so messages holding it are checked by verdict or encoded
// text, not by equality.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using testing::message;

// One row of the table. The name becomes part of the generated test name, so it has to be unique
// and made of letters, digits or underscores.
struct ValidityCase {
    const char* name;
    InputMessage message;
    bool valid;
};

// GoogleTest finds this overload by argument type and prints the row's name in failure output.
void PrintTo(const ValidityCase& row, std::ostream* stream) {
    *stream << row.name;
}

class InputMessageValidityTest : public ::testing::TestWithParam<ValidityCase> {};

// The limits are inclusive: 10000.0 passes, while 10000.000000000002, which parses to the next
// double above it, fails. Doubles near 10000 are about 1.8e-12 apart, so no closer value could be
// tested.
TEST_P(InputMessageValidityTest, AppliesTheRule) {
    EXPECT_EQ(GetParam().message.isValidInput(), GetParam().valid);
}

// clang-format off
const ValidityCase validityCases[] = {
    {"heartbeatIsValid", message(Kind::heartbeat), true},
    {"moveIsValid", message(Kind::move, 3.25, -1.5), true},
    {"clickIsValid", message(Kind::click, 0, 0, 1), true},
    {"scrollIsValid", message(Kind::scroll, 0, -4), true},
    {"mouseDownIsValid", message(Kind::mouseDown, 0, 0, 1), true},
    {"mouseUpIsValid", message(Kind::mouseUp), true},
    {"pairIsInvalid", message(Kind::pair), false},
    {"resumeIsInvalid", message(Kind::resume), false},
    {"dxAtPositiveLimitIsValid", message(Kind::move, 10000.0, 0), true},
    {"dxAtNegativeLimitIsValid", message(Kind::move, -10000.0, 0), true},
    {"dyAtBothLimitsIsValid", message(Kind::scroll, 10000.0, -10000.0), true},
    {"dxJustAboveLimitIsInvalid", message(Kind::move, 10000.000000000002, 0), false},
    {"dyJustBelowNegativeLimitIsInvalid", message(Kind::move, 0, -10000.000000000002), false},
    {"clickWithLargeDxIsInvalid", message(Kind::click, 20000, 0), false},
    {"dxInfiniteIsInvalid", message(Kind::move, infinity, 0), false},
    {"dyNegativeInfiniteIsInvalid", message(Kind::move, 0, -infinity), false},
    {"dxNaNIsInvalid", message(Kind::move, nan, 0), false},
    {"dyNaNIsInvalid", message(Kind::move, 0, nan), false},
    {"negativeZeroDeltasAreValid", message(Kind::move, -0.0, -0.0), true},
    {"buttonTwoIsInvalid", message(Kind::click, 0, 0, 2), false},
    {"heartbeatWithButtonTwoIsInvalid", message(Kind::heartbeat, 0, 0, 2), false},
    {"buttonMinusOneIsInvalid", message(Kind::mouseDown, 0, 0, -1), false},
    {"buttonInt64MinIsInvalid", message(Kind::mouseUp, 0, 0, std::numeric_limits<std::int64_t>::min()), false},
    {"pairWithValidNumbersIsInvalid", InputMessage{.kind = Kind::pair, .code = "12345678"}, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rules, InputMessageValidityTest, ::testing::ValuesIn(validityCases),
                         [](const ::testing::TestParamInfo<ValidityCase>& row) {
                             // The returned text ends the full test name, as in
                             // Rules/InputMessageValidityTest.AppliesTheRule/moveIsValid.
                             return row.param.name;
                         });

TEST(InputMessageEncodingTest, WritesTheFourRequiredFieldsInOrder) {
    EXPECT_EQ(message(Kind::move, 3.25, -1.5).encode(),
              R"({"kind":"move","dx":3.25,"dy":-1.5,"button":0})");
    // Deltas are written as floating-point numbers, so zero appears as 0.0, while the button stays
    // an integer.
    EXPECT_EQ(message(Kind::mouseDown, 0, 0, 1).encode(),
              R"({"kind":"mouseDown","dx":0.0,"dy":0.0,"button":1})");
}

TEST(InputMessageEncodingTest, WritesOnlyThePresentOptionalStrings) {
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments. An empty deviceName is present and is written; the unset token and deviceID are
    // left out.
    EXPECT_EQ((InputMessage{.kind = Kind::pair, .code = "12345678", .deviceName = ""}.encode()),
              R"({"kind":"pair","dx":0.0,"dy":0.0,"button":0,"code":"12345678","deviceName":""})");
    EXPECT_EQ((InputMessage{.kind = Kind::resume, .token = "t", .deviceID = "d"}.encode()),
              R"({"kind":"resume","dx":0.0,"dy":0.0,"button":0,"token":"t","deviceID":"d"})");
}

TEST(InputMessageEncodingTest, EscapesStrings) {
    // The hex escape stands last because it would absorb any hex digit that followed it.
    const auto encoded = InputMessage{.kind = Kind::pair, .deviceName = "a\"b\\c\nd\x01"}.encode();
    EXPECT_EQ(encoded,
              R"({"kind":"pair","dx":0.0,"dy":0.0,"button":0,"deviceName":"a\"b\\c\nd\u0001"})");
}

TEST(InputMessageEncodingTest, ReplacesInvalidUtf8InsteadOfThrowing) {
    // The byte 0xFF cannot occur in UTF-8, so it is replaced by U+FFFD, whose three bytes are EF
    // BF BD.
    const auto encoded = InputMessage{.kind = Kind::pair, .deviceName = "a\xFF"}.encode();
    EXPECT_EQ(
        encoded,
        "{\"kind\":\"pair\",\"dx\":0.0,\"dy\":0.0,\"button\":0,\"deviceName\":\"a\xEF\xBF\xBD\"}");
}

TEST(InputMessageEncodingTest, NonFiniteDeltaIsWrittenAsNullAndDoesNotDecode) {
    // JSON has no notation for infinity or NaN. Both become null, which decode refuses for a
    // delta.
    const auto encoded = message(Kind::move, infinity, nan).encode();
    EXPECT_EQ(encoded, R"({"kind":"move","dx":null,"dy":null,"button":0})");
    EXPECT_FALSE(InputMessage::decode(encoded).has_value());
}

TEST(InputMessageEncodingTest, DecodingTheEncodingGivesTheMessageBack) {
    // The values are ones a careless number path would damage: 0.1 has no exact binary form, and
    // the largest 64-bit integer does not survive conversion to double. The extreme buttons also
    // show that decode does not apply the isValidInput rule.
    const InputMessage messages[] = {
        message(Kind::move, 3.25, -1.5),
        message(Kind::scroll, 0.1, -1e-300),
        message(Kind::click, -10000, 10000, 1),
        message(Kind::mouseUp, 0, 0, std::numeric_limits<std::int64_t>::min()),
        message(Kind::mouseDown, 0, 0, std::numeric_limits<std::int64_t>::max()),
        InputMessage{.kind = Kind::pair,
                     .code = "0123456789",
                     .deviceID = "6D1F2A4C-0B6E-4D0A-9E39-4D8F1C2B7A10",
                     .deviceName = "Zo\xC3\xAB's \"iPad\"\n\xF0\x9F\x93\xB1"},
        InputMessage{.kind = Kind::resume, .token = std::string(44, 'A'), .deviceName = ""},
    };
    for (const auto& original : messages) {
        // An empty optional never equals a message, so a failed decode is reported here without
        // being dereferenced.
        EXPECT_EQ(InputMessage::decode(original.encode()), original) << original.encode();
    }
}

TEST(InputMessageKindTest, RawValuesNameEveryKindBothWays) {
    const std::pair<Kind, std::string_view> kinds[] = {
        {Kind::pair, "pair"},           {Kind::resume, "resume"},   {Kind::heartbeat, "heartbeat"},
        {Kind::move, "move"},           {Kind::click, "click"},     {Kind::scroll, "scroll"},
        {Kind::mouseDown, "mouseDown"}, {Kind::mouseUp, "mouseUp"},
    };
    for (const auto& [kind, rawValue] : kinds) {
        EXPECT_EQ(InputMessage::rawValue(kind), rawValue);
        EXPECT_EQ(InputMessage::kindFromRawValue(rawValue), kind);
    }
    // Matching is case-sensitive, and an unknown name gives an empty optional.
    EXPECT_EQ(InputMessage::kindFromRawValue("MOVE"), std::nullopt);
}

}  // namespace
}  // namespace nimbletrace
