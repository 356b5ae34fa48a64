// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/trust/DeviceNameText.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/trust/TrustedDeviceStore.hpp"

namespace nimbletrace {
namespace {

// Repeats a whole piece, which may be several bytes or scalars, so `count` is the number of
// visible characters when the piece is one.
std::string repeated(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// The input is optional because a controller may send no name at all, which differs from an empty
// one but gets the same result.
struct NameCase {
    const char* name;
    std::optional<std::string> input;
    std::string cleaned;
};

class DeviceNameSanitizingTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DeviceNameSanitizingTest, Cleans) {
    EXPECT_EQ(TrustedDeviceStore::sanitizedDeviceName(GetParam().input), GetParam().cleaned);
}

// Names with nothing visible left get the fallback text. Trimming runs before the cut: 63 letters,
// a space and "d" make 65 characters, and cutting to 64 leaves the space at the end. The limit
// counts what a reader sees as one character, so 70 flags of two scalars each are cut to 64 flags,
// or 128 scalars. The literal with \x01 is split because a hex escape would otherwise swallow the
// following "ce".
INSTANTIATE_TEST_SUITE_P(
    Names, DeviceNameSanitizingTest,
    ::testing::Values(
        NameCase{"absent", std::nullopt, "iPhone or iPad"},
        NameCase{"empty", std::string(""), "iPhone or iPad"},
        NameCase{"onlySpaces", std::string("   "), "iPhone or iPad"},
        NameCase{"onlyControlAndFormat", std::string("\t\n\a\u200B\u00AD"), "iPhone or iPad"},
        NameCase{"unicodeSeparatorsOnly", std::string("\u00A0\u2028\u2029\u3000"),
                 "iPhone or iPad"},
        NameCase{"kept", std::string("Lena's iPhone"), "Lena's iPhone"},
        NameCase{"trimmedBothEnds", std::string(" \u00A0Pixel 8\r\n\u0085"), "Pixel 8"},
        NameCase{"innerControlsRemoved",
                 std::string("Ali\x01"
                             "ce\u200E's"),
                 "Alice's"},
        NameCase{"innerSpacesKept", std::string("My  Phone"), "My  Phone"},
        NameCase{"seventyLettersCutTo64", repeated("a", 70), repeated("a", 64)},
        NameCase{"sixtyFourLettersKept", repeated("b", 64), repeated("b", 64)},
        // A flag is two scalars and a combining accent follows its letter: both count once.
        NameCase{"flagsCountAsOne", repeated("\U0001F1E9\U0001F1EA", 70),
                 repeated("\U0001F1E9\U0001F1EA", 64)},
        NameCase{"combiningMarksCountWithTheirLetter", repeated("e\u0301", 70),
                 repeated("e\u0301", 64)},
        NameCase{"cutAfterTrimmingMayEndInSpace", repeated("c", 63) + " d",
                 repeated("c", 63) + " "},
        NameCase{"invalidUTF8BecomesReplacementCharacter",
                 std::string("Bad\xFF"
                             "name"),
                 "Bad\uFFFDname"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace nimbletrace
