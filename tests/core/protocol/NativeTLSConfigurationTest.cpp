// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/protocol/NativeTLSConfiguration.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nimbletrace {
namespace {

using Credential = NativeTLSConfiguration::Credential;

// Expected values computed outside this code, with `openssl dgst -sha256` and `openssl base64`.
struct DerivationCase {
    const char* name;
    Credential credential;
    // Lowercase, because hexOf writes lowercase digits and the comparison is on text.
    const char* keyHex;
    std::string identity;
};

std::string hexOf(const Bytes& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (auto byte : bytes) {
        // High four bits first, so that byte 0x1f reads as "1f".
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

// Identities are made of printable text, so comparing them as strings gives readable failures.
std::string textOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class NativeTLSConfigurationDerivationTest : public ::testing::TestWithParam<DerivationCase> {};

TEST_P(NativeTLSConfigurationDerivationTest, DerivesKeyAndIdentity) {
    const auto& c = GetParam();
    EXPECT_EQ(hexOf(NativeTLSConfiguration::keyData(c.credential)), c.keyHex);
    EXPECT_EQ(textOf(NativeTLSConfiguration::identity(c.credential)), c.identity);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, NativeTLSConfigurationDerivationTest,
    ::testing::Values(
        DerivationCase{"pin", Credential::pairingCode("12345678"),
                       "ef291e0251525116cc012e003f4a5609e24bd9b2198a3c3f32999040afa2e1f9",
                       "tarnwick-pair-v2"},
        DerivationCase{"longestPin", Credential::pairingCode("987654321098"),
                       "77ec5f56828f78fd78c65647046a45af0e48ce8c720288ed41dbe498f3463189",
                       "tarnwick-pair-v2"},
        // The 32 bytes 00 01 ... 1f, as the service issues tokens.
        DerivationCase{"issuedToken",
                       Credential::trustedToken("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="),
                       "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
                       "tarnwick-trust-v2:Yw3NKWbEM2aRElRIu7JbT/QSpJxzLbLIq8G4WBvXEN0="},
        DerivationCase{"tokenOutsideAlphabet", Credential::trustedToken("not base64 token!"),
                       "89180bd3bd33bb628d7059acbb4eea99b716bf3ec6feb2fc6b5cb0d2172c7554",
                       "tarnwick-trust-v2:lhfIh3RyXfy+wOcmUtYScGk51ylerxN/pqOixAFfcVE="},
        // Right alphabet but no padding: not strict Base64, so hashed like any other text.
        DerivationCase{"tokenWithoutPadding",
                       Credential::trustedToken("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8"),
                       "ea866a757e4c38babfa8127cbe9a409d3e1f93a00ff1488ff735fcf917afffd0",
                       "tarnwick-trust-v2:4OLhJ4kRtalgsd07C99kjWZRycIR84KyXQQkC3V8a5c="}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(NativeTLSConfigurationTest, TrustIdentityIsSixtyTwoBytes) {
    const auto identity = NativeTLSConfiguration::identity(
        Credential::trustedToken("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="));
    EXPECT_EQ(identity.size(), 62u);
}

TEST(NativeTLSConfigurationTest, ParametersKeepTheCredentialsInOrder) {
    const std::vector<Credential> credentials{
        Credential::pairingCode("12345678"),
        Credential::trustedToken("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="),
        Credential::trustedToken("not base64 token!"),
    };
    const auto parameters = NativeTLSConfiguration::parameters(credentials);
    ASSERT_EQ(parameters.preSharedKeys.size(), credentials.size());
    for (std::size_t i = 0; i < credentials.size(); ++i) {
        EXPECT_EQ(parameters.preSharedKeys[i].identity,
                  NativeTLSConfiguration::identity(credentials[i]))
            << i;
        EXPECT_EQ(parameters.preSharedKeys[i].key, NativeTLSConfiguration::keyData(credentials[i]))
            << i;
    }
}

}  // namespace
}  // namespace nimbletrace
