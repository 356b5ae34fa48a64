// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace nimbletrace::fuzzing {

/// Aborts the run, so libFuzzer keeps the input that broke the invariant. The text names the
/// invariant only: inputs may hold PINs and tokens, which are never printed.
inline void require(bool holds, const char* invariant) {
    if (!holds) {
        std::fprintf(stderr, "fuzz invariant broken: %s\n", invariant);
        std::abort();
    }
}

}  // namespace nimbletrace::fuzzing
