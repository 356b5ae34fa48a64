// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/protocol/InputMessageFastPath.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "InputMessagePrinting.hpp"

namespace nimbletrace {
namespace {

struct FastPathCase {
    std::string name;
    std::string line;
    bool taken;  // whether the fast path reads it (else it leaves it to the full decoder)
};

void PrintTo(const FastPathCase& row, std::ostream* output) {
    *output << row.name;
}

class InputMessageFastPathTest : public ::testing::TestWithParam<FastPathCase> {};

// The common shapes must be taken (or every move pays for the full decoder again), and what is
// taken must be exactly what the full decoder makes of the line; every other shape is left to
// the full decoder, whatever it then decides.
TEST_P(InputMessageFastPathTest, TakesTheCommonShapesAndReadsThemAsTheFullDecoder) {
    const auto& row = GetParam();
    const auto fast = InputMessageFastPath::decode(row.line);
    ASSERT_EQ(fast.has_value(), row.taken);
    if (!fast) {
        return;
    }
    const auto full = InputMessage::decodeFully(row.line);
    ASSERT_TRUE(full);
    EXPECT_EQ(*fast, *full);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(fast->dx), std::bit_cast<std::uint64_t>(full->dx));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(fast->dy), std::bit_cast<std::uint64_t>(full->dy));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, InputMessageFastPathTest,
    ::testing::Values(
        FastPathCase{"controllerMove", R"({"kind":"move","dx":12.5,"dy":-3.25,"button":0})", true},
        FastPathCase{"controllerHeartbeat", R"({"kind":"heartbeat","dx":0.0,"dy":0.0,"button":0})",
                     true},
        FastPathCase{"otherKeyOrder", R"({"button":1,"dy":-2,"dx":1e-3,"kind":"click"})", true},
        FastPathCase{"whitespaceEverywhere",
                     " \t{ \"kind\" : \"scroll\" ,\r\n\"dx\" : 0 , \"dy\" : -40.5 , "
                     "\"button\" : 0 } \n",
                     true},
        FastPathCase{"negativeZeroFloatStaysNegative",
                     R"({"kind":"move","dx":-0.0,"dy":-0,"button":0})", true},
        FastPathCase{"correctlyRounded",
                     R"({"kind":"move","dx":0.1000000000000000055511151231257827,)"
                     R"("dy":9007199254740993.0,"button":0})",
                     true},
        FastPathCase{"invalidButKnownShape", R"({"kind":"move","dx":1,"dy":1,"button":7})", true},
        FastPathCase{"unknownKind", R"({"kind":"wiggle","dx":1,"dy":1,"button":0})", false},
        FastPathCase{"escapedKind", R"({"kind":"mo\u0076e","dx":1,"dy":1,"button":0})", false},
        FastPathCase{"extraKey", R"({"kind":"move","dx":1,"dy":1,"button":0,"t":2})", false},
        FastPathCase{"repeatedKey", R"({"kind":"move","dx":1,"dx":2,"dy":1,"button":0})", false},
        FastPathCase{"missingKey", R"({"kind":"move","dx":1,"dy":1})", false},
        FastPathCase{"fractionButton", R"({"kind":"click","dx":0,"dy":0,"button":1.0})", false},
        FastPathCase{"longInteger", R"({"kind":"move","dx":1234567890123456789,"dy":0,"button":0})",
                     false},
        FastPathCase{"outOfRange", R"({"kind":"move","dx":1e400,"dy":0,"button":0})", false},
        FastPathCase{"notJsonNumbers", R"({"kind":"move","dx":01,"dy":.5,"button":+0})", false},
        FastPathCase{"trailingText", R"({"kind":"move","dx":1,"dy":1,"button":0}x)", false},
        FastPathCase{"trailingNul",
                     std::string(R"({"kind":"move","dx":1,"dy":1,"button":0})") + '\0', false},
        FastPathCase{"byteOrderMark",
                     "\xEF\xBB\xBF{\"kind\":\"move\",\"dx\":1,\"dy\":1,\"button\":0}", false},
        FastPathCase{"pairWithCode",
                     R"({"kind":"pair","dx":0,"dy":0,"button":0,"code":"48201937"})", false}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace nimbletrace
