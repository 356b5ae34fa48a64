// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/crypto/SecureRandom.hpp"

#include <sys/random.h>

#include <cerrno>

namespace nimbletrace {

// The kernel's CSPRNG: safe from any thread, and once the kernel's pool is initialised (the
// only time getrandom blocks) it never fails for lack of entropy. Large requests come back in
// parts; a signal may cut one short.
bool fillSecureRandom(std::span<std::uint8_t> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace nimbletrace
