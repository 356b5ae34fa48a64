// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <string>

namespace nimbletrace {

/// One line of `devices`: ID, name and when it was last seen, tab-separated, and a fourth
/// field "connected" on the connected device's line.
struct TrustedDeviceLine {
    static std::string text(const std::string& id, const std::string& name,
                            std::int64_t lastSeenUnixMilliseconds, bool connected);

    /// ISO 8601 in UTC with its "Z" ("2027-01-02T10:00:00Z"), so the time reads the same in
    /// every zone; "never" for 0, the bus's value for a device not seen since pairing.
    static std::string lastSeenText(std::int64_t unixMilliseconds);
};

}  // namespace nimbletrace
