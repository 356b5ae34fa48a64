// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// wolfSSL's options.h must come first: it says how the library was built.
#include <wolfssl/options.h>
// clang-format off
#include "core/crypto/SecretErasure.hpp"
// clang-format on

#include <wolfssl/ssl.h>

#include <algorithm>

namespace nimbletrace {

// wolfSSL's exported form of its ForceZero, which the compiler cannot drop as a dead store.
// The whole buffer: a string moved from, or shortened, keeps its old characters past its size.
void eraseSecret(std::string& text) {
    eraseSecret(std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.capacity()));
}

void eraseSecret(std::optional<std::string>& text) {
    if (text) {
        eraseSecret(*text);
    }
}

void eraseSecret(std::vector<std::uint8_t>& bytes) {
    eraseSecret(std::span(bytes));
}

// wolfSSL takes at most 4 GiB at once.
void eraseSecret(std::span<std::uint8_t> bytes) {
    constexpr std::size_t largestPart = 1u << 30;
    for (std::size_t done = 0; done < bytes.size(); done += largestPart) {
        wolfSSL_OPENSSL_cleanse(bytes.data() + done, std::min(largestPart, bytes.size() - done));
    }
}

}  // namespace nimbletrace
