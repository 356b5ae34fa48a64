// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include <QString>
#include <memory>
#include <string>

namespace nimbletrace {

/// The dates of a trusted device's row in a locale's own words, through ICU: the day it was
/// paired as an abbreviated date ("Jan 1, 1", "1. Jan. 1") and the time since it was last
/// seen as a relative time ("5 minutes ago", "vor 5 Minuten"). ICU's calendar counts dates
/// before 1582 in the Julian calendar, so year 1 reads as year 1 (its stored instant is
/// 0001-01-01 Julian). ICU carries its own locale data: no system locale needs to exist.
class DeviceDateFormatter {
  public:
    /// `localeName` is a POSIX locale name ("de_DE.UTF-8", "C") or an ICU one ("de-DE");
    /// `timeZone` an Olson name, or empty for the process's zone (TZ).
    explicit DeviceDateFormatter(const std::string& localeName, const std::string& timeZone = {});
    ~DeviceDateFormatter();
    DeviceDateFormatter(const DeviceDateFormatter&) = delete;
    DeviceDateFormatter& operator=(const DeviceDateFormatter&) = delete;

    /// The locale dates are formatted in for this user: LC_ALL, else LC_TIME, else LANG, as
    /// the C library decides it.
    static std::string userLocaleName();

    /// Day, abbreviated month name and year, no time. Times are Unix seconds. Dates before
    /// the Gregorian reform (a migrated record's unknown date, year 1) are read in UTC, and
    /// none is shown earlier than year 1.
    QString abbreviatedDate(double unixSeconds) const;

    /// How long before `now` `then` was, in the largest whole unit from seconds to years;
    /// the locale's word for "now" under a second.
    QString elapsedText(double then, double now) const;

  private:
    icu::Locale locale_;
    std::unique_ptr<icu::DateFormat> dateFormat_;
    /// The same form in UTC, for dates before the calendar reform.
    std::unique_ptr<icu::DateFormat> distantPastFormat_;
    std::unique_ptr<icu::RelativeDateTimeFormatter> relativeFormat_;
};

}  // namespace nimbletrace
