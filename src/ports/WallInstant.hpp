// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <compare>

namespace nimbletrace {

/// A wall-clock instant, in seconds from 2001-01-01T00:00:00Z: the epoch of every date in the
/// stored trusted device and revoked token items, kept so that items already stored stay
/// readable. A double reaches back to year 1 (distantPast()), which std::chrono::system_clock's
/// nanosecond ticks cannot.
struct WallInstant {
    double secondsSinceReferenceDate = 0.0;

    /// 0001-01-01T00:00:00Z: earlier than any real instant, so a limiter's first window and a
    /// migrated record's unknown date are always in the past.
    static constexpr WallInstant distantPast() { return WallInstant{-63114076800.0}; }

    /// Seconds between the Unix epoch and the reference date.
    static constexpr double unixEpochOffset = 978307200.0;

    static constexpr WallInstant fromUnixSeconds(double seconds) {
        return WallInstant{seconds - unixEpochOffset};
    }
    constexpr double unixSeconds() const { return secondsSinceReferenceDate + unixEpochOffset; }

    constexpr WallInstant operator+(double seconds) const {
        return WallInstant{secondsSinceReferenceDate + seconds};
    }
    constexpr double operator-(WallInstant other) const {
        return secondsSinceReferenceDate - other.secondsSinceReferenceDate;
    }
    constexpr auto operator<=>(const WallInstant&) const = default;
};

}  // namespace nimbletrace
