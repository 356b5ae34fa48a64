// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// wolfSSL's options.h must come first: it says how the library was built.
#include <wolfssl/options.h>
// clang-format off
#include "core/crypto/ConstantTime.hpp"
// clang-format on

#include <wolfssl/ssl.h>

namespace nimbletrace {

// wolfSSL's exported form of its constant-time compare (wolfCrypt keeps its own one internal):
// it looks at every byte whatever the first difference.
bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    return a.empty() || wolfSSL_CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace nimbletrace
