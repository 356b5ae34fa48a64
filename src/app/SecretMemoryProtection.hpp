// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

namespace nimbletrace {

/// Keeps the PIN, the keys and the trust tokens this process holds out of core dumps and away
/// from other processes of the same user: the process is made non-dumpable (no core file is
/// written on a crash, and only root can attach a debugger or read its memory) and its core
/// size limit is set to 0. NIMBLETRACE_ALLOW_CORE_DUMPS=1 leaves both alone, for development.
class SecretMemoryProtection {
  public:
    static constexpr const char* allowCoreDumpsVariable = "NIMBLETRACE_ALLOW_CORE_DUMPS";

    /// Called first thing in main, before any secret is read.
    static void apply();
};

}  // namespace nimbletrace
