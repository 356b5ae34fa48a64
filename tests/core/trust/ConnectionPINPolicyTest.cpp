// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/trust/ConnectionPINPolicy.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nimbletrace {
namespace {

// One PIN and the verdict expected for it.
struct PINCase {
    const char* name;
    // A std::string and not a C string, so the row with a NUL byte keeps all nine of its bytes.
    std::string pin;
    bool acceptable;
};

class ConnectionPINPolicyTest : public ::testing::TestWithParam<PINCase> {};

// The policy is a static function of the text alone, so each row needs one call and no setup.
TEST_P(ConnectionPINPolicyTest, AppliesTheRules) {
    EXPECT_EQ(ConnectionPINPolicy::isAcceptable(GetParam().pin), GetParam().acceptable);
}

// Rows sit close to each limit. 11223344 has four distinct digits and is refused, while 11223345
// has five and passes. 78901234 counts as a run because 9 steps to 0; 12345679 passes because 7 to
// 9 breaks it. 3917239172 is 39172 twice. The Arabic-Indic digit takes two bytes, so that row is
// eight bytes long and fails only for not being ASCII.
INSTANTIATE_TEST_SUITE_P(
    Rules, ConnectionPINPolicyTest,
    ::testing::Values(
        // Length counts bytes.
        PINCase{"empty", "", false}, PINCase{"sevenDigits", "3917264", false},
        PINCase{"eightDigits", "39172648", true}, PINCase{"twelveDigits", "391726480537", true},
        PINCase{"thirteenDigits", "3917264805372", false},
        // Only ASCII digits, whatever the length.
        PINCase{"space", "3917 2648", false}, PINCase{"letter", "3917a648", false},
        PINCase{"sign", "+39172648", false},
        PINCase{"nulByte",
                std::string("3917\0"
                            "2648",
                            9),
                false},
        PINCase{"arabicIndicDigitInEightBytes", "391726\u0664", false},
        PINCase{"fullWidthDigit", "\uFF139172648", false},
        // Variety.
        PINCase{"fourDistinctDigits", "11223344", false},
        PINCase{"fourDistinctDigitsShuffled", "41322314", false},
        PINCase{"fiveDistinctDigits", "11223345", true},
        // Whole ascending or descending runs, wrapping between nine and zero.
        PINCase{"ascending", "12345678", false}, PINCase{"ascendingWrapping", "78901234", false},
        PINCase{"ascendingTwelve", "890123456789", false}, PINCase{"descending", "87654321", false},
        PINCase{"descendingWrapping", "21098765", false},
        PINCase{"descendingTwelve", "210987654321", false},
        PINCase{"partlyAscending", "12345679", true}, PINCase{"partlyDescending", "98765431", true},
        // Repeated blocks.
        PINCase{"tenDigitsHalfRepeated", "3917239172", false},
        PINCase{"tenDigitsSameDigitsNotRepeated", "3917227193", true},
        PINCase{"twelveDigitsHalfRepeated", "391726391726", false},
        PINCase{"twelveDigitsDifferentHalves", "391726481520", true}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace nimbletrace
