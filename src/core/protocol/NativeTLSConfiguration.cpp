// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/protocol/NativeTLSConfiguration.hpp"

#include <string_view>
#include <utility>

#include "core/crypto/Base64.hpp"
#include "core/crypto/SecretErasure.hpp"
#include "core/crypto/Sha256.hpp"

namespace nimbletrace {
namespace {

// Mixed into the pairing key so that it proves knowledge of the PIN for this protocol only;
// the controller uses the same 20 bytes.
constexpr std::string_view pairingKeyLabel = "tarnwick-pin-key-v2:";
constexpr std::string_view pairingIdentity = "tarnwick-pair-v2";
constexpr std::string_view trustIdentityPrefix = "tarnwick-trust-v2:";

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes bytesOf(const Sha256Digest& digest) {
    return Bytes(digest.begin(), digest.end());
}

}  // namespace

NativeTLSConfiguration::Credential NativeTLSConfiguration::Credential::pairingCode(
    std::string pin) {
    Credential credential{Kind::pairingCode, pin};
    eraseSecret(pin);
    return credential;
}

NativeTLSConfiguration::Credential NativeTLSConfiguration::Credential::trustedToken(
    std::string token) {
    Credential credential{Kind::trustedToken, token};
    eraseSecret(token);
    return credential;
}

NativeTLSConfiguration::Credential::~Credential() {
    eraseSecret(value);
}

Bytes NativeTLSConfiguration::keyData(const Credential& credential) {
    if (credential.kind == Credential::Kind::pairingCode) {
        std::string labelled(pairingKeyLabel);
        labelled += credential.value;
        auto key = bytesOf(sha256(labelled));
        eraseSecret(labelled);
        return key;
    }
    // Issued tokens are Base64 of the key itself; anything else still gets a stable key.
    if (auto decoded = base64DecodeStrict(credential.value)) {
        return *decoded;
    }
    return bytesOf(sha256(credential.value));
}

std::optional<NativeTLSConfiguration::Credential::Kind> NativeTLSConfiguration::kindOfIdentity(
    std::string_view identity) {
    if (identity == pairingIdentity) {
        return Credential::Kind::pairingCode;
    }
    if (identity.starts_with(trustIdentityPrefix)) {
        return Credential::Kind::trustedToken;
    }
    return std::nullopt;
}

Bytes NativeTLSConfiguration::identity(const Credential& credential) {
    if (credential.kind == Credential::Kind::pairingCode) {
        return bytesOf(pairingIdentity);
    }
    // A digest of the key names it without revealing it.
    auto key = keyData(credential);
    const std::string identity = std::string(trustIdentityPrefix) + base64Encode(sha256(key));
    eraseSecret(key);
    return bytesOf(identity);
}

TLSParameters NativeTLSConfiguration::parameters(const std::vector<Credential>& credentials) {
    TLSParameters parameters;
    parameters.preSharedKeys.reserve(credentials.size());
    for (const auto& credential : credentials) {
        parameters.preSharedKeys.push_back(
            PreSharedKey{.identity = identity(credential), .key = keyData(credential)});
    }
    return parameters;
}

}  // namespace nimbletrace
