// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/crypto/ConstantTime.hpp"

// Debian's mbed TLS 2.28 leaves this one header without C linkage for C++.
extern "C" {
#include <mbedtls/constant_time.h>
}

namespace nimbletrace {

bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    return a.empty() || mbedtls_ct_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace nimbletrace
