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
