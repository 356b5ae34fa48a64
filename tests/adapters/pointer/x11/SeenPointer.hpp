// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace nimbletrace {

/// The pointer as a client of its own sees it on an X server: where it is and which buttons
/// are held.
struct SeenPointer {
    int x = 0;
    int y = 0;
    unsigned int buttons = 0;

    /// Connects only for the read, so no connection of the test outlives a server it stops;
    /// nothing when it cannot connect.
    static std::optional<SeenPointer> readFrom(const std::string& displayName);

    std::pair<int, int> location() const { return {x, y}; }
};

}  // namespace nimbletrace
