// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <gtest/gtest.h>

#include "core/common/Uuid.hpp"
#include "core/crypto/Base64.hpp"
#include "core/crypto/ConstantTime.hpp"
#include "core/crypto/SecretErasure.hpp"
#include "core/crypto/Sha256.hpp"

namespace nimbletrace {
namespace {

// Checks small helpers against fixed inputs: strict Base64, SHA-256, wiping of secrets, comparison
// of secrets and UUID text. Base64 and SHA-256 are driven by tables with one test per row, the
// others by plain tests. Digests are compared in Base64 form, so the SHA-256 tests also depend on
// base64Encode, which the Base64 rows check by encoding each decoded value again. This function
// turns a row's text into the bytes that decoding should give.
std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

struct Base64Case {
    const char* name;
    std::string text;
    // nullopt when the text must be refused.
    std::optional<std::string> decoded;
};

class Base64DecodeStrictTest : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64DecodeStrictTest, DecodesOnlyCanonicalStandardBase64) {
    const auto& c = GetParam();
    const auto decoded = base64DecodeStrict(c.text);
    if (!c.decoded) {
        EXPECT_FALSE(decoded);
        return;
    }
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, bytesOf(*c.decoded));
    // Decoding alone would not show that a text is canonical. "Zh==" carries the same eight bits
    // as "Zg==", the letter f, and differs only in the unused trailing bits; encoding f gives
    // "Zg==", so "Zh==" must be refused.
    EXPECT_EQ(base64Encode(*decoded), c.text) << "every accepted text is the one encoding";
}

// PlusAndSlash covers the last two symbols of the alphabet: + is 62 and / is 63, so "+/+/" gives
// the bytes fb ff bf. The same values written with the URL alphabet's - and _ are refused.
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64DecodeStrictTest,
                         ::testing::Values(Base64Case{"Empty", "", ""},
                                           Base64Case{"OneByte", "Zg==", "f"},
                                           Base64Case{"TwoBytes", "Zm8=", "fo"},
                                           Base64Case{"ThreeBytes", "Zm9v", "foo"},
                                           Base64Case{"SixBytes", "Zm9vYmFy", "foobar"},
                                           Base64Case{"PlusAndSlash", "+/+/", "\xfb\xff\xbf"},
                                           Base64Case{"MissingPadding", "Zg", std::nullopt},
                                           Base64Case{"UrlAlphabet", "-_-_", std::nullopt},
                                           Base64Case{"PaddingInside", "Zg==Zg==", std::nullopt},
                                           Base64Case{"ThreePads", "Z===", std::nullopt},
                                           Base64Case{"Whitespace", "Zm9v\n", std::nullopt},
                                           Base64Case{"NonZeroTrailingBits", "Zh==", std::nullopt},
                                           Base64Case{"NonAscii", "Zm9\xc3\xa9", std::nullopt}),
                         [](const auto& row) { return row.param.name; });

struct Sha256Case {
    const char* name;
    std::string text;
    const char* digest;  // Base64
};

class Sha256Test : public ::testing::TestWithParam<Sha256Case> {};

// FIPS 180-2's examples: nothing, one block, and a message whose padding takes a second block.
TEST_P(Sha256Test, MatchesKnownDigest) {
    EXPECT_EQ(base64Encode(sha256(std::string_view(GetParam().text))), GetParam().digest);
}

// The TwoBlocks message has 56 bytes. With the one padding byte and the 8-byte length that makes
// 65, one more than a 64-byte block holds.
INSTANTIATE_TEST_SUITE_P(
    Fips180, Sha256Test,
    ::testing::Values(Sha256Case{"Empty", "", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
                      Sha256Case{"Abc", "abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
                      Sha256Case{"TwoBlocks",
                                 "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                                 "JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE="}),
    [](const auto& row) { return std::string(row.param.name); });

// A string keeps its old characters past its size once shortened; all of them go.
TEST(SecretErasureTest, WipesAStringsWholeBufferAndBytes) {
    std::string pin(64, '7');
    // Shortening leaves old sevens in the buffer beyond the new end. The loop therefore runs to
    // capacity(), not size().
    pin.resize(8);
    eraseSecret(pin);
    for (std::size_t i = 0; i < pin.capacity(); ++i) {
        ASSERT_EQ(pin.data()[i], '\0') << i;
    }
    std::vector<std::uint8_t> key(32, 0xa5);
    eraseSecret(key);
    // Comparing whole vectors also shows that the key keeps its length of 32.
    EXPECT_EQ(key, std::vector<std::uint8_t>(32, 0));
}

TEST(ConstantTimeEqualsTest, ComparesWholeTexts) {
    EXPECT_TRUE(constantTimeEquals("48201937", "48201937"));
    EXPECT_TRUE(constantTimeEquals("", ""));
    EXPECT_FALSE(constantTimeEquals("48201937", "48201938"));
    // The shorter text is a prefix of the longer, so a comparison over the common length alone
    // would call them equal.
    EXPECT_FALSE(constantTimeEquals("4820193", "48201937"));
}

TEST(UuidTest, ParsesEitherCaseAndWritesCanonicalText) {
    const auto uuid = Uuid::parse("6F1C1E0A-6b1d-4C43-9F3F-3D2E5A7B8C9D");
    ASSERT_TRUE(uuid);
    EXPECT_EQ(uuid->lowercaseText(), "6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d");
    EXPECT_EQ(uuid->uppercaseText(), "6F1C1E0A-6B1D-4C43-9F3F-3D2E5A7B8C9D");
    // The braced text has 36 characters like a valid one, so length alone cannot rule it out. The
    // others lack hyphens, are a digit short, hold a g or have an underscore for a hyphen.
    for (const char* bad :
         {"", "6f1c1e0a6b1d4c439f3f3d2e5a7b8c9d", "6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9",
          "6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9g", "{6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c}",
          "6f1c1e0a_6b1d-4c43-9f3f-3d2e5a7b8c9d"}) {
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    }
}

TEST(UuidTest, RandomIdentitiesAreVersion4AndDistinct) {
    const auto a = Uuid::random();
    const auto b = Uuid::random();
    // Both must hold a value before they are dereferenced below.
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    // Index 14 follows two groups and their hyphens (8 + 1 + 4 + 1) and is the version digit.
    EXPECT_EQ(a->lowercaseText()[14], '4');
    // Index 19 starts the fourth group. Its top two bits are the variant, 10, which leaves 8, 9, a
    // or b.
    EXPECT_NE(std::string("89ab").find(a->lowercaseText()[19]), std::string::npos);
}

}  // namespace
}  // namespace nimbletrace
