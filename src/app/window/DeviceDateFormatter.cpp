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

namespace nimbletrace {
namespace {

constexpr double millisecondsPerSecond = 1000;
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
    icu::UnicodeString text;
    dateFormat_->format(unixSeconds * millisecondsPerSecond, text);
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
