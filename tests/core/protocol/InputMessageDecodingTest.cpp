// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "InputMessagePrinting.hpp"
#include "core/protocol/InputMessage.hpp"
#include "support/ControllerLines.hpp"

namespace nimbletrace {
namespace {

using Kind = InputMessage::Kind;

// Feeds single lines of JSON text to InputMessage::decode and checks each against the message it
// must yield, or against nothing where decoding must fail. The rows sit in tables grouped by the
// part of the line they vary, with the rest of the line mostly kept valid, so that a wrong result
// points at that part. One parameterised test runs them all: each table reaches it through its own
// instantiation, and the row's name becomes the test's name. Small helpers build the lines and
// messages that several rows share or that are long to write out. A separate test covers the sign
// of a negative zero, which comparing messages with == cannot show.
struct DecodingCase {
    // Serves both as the printed form of the row and as the last part of the test's name.
    // GoogleTest therefore needs it to be non-empty, unique within its table and made of ASCII
    // letters, digits or underscores only.
    const char* name;
    // A std::string and not a C string, because some rows put a NUL byte inside the line. A C
    // string would end there, and trailingNulByteFails would then hand over a perfectly valid
    // line.
    std::string line;
    std::optional<InputMessage> expected;  // nothing: the line must fail to decode
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay in the
// same namespace as DecodingCase. Without it a failing row would be shown as a dump of the
// struct's bytes.
void PrintTo(const DecodingCase& row, std::ostream* stream) {
    *stream << row.name;
}

using testing::message;

/// A line whose "button" token is written as given, the other fields being a plain click.
std::string clickWithButton(const std::string& token) {
    // The token goes in without quotes, so the caller picks its JSON type: 1 gives a number, while
    // "1" with its quotes gives a string. For the token 1.5 the line ends in "button":1.5} and is
    // otherwise a valid click.
    return R"({"kind":"click","dx":0,"dy":0,"button":)" + token + "}";
}

/// A heartbeat line with one more key and the value written as given.
std::string heartbeatWith(const std::string& key, const std::string& value) {
    // The raw literal ends with the opening quote of the new key, and the next piece supplies the
    // closing quote and colon. With timestamp and 1700000000.5 the line ends in
    // "timestamp":1700000000.5}. Neither part is escaped or checked, which lets a row pass a key
    // holding an invalid byte, or a value nested a thousand levels deep.
    return R"({"kind":"heartbeat","dx":0,"dy":0,"button":0,")" + key + "\":" + value + "}";
}

InputMessage pairMessage() {
    // These strings must stay the same as those in the line of pairFieldsDecode. The members left
    // out here keep their defaults, which have to equal the zeros that line gives for dx, dy and
    // button.
    return InputMessage{.kind = Kind::pair,
                        .code = "12345678",
                        .deviceID = "6D1F2A4C-0B6E-4D0A-9E39-4D8F1C2B7A10",
                        .deviceName = "Ada's iPad"};
}

// This is 2^63 - 1, the largest button that fits. A double cannot hold it: the nearest one is
// 2^63, already out of range, so the integer token and the same digits written as a float have
// different outcomes.
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
// Taken from numeric_limits because -9223372036854775808 in C++ is a minus applied to a literal
// that is itself too large for a signed 64-bit integer. Unlike the maximum, this value is exactly
// a double.
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

// Empty on purpose: it only ties the parameter type to the test. A table added to this file runs
// only once it has an INSTANTIATE_TEST_SUITE_P of its own.
class InputMessageDecodingTest : public ::testing::TestWithParam<DecodingCase> {};

TEST_P(InputMessageDecodingTest, DecodesOrFails) {
    const auto& row = GetParam();
    // Optionals compare equal when both are empty or both hold equal messages, so one check serves
    // the rows that decode and those that must fail. A line that decodes although its row expects
    // nothing fails here too.
    EXPECT_EQ(InputMessage::decode(row.line), row.expected);
}

// clang-format off
const DecodingCase shapeCases[] = {
    {"moveDecodes", R"({"kind":"move","dx":3.25,"dy":-1.5,"button":0})", message(Kind::move, 3.25, -1.5)},
    {"pairKindDecodes", R"({"kind":"pair","dx":0,"dy":0,"button":0})", message(Kind::pair)},
    {"resumeKindDecodes", R"({"kind":"resume","dx":0,"dy":0,"button":0})", message(Kind::resume)},
    {"heartbeatKindDecodes", R"({"kind":"heartbeat","dx":0,"dy":0,"button":0})", message(Kind::heartbeat)},
    {"clickKindDecodes", R"({"kind":"click","dx":0,"dy":0,"button":1})", message(Kind::click, 0, 0, 1)},
    {"scrollKindDecodes", R"({"kind":"scroll","dx":-2,"dy":7.5,"button":0})", message(Kind::scroll, -2, 7.5)},
    {"mouseDownKindDecodes", R"({"kind":"mouseDown","dx":0,"dy":0,"button":1})", message(Kind::mouseDown, 0, 0, 1)},
    {"mouseUpKindDecodes", R"({"kind":"mouseUp","dx":0,"dy":0,"button":0})", message(Kind::mouseUp)},
    {"keyOrderDoesNotMatter", R"({"button":0,"dy":-1.5,"dx":3.25,"kind":"move"})", message(Kind::move, 3.25, -1.5)},
    {"extraKeyIsIgnored", heartbeatWith("timestamp", "1700000000.5"), message(Kind::heartbeat)},
    {"nestedExtraValueIsIgnored", heartbeatWith("meta", R"({"kind":5,"dx":[null,{"button":1.5}]})"), message(Kind::heartbeat)},
    {"keysAreCaseSensitive", R"({"Kind":"move","kind":"move","DX":"x","dx":1,"dy":2,"button":0})", message(Kind::move, 1, 2)},
    {"repeatedKeyCountsByItsLastValue", R"({"kind":"heartbeat","dx":"no","dx":4,"dy":0,"button":0,"kind":"move"})", message(Kind::move, 4)},
    {"repeatedKeyWithBadLastValueFails", R"({"kind":"move","dx":4,"dx":"no","dy":0,"button":0})", std::nullopt},
    {"whitespaceBetweenTokensIsAccepted", " {\t\"kind\" : \"move\" ,\"dx\":1,\r\"dy\":2,\"button\":0 } ", message(Kind::move, 1, 2)},
    {"trailingCarriageReturnIsAccepted", "{\"kind\":\"move\",\"dx\":1,\"dy\":2,\"button\":0}\r", message(Kind::move, 1, 2)},
    {"utf8ByteOrderMarkIsSkipped", "\xEF\xBB\xBF{\"kind\":\"move\",\"dx\":1,\"dy\":2,\"button\":0}", message(Kind::move, 1, 2)},
    {"emptyLineFails", "", std::nullopt},
    {"whitespaceOnlyFails", " \r", std::nullopt},
    {"emptyObjectFails", "{}", std::nullopt},
    {"arrayFails", R"([{"kind":"move","dx":1,"dy":2,"button":0}])", std::nullopt},
    {"stringFails", R"("move")", std::nullopt},
    {"numberFails", "42", std::nullopt},
    {"nullFails", "null", std::nullopt},
    {"trueFails", "true", std::nullopt},
    {"secondObjectFails", R"({"kind":"move","dx":1,"dy":2,"button":0}{"kind":"move","dx":1,"dy":2,"button":0})", std::nullopt},
    {"trailingGarbageFails", R"({"kind":"move","dx":1,"dy":2,"button":0} x)", std::nullopt},
    {"trailingCommaFails", R"({"kind":"move","dx":1,"dy":2,"button":0,})", std::nullopt},
    {"unterminatedObjectFails", R"({"kind":"move","dx":1,"dy":2,"button":0)", std::nullopt},
    {"singleQuotesFail", R"({'kind':'move','dx':1,'dy':2,'button':0})", std::nullopt},
    {"commentFails", R"({"kind":"move",/* c */"dx":1,"dy":2,"button":0})", std::nullopt},
    {"trailingNulByteFails", std::string(R"({"kind":"move","dx":1,"dy":2,"button":0})") + '\0', std::nullopt},
    {"garbageAfterNulByteFails", std::string(R"({"kind":"move","dx":1,"dy":2,"button":0})") + '\0' + "]]", std::nullopt},
};

const DecodingCase kindCases[] = {
    {"kindMissingFails", R"({"dx":0,"dy":0,"button":0})", std::nullopt},
    {"kindNullFails", R"({"kind":null,"dx":0,"dy":0,"button":0})", std::nullopt},
    {"kindNumberFails", R"({"kind":3,"dx":0,"dy":0,"button":0})", std::nullopt},
    {"kindArrayFails", R"({"kind":["move"],"dx":0,"dy":0,"button":0})", std::nullopt},
    {"kindObjectFails", R"({"kind":{"move":1},"dx":0,"dy":0,"button":0})", std::nullopt},
    {"kindCapitalisedFails", R"({"kind":"Move","dx":0,"dy":0,"button":0})", std::nullopt},
    {"kindUnknownFails", R"({"kind":"tap","dx":0,"dy":0,"button":0})", std::nullopt},
    {"kindWithSpaceFails", R"({"kind":"move ","dx":0,"dy":0,"button":0})", std::nullopt},
    {"kindEmptyFails", R"({"kind":"","dx":0,"dy":0,"button":0})", std::nullopt},
    {"kindCaseNameFails", R"({"kind":"mousedown","dx":0,"dy":0,"button":0})", std::nullopt},
    {"kindWithEscapesDecodes", R"({"kind":"mo\u0076e","dx":0,"dy":0,"button":0})", message(Kind::move)},
};

// Both deltas are required whatever the kind, even for a heartbeat, and null does not stand in for
// zero. Integer tokens are accepted and become doubles: 18446744073709551615 rounds to 2^64, as
// does the expected literal. Size matters only where a double cannot hold the value, so 1e300
// decodes while 1e400 fails. The last rows hold the parser to JSON's number grammar, which has no
// leading plus, no leading zero, no hexadecimal and no words.
const DecodingCase deltaCases[] = {
    {"heartbeatWithoutNumbersFails", R"({"kind":"heartbeat"})", std::nullopt},
    {"dxMissingFails", R"({"kind":"move","dy":0,"button":0})", std::nullopt},
    {"dyMissingFails", R"({"kind":"move","dx":0,"button":0})", std::nullopt},
    {"dxNullFails", R"({"kind":"move","dx":null,"dy":0,"button":0})", std::nullopt},
    {"dyNullFails", R"({"kind":"move","dx":0,"dy":null,"button":0})", std::nullopt},
    {"dxStringFails", R"({"kind":"move","dx":"1","dy":0,"button":0})", std::nullopt},
    {"dyBooleanFails", R"({"kind":"move","dx":0,"dy":true,"button":0})", std::nullopt},
    {"dxArrayFails", R"({"kind":"move","dx":[1],"dy":0,"button":0})", std::nullopt},
    {"dyObjectFails", R"({"kind":"move","dx":0,"dy":{},"button":0})", std::nullopt},
    {"dxIntegerDecodes", R"({"kind":"move","dx":-3,"dy":12,"button":0})", message(Kind::move, -3, 12)},
    {"dxExponentDecodes", R"({"kind":"move","dx":1.5e3,"dy":-2E-1,"button":0})", message(Kind::move, 1500, -0.2)},
    {"dxBeyondValidityStillDecodes", R"({"kind":"move","dx":20000,"dy":1e300,"button":0})", message(Kind::move, 20000, 1e300)},
    {"dxAboveInt64Decodes", R"({"kind":"move","dx":18446744073709551615,"dy":0,"button":0})", message(Kind::move, 18446744073709551615.0)},
    {"dxIntegerBeyondUInt64Decodes", R"({"kind":"move","dx":-100000000000000000000,"dy":0,"button":0})", message(Kind::move, -1e20)},
    {"dxTooLargeForDoubleFails", R"({"kind":"move","dx":1e400,"dy":0,"button":0})", std::nullopt},
    {"dxLeadingPlusFails", R"({"kind":"move","dx":+1,"dy":0,"button":0})", std::nullopt},
    {"dxLeadingZeroFails", R"({"kind":"move","dx":01,"dy":0,"button":0})", std::nullopt},
    {"dxNaNWordFails", R"({"kind":"move","dx":NaN,"dy":0,"button":0})", std::nullopt},
    {"dxInfinityWordFails", R"({"kind":"move","dx":Infinity,"dy":0,"button":0})", std::nullopt},
    {"dxHexadecimalFails", R"({"kind":"move","dx":0x10,"dy":0,"button":0})", std::nullopt},
};

// The value decides, not its spelling: 1.0 and 2e0 are whole and decode, while 0.000001 must fail
// instead of being cut to 0. Integer tokens must not pass through a double: 9223372036854775807
// would round up to 2^63 and be refused, and -9223372036854775809 would round to -2^63 and be
// accepted. 18446744073709551615 fits an unsigned 64-bit integer, where a plain cast would turn it
// into -1. Floats need their range checked before conversion, since converting one that does not
// fit, such as 9.3e18, is undefined behaviour in C++.
const DecodingCase buttonCases[] = {
    {"buttonMissingFails", R"({"kind":"click","dx":0,"dy":0})", std::nullopt},
    {"buttonNullFails", clickWithButton("null"), std::nullopt},
    {"buttonStringFails", clickWithButton(R"("1")"), std::nullopt},
    {"buttonBooleanFails", clickWithButton("true"), std::nullopt},
    {"buttonArrayFails", clickWithButton("[1]"), std::nullopt},
    {"buttonOneDecodes", clickWithButton("1"), message(Kind::click, 0, 0, 1)},
    {"buttonFractionFails", clickWithButton("1.5"), std::nullopt},
    {"buttonSmallFractionFails", clickWithButton("0.000001"), std::nullopt},
    {"buttonIntegralFloatDecodes", clickWithButton("1.0"), message(Kind::click, 0, 0, 1)},
    {"buttonIntegralExponentDecodes", clickWithButton("2e0"), message(Kind::click, 0, 0, 2)},
    {"buttonNegativeDecodes", clickWithButton("-1"), message(Kind::click, 0, 0, -1)},
    {"buttonNegativeZeroDecodes", clickWithButton("-0"), message(Kind::click)},
    {"buttonNegativeZeroFloatDecodes", clickWithButton("-0.0"), message(Kind::click)},
    // Beyond a double's precision the token means its nearest double, which here is integral.
    {"buttonFractionBelowDoublePrecisionDecodes", clickWithButton("1.00000000000000000001"), message(Kind::click, 0, 0, 1)},
    {"buttonInt64MaxDecodes", clickWithButton("9223372036854775807"), message(Kind::click, 0, 0, int64Max)},
    {"buttonInt64MinDecodes", clickWithButton("-9223372036854775808"), message(Kind::click, 0, 0, int64Min)},
    {"buttonJustAboveInt64MaxFails", clickWithButton("9223372036854775808"), std::nullopt},
    {"buttonUInt64MaxFails", clickWithButton("18446744073709551615"), std::nullopt},
    {"buttonBeyondUInt64Fails", clickWithButton("18446744073709551616"), std::nullopt},
    {"buttonJustBelowInt64MinFails", clickWithButton("-9223372036854775809"), std::nullopt},
    {"buttonLargeIntegralFloatDecodes", clickWithButton("9e18"), message(Kind::click, 0, 0, 9000000000000000000)},
    {"buttonFloatAboveInt64MaxFails", clickWithButton("9.3e18"), std::nullopt},
    {"buttonFloatBelowInt64MinFails", clickWithButton("-9.3e18"), std::nullopt},
    // Written as floats both round to 2^63; only its negative fits.
    {"buttonInt64MaxAsFloatFails", clickWithButton("9223372036854775807.0"), std::nullopt},
    {"buttonInt64MinAsFloatDecodes", clickWithButton("-9.223372036854775808e18"), message(Kind::click, 0, 0, int64Min)},
    {"buttonHugeFloatFails", clickWithButton("1e300"), std::nullopt},
};

const DecodingCase optionalStringCases[] = {
    {"pairFieldsDecode", R"({"kind":"pair","dx":0,"dy":0,"button":0,"code":"12345678","deviceID":"6D1F2A4C-0B6E-4D0A-9E39-4D8F1C2B7A10","deviceName":"Ada's iPad"})", pairMessage()},
    {"tokenDecodes", R"({"kind":"resume","dx":0,"dy":0,"button":0,"token":"dG9rZW4="})", InputMessage{.kind = Kind::resume, .token = "dG9rZW4="}},
    {"nullOptionalsAreAbsent", R"({"kind":"pair","dx":0,"dy":0,"button":0,"code":null,"token":null,"deviceID":null,"deviceName":null})", message(Kind::pair)},
    {"emptyStringIsPresent", R"({"kind":"pair","dx":0,"dy":0,"button":0,"code":""})", InputMessage{.kind = Kind::pair, .code = ""}},
    {"repeatedNullAfterStringIsAbsent", R"({"kind":"pair","dx":0,"dy":0,"button":0,"code":"1","code":null})", message(Kind::pair)},
    {"codeNumberFails", R"({"kind":"pair","dx":0,"dy":0,"button":0,"code":12345678})", std::nullopt},
    {"tokenBooleanFails", R"({"kind":"resume","dx":0,"dy":0,"button":0,"token":false})", std::nullopt},
    {"deviceIDArrayFails", R"({"kind":"pair","dx":0,"dy":0,"button":0,"deviceID":["a"]})", std::nullopt},
    {"deviceNameObjectFails", R"({"kind":"pair","dx":0,"dy":0,"button":0,"deviceName":{"n":"a"}})", std::nullopt},
    {"escapesAreDecoded", R"({"kind":"pair","dx":0,"dy":0,"button":0,"deviceName":"Zo\u00eb \"Pad\"\\\n"})", InputMessage{.kind = Kind::pair, .deviceName = "Zo\xC3\xAB \"Pad\"\\\n"}},
    {"escapedNulIsKept", R"({"kind":"pair","dx":0,"dy":0,"button":0,"code":"1\u00002"})", InputMessage{.kind = Kind::pair, .code = std::string("1\0" "2", 3)}},
    {"rawUtf8Decodes", "{\"kind\":\"pair\",\"dx\":0,\"dy\":0,\"button\":0,\"deviceName\":\"Zo\xC3\xAB \xF0\x9F\x93\xB1\"}", InputMessage{.kind = Kind::pair, .deviceName = "Zo\xC3\xAB \xF0\x9F\x93\xB1"}},
    {"surrogatePairEscapeDecodes", R"({"kind":"pair","dx":0,"dy":0,"button":0,"deviceName":"\ud83d\udcf1"})", InputMessage{.kind = Kind::pair, .deviceName = "\xF0\x9F\x93\xB1"}},
    {"loneSurrogateEscapeFails", R"({"kind":"pair","dx":0,"dy":0,"button":0,"deviceName":"\ud83d"})", std::nullopt},
    {"invalidUtf8ByteFails", "{\"kind\":\"pair\",\"dx\":0,\"dy\":0,\"button\":0,\"deviceName\":\"\xFF\"}", std::nullopt},
    {"overlongUtf8Fails", "{\"kind\":\"pair\",\"dx\":0,\"dy\":0,\"button\":0,\"deviceName\":\"\xC0\xAF\"}", std::nullopt},
    {"truncatedUtf8Fails", "{\"kind\":\"pair\",\"dx\":0,\"dy\":0,\"button\":0,\"deviceName\":\"\xE2\x82\"}", std::nullopt},
    {"utf8EncodedSurrogateFails", "{\"kind\":\"pair\",\"dx\":0,\"dy\":0,\"button\":0,\"deviceName\":\"\xED\xA0\x80\"}", std::nullopt},
    {"invalidUtf8InIgnoredKeyFails", heartbeatWith("n\xFF", "1"), std::nullopt},
    {"invalidUtf8OutsideStringsFails", "{\"kind\":\"move\",\"dx\":1,\"dy\":2,\"button\":0}\xFF", std::nullopt},
    {"rawControlCharacterInStringFails", "{\"kind\":\"pair\",\"dx\":0,\"dy\":0,\"button\":0,\"code\":\"1\x01\"}", std::nullopt},
    {"unknownEscapeFails", R"({"kind":"pair","dx":0,"dy":0,"button":0,"code":"\q"})", std::nullopt},
};

/// A line can be at most 2048 bytes; nesting that deep must neither crash nor decode wrongly.
const DecodingCase nestingCases[] = {
    {"bracketsOnlyFail", std::string(2048, '['), std::nullopt},
    {"bracesOnlyFail", std::string(2048, '{'), std::nullopt},
    {"deepUnclosedValueFails", heartbeatWith("deep", std::string(2000, '[')), std::nullopt},
    {"deepClosedValueInIgnoredKeyDecodes", heartbeatWith("deep", std::string(1000, '[') + std::string(1000, ']')), message(Kind::heartbeat)},
    {"deepClosedValueInKnownKeyFails", R"({"kind":"move","dy":0,"button":0,"dx":)" + std::string(1000, '[') + std::string(1000, ']') + "}", std::nullopt},
};
// clang-format on

std::string rowName(const ::testing::TestParamInfo<DecodingCase>& row) {
    // Without this generator GoogleTest would number the rows, and inserting one would rename
    // those after it. With it a test is called, for example,
    // Button/InputMessageDecodingTest.DecodesOrFails/buttonOneDecodes.
    return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(Shape, InputMessageDecodingTest, ::testing::ValuesIn(shapeCases), rowName);
INSTANTIATE_TEST_SUITE_P(KindField, InputMessageDecodingTest, ::testing::ValuesIn(kindCases),
                         rowName);
INSTANTIATE_TEST_SUITE_P(Deltas, InputMessageDecodingTest, ::testing::ValuesIn(deltaCases),
                         rowName);
INSTANTIATE_TEST_SUITE_P(Button, InputMessageDecodingTest, ::testing::ValuesIn(buttonCases),
                         rowName);
INSTANTIATE_TEST_SUITE_P(OptionalStrings, InputMessageDecodingTest,
                         ::testing::ValuesIn(optionalStringCases), rowName);
// These rows matter most for a parser that recurses, as each level would then cost stack. The
// thousand closed brackets under an ignored key still have to be read to their end to find the
// object's closing brace, whereas under dx the same value fails for being an array.
INSTANTIATE_TEST_SUITE_P(Nesting, InputMessageDecodingTest, ::testing::ValuesIn(nestingCases),
                         rowName);

// Kept out of the tables because -0.0 == 0.0 holds in floating point: a row expecting -0.0 would
// pass even if the decoder dropped the sign.
TEST(InputMessageDecodingSignTest, NegativeZeroDeltaKeepsItsSign) {
    const auto decoded = InputMessage::decode(R"({"kind":"move","dx":-0.0,"dy":0,"button":0})");
    // ASSERT and not EXPECT, so the test stops here when nothing was decoded. Going on would
    // dereference an empty optional.
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(std::signbit(decoded->dx));
}

}  // namespace
}  // namespace nimbletrace
