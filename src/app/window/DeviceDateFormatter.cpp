// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/DeviceDateFormatter.hpp"

#include <unicode/datefmt.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "ports/WallInstant.hpp"

namespace nimbletrace {
namespace {

constexpr double millisecondsPerSecond = 1000;
// 1582-10-15T00:00:00Z, the first day of the Gregorian calendar in ICU's calendars.
constexpr double gregorianReformUnixSeconds = -12219292800;
constexpr double secondsPerMinute = 60;
constexpr double secondsPerHour = 60 * secondsPerMinute;
constexpr double secondsPerDay = 24 * secondsPerHour;
// The mean Gregorian year, so that counts in years stay right over centuries.
constexpr double secondsPerYear = 365.2425 * secondsPerDay;
constexpr double secondsPerMonth = secondsPerYear / 12;

QString toQString(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

/// "C" and "POSIX" are the C library's untranslated locale; ICU's nearest is en_US_POSIX.
/// Other POSIX names ("de_DE.UTF-8@euro") lose their codeset and modifier in ICU's
/// canonical form.
icu::Locale localeNamed(const std::string& name) {
    const auto base = name.substr(0, name.find_first_of(".@"));
    if (base.empty() || base == "C" || base == "POSIX") {
        return icu::Locale("en_US_POSIX");
    }
    return icu::Locale::createCanonical(name.c_str());
}

/// The abbreviated date in the Gregorian calendar, in UTC. A calendar counted in eras that
/// begin later (Japanese, Minguo, Buddhist) would give year 1 a negative year in its first
/// era, so those locales get the Gregorian date with its era named, which their own form
/// would not otherwise show.
std::unique_ptr<icu::DateFormat> makeDistantPastFormat(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale gregorian(locale);
    char calendar[32] = {};
    const auto length = locale.getKeywordValue("calendar", calendar, sizeof calendar, status);
    const bool ownCalendar =
        U_SUCCESS(status) && length > 0 && std::string_view(calendar, length) != "gregorian";
    status = U_ZERO_ERROR;
    gregorian.setKeywordValue("calendar", "gregorian", status);
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createInstanceForSkeleton(
        ownCalendar ? u"GyMMMd" : u"yMMMd", gregorian, status));
    if (U_FAILURE(status) || !format) {
        return nullptr;
    }
    format->adoptTimeZone(icu::TimeZone::createTimeZone(u"UTC"));
    return format;
}

struct Span {
    double count;
    URelativeDateTimeUnit unit;
};

/// The largest unit that `elapsed` seconds fill at least once, and how many of it.
Span spanOf(double elapsed) {
    const auto whole = [elapsed](double unit) { return std::floor(elapsed / unit); };
    if (elapsed < secondsPerMinute) {
        return {whole(1), UDAT_REL_UNIT_SECOND};
    }
    if (elapsed < secondsPerHour) {
        return {whole(secondsPerMinute), UDAT_REL_UNIT_MINUTE};
    }
    if (elapsed < secondsPerDay) {
        return {whole(secondsPerHour), UDAT_REL_UNIT_HOUR};
    }
    if (elapsed < secondsPerMonth) {
        return {whole(secondsPerDay), UDAT_REL_UNIT_DAY};
    }
    if (elapsed < secondsPerYear) {
        return {whole(secondsPerMonth), UDAT_REL_UNIT_MONTH};
    }
    return {whole(secondsPerYear), UDAT_REL_UNIT_YEAR};
}

}  // namespace

DeviceDateFormatter::DeviceDateFormatter(const std::string& localeName, const std::string& timeZone)
    : locale_(localeNamed(localeName)) {
    UErrorCode status = U_ZERO_ERROR;
    dateFormat_.reset(icu::DateFormat::createInstanceForSkeleton(u"yMMMd", locale_, status));
    if (U_FAILURE(status) || !dateFormat_) {
        // The root locale's form rather than no date at all.
        status = U_ZERO_ERROR;
        dateFormat_.reset(icu::DateFormat::createInstanceForSkeleton(u"yMMMd", status));
    }
    distantPastFormat_ = makeDistantPastFormat(locale_);
    if (dateFormat_ && !timeZone.empty()) {
        dateFormat_->adoptTimeZone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    }
    status = U_ZERO_ERROR;
    relativeFormat_ = std::make_unique<icu::RelativeDateTimeFormatter>(locale_, status);
    if (U_FAILURE(status)) {
        relativeFormat_.reset();
    }
}

DeviceDateFormatter::~DeviceDateFormatter() = default;

std::string DeviceDateFormatter::userLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "C";
}

QString DeviceDateFormatter::abbreviatedDate(double unixSeconds) const {
    if (!dateFormat_) {
        return {};
    }
    // A migrated record's unknown date is year 1 in UTC. In a zone west of UTC it would fall
    // on the last day of 1 BC, which the abbreviated style prints without its era, as
    // "Dec 31, 1"; and no real pairing is older than the calendar reform, where zone offsets
    // are guesses anyway. So such dates are read in UTC, and none before year 1.
    const bool distant = unixSeconds < gregorianReformUnixSeconds;
    const double shown = std::max(unixSeconds, WallInstant::distantPast().unixSeconds());
    icu::UnicodeString text;
    const auto& format = distant && distantPastFormat_ ? distantPastFormat_ : dateFormat_;
    format->format(shown * millisecondsPerSecond, text);
    return toQString(text);
}

QString DeviceDateFormatter::elapsedText(double then, double now) const {
    if (!relativeFormat_) {
        return {};
    }
    const double elapsed = std::max(0.0, now - then);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text;
    if (elapsed < 1) {
        relativeFormat_->format(UDAT_DIRECTION_PLAIN, UDAT_ABSOLUTE_NOW, text, status);
    } else {
        const auto span = spanOf(elapsed);
        relativeFormat_->formatNumeric(-span.count, span.unit, text, status);
    }
    return U_SUCCESS(status) ? toQString(text) : QString();
}

}  // namespace nimbletrace
