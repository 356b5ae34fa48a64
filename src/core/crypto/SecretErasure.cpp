// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/crypto/SecretErasure.hpp"

#include <mbedtls/platform_util.h>

namespace nimbletrace {

// The whole buffer: a string moved from, or shortened, keeps its old characters past its size.
void eraseSecret(std::string& text) {
    mbedtls_platform_zeroize(text.data(), text.capacity());
}

void eraseSecret(std::optional<std::string>& text) {
    if (text) {
        eraseSecret(*text);
    }
}

void eraseSecret(std::vector<std::uint8_t>& bytes) {
    eraseSecret(std::span(bytes));
}

void eraseSecret(std::span<std::uint8_t> bytes) {
    mbedtls_platform_zeroize(bytes.data(), bytes.size());
}

}  // namespace nimbletrace
