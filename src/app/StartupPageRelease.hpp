// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstddef>

namespace nimbletrace {

/// The dynamic loader reads every library's symbol tables and relocations once, at start; the
/// kernel maps those pages in large folios, so they made up about a quarter of the background
/// receiver's resident memory while it did nothing else with them. Releasing them unmaps the
/// pages of every loaded object's read-only, non-executable segments: they stay in the page
/// cache, and whatever reads one later (an exception's unwind tables, a dlopen's symbol
/// lookups) maps it again from the file. Segments the loader writes (RELRO) or that may hold
/// private copies (text relocations, writable or executable segments) are left alone, so no
/// byte of the process changes.
class StartupPageRelease {
  public:
    /// Returns the bytes of the ranges unmapped.
    static std::size_t release();
};

}  // namespace nimbletrace
