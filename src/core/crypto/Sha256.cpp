// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/crypto/Sha256.hpp"

#include <mbedtls/sha256.h>

#include <cstdlib>

namespace nimbletrace {

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
    Sha256Digest digest{};
    // SHA-256 of bytes in memory fails only when the library itself is broken; nothing sane
    // can go on then, and a wrong key would be worse than stopping.
    if (mbedtls_sha256_ret(bytes.data(), bytes.size(), digest.data(), 0) != 0) {
        std::abort();
    }
    return digest;
}

Sha256Digest sha256(std::string_view text) {
    return sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace nimbletrace
