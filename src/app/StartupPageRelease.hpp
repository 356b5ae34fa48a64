// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstddef>

namespace nimbletrace {

/// Much of what a process maps it touches only to start: the dynamic loader reads every
/// library's symbol tables and relocations, and the start runs code that never runs again.
/// The kernel maps file pages in large folios, so those pages made up about a third of the
/// background receiver's resident memory while it idled. Releasing them unmaps the pages of
/// every loaded object's segments that hold nothing but the file's bytes (not writable, no
/// page of their own in any of their mappings: no relocated data, no debugger's or uprobe's
/// breakpoint): they stay in the page cache, and whatever runs or reads one later maps it
/// again from the file. No byte of the process changes.
class StartupPageRelease {
  public:
    /// Returns the bytes of the ranges unmapped.
    static std::size_t release();
};

}  // namespace nimbletrace
