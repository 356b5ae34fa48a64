// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// wolfSSL's options.h must come first: it says how the library was built.
#include <wolfssl/options.h>
// clang-format off
#include "core/crypto/Sha256.hpp"
// clang-format on

#include <wolfssl/wolfcrypt/sha256.h>

#include <algorithm>
#include <cstdlib>

namespace nimbletrace {

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
    static_assert(WC_SHA256_DIGEST_SIZE == std::tuple_size_v<Sha256Digest>);
    Sha256Digest digest{};
    wc_Sha256 state;
    // SHA-256 of bytes in memory fails only when the library itself is broken; nothing sane
    // can go on then, and a wrong key would be worse than stopping.
    bool hashed = wc_InitSha256(&state) == 0;
    // wolfCrypt takes at most 4 GiB per update.
    constexpr std::size_t largestPart = 1u << 30;
    for (std::size_t done = 0; hashed && done < bytes.size(); done += largestPart) {
        const std::size_t part = std::min(largestPart, bytes.size() - done);
        hashed = wc_Sha256Update(&state, bytes.data() + done, static_cast<word32>(part)) == 0;
    }
    hashed = hashed && wc_Sha256Final(&state, digest.data()) == 0;
    wc_Sha256Free(&state);
    if (!hashed) {
        std::abort();
    }
    return digest;
}

Sha256Digest sha256(std::string_view text) {
    return sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace nimbletrace
