// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/TrustedDeviceLine.hpp"

#include <array>
#include <ctime>

namespace nimbletrace {

std::string TrustedDeviceLine::text(const std::string& id, const std::string& name,
                                    std::int64_t lastSeenUnixMilliseconds, bool connected) {
    return id + '\t' + name + '\t' + lastSeenText(lastSeenUnixMilliseconds) +
           (connected ? "\tconnected" : "");
}

std::string TrustedDeviceLine::lastSeenText(std::int64_t unixMilliseconds) {
    if (unixMilliseconds == 0) {
        return "never";
    }
    // Floor division, so an instant before 1970 does not round towards it.
    const auto seconds =
        static_cast<std::time_t>(unixMilliseconds / 1000 - (unixMilliseconds % 1000 < 0 ? 1 : 0));
    std::tm utc{};
    std::array<char, 32> text{};
    if (::gmtime_r(&seconds, &utc) == nullptr ||
        std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &utc) == 0) {
        return "unknown";  // past the calendar's years: no receiver sends such a time
    }
    return text.data();
}

}  // namespace nimbletrace
