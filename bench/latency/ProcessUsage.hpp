// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <optional>

namespace nimbletrace::bench {

/// What another process has used so far, read from /proc.
struct ProcessUsage {
    /// CPU time of all its threads, in nanoseconds (scheduler statistics, far finer than the
    /// clock ticks of /proc/PID/stat); nothing when the process is gone.
    static std::optional<std::uint64_t> cpuNanoseconds(int pid);
    /// Resident memory in kilobytes (VmRSS); nothing when the process is gone.
    static std::optional<std::uint64_t> residentKilobytes(int pid);
    /// The anonymous part of it in kilobytes (RssAnon: heap, stacks, library data written at
    /// load); the rest are pages of mapped files, mostly shared libraries.
    static std::optional<std::uint64_t> anonymousKilobytes(int pid);
};

}  // namespace nimbletrace::bench
