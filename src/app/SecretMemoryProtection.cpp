// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/SecretMemoryProtection.hpp"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string_view>

namespace nimbletrace {

void SecretMemoryProtection::apply() {
    const char* allow = std::getenv(allowCoreDumpsVariable);
    if (allow != nullptr && std::string_view(allow) == "1") {
        return;
    }
    // Both: a system whose fs.suid_dumpable is 2 still dumps a non-dumpable process, readable
    // by root only, unless its core limit forbids it.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    rlimit core{};
    if (::getrlimit(RLIMIT_CORE, &core) == 0) {
        core.rlim_cur = 0;
        ::setrlimit(RLIMIT_CORE, &core);
    }
}

}  // namespace nimbletrace
