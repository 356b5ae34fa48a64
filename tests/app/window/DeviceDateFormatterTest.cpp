// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/DeviceDateFormatter.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ports/WallInstant.hpp"

using nimbletrace::DeviceDateFormatter;
using nimbletrace::WallInstant;

namespace {

constexpr double now = 1798718400;  // 2026-12-31T12:00:00Z
constexpr double day = 86400;

struct DateRow {
    const char* name;
    const char* locale;
    double then;
    const char* paired;   // abbreviatedDate(then)
    const char* elapsed;  // elapsedText(then, now)
};

const double yearOne = WallInstant::distantPast().unixSeconds();

// ICU's own locale data: none of these needs a system locale.
const DateRow dateRows[] = {
    {"C_yearOne", "C", yearOne, "Jan 1, 1", "2026 years ago"},
    {"C_recent", "C.UTF-8", now - 300, "Dec 31, 2026", "5 minutes ago"},
    {"C_aYearAgo", "C", now - 366 * day, "Dec 30, 2025", "1 year ago"},
    {"enUS_yearOne", "en_US.UTF-8", yearOne, "Jan 1, 1", "2,026 years ago"},
    {"enUS_recent", "en_US.UTF-8", now - 300, "Dec 31, 2026", "5 minutes ago"},
    {"enUS_aYearAgo", "en_US.UTF-8", now - 366 * day, "Dec 30, 2025", "1 year ago"},
    {"deDE_yearOne", "de_DE.UTF-8", yearOne, "1. Jan. 1", "vor 2.026 Jahren"},
    {"deDE_recent", "de_DE.UTF-8", now - 300, "31. Dez. 2026", "vor 5 Minuten"},
    {"deDE_aYearAgo", "de_DE.UTF-8", now - 366 * day, "30. Dez. 2025", "vor 1 Jahr"},
};

class DeviceDates : public testing::TestWithParam<DateRow> {};

TEST_P(DeviceDates, InTheLocalesOwnWords) {
    const auto& row = GetParam();
    const DeviceDateFormatter formatter(row.locale, "UTC");
    EXPECT_EQ(formatter.abbreviatedDate(row.then).toStdString(), row.paired);
    EXPECT_EQ(formatter.elapsedText(row.then, now).toStdString(), row.elapsed);
}

INSTANTIATE_TEST_SUITE_P(Table, DeviceDates, testing::ValuesIn(dateRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct ZoneRow {
    const char* name;
    const char* locale;
    const char* timeZone;
    double then;
    const char* paired;
};

// The unknown date of a migrated record is year 1 in every zone: west of UTC it is not the
// last day of 1 BC printed without its era ("Dec 31, 1"). Real dates keep the local day.
const ZoneRow zoneRows[] = {
    {"LosAngeles_yearOne", "en_US.UTF-8", "America/Los_Angeles", yearOne, "Jan 1, 1"},
    {"Kiritimati_yearOne", "en_US.UTF-8", "Pacific/Kiritimati", yearOne, "Jan 1, 1"},
    {"UTC_yearOne", "en_US.UTF-8", "UTC", yearOne, "Jan 1, 1"},
    {"LosAngeles_yearOne_de", "de_DE.UTF-8", "America/Los_Angeles", yearOne, "1. Jan. 1"},
    {"LosAngeles_beforeYearOne", "en_US.UTF-8", "America/Los_Angeles", yearOne - 400 * day,
     "Jan 1, 1"},
    {"LosAngeles_recent", "en_US.UTF-8", "America/Los_Angeles", now, "Dec 31, 2026"},
    {"Kiritimati_recent", "en_US.UTF-8", "Pacific/Kiritimati", now, "Jan 1, 2027"},
    {"UTC_recent", "en_US.UTF-8", "UTC", now, "Dec 31, 2026"},
    // A calendar counted in eras names the era, as the locale's own form asks.
    {"LosAngeles_yearOne_japanese", "ja_JP@calendar=japanese", "America/Los_Angeles", yearOne,
     "西暦1年1月1日"},
};

class DeviceDatesInZones : public testing::TestWithParam<ZoneRow> {};

TEST_P(DeviceDatesInZones, YearOneIsNeverTheDayBefore) {
    const auto& row = GetParam();
    const DeviceDateFormatter formatter(row.locale, row.timeZone);
    const auto paired = formatter.abbreviatedDate(row.then).toStdString();
    EXPECT_EQ(paired, row.paired);
    EXPECT_EQ(paired.find('-'), std::string::npos) << "a negative year";
}

INSTANTIATE_TEST_SUITE_P(Table, DeviceDatesInZones, testing::ValuesIn(zoneRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct ElapsedRow {
    const char* name;
    double seconds;
    const char* text;
};

// The unit steps up as each one fills, and a whole unit is counted only once reached.
const ElapsedRow elapsedRows[] = {
    {"underASecondIsNow", 0.4, "now"},
    {"aClockAheadIsNow", -30, "now"},
    {"oneSecond", 1, "1 second ago"},
    {"justUnderAMinute", 59.9, "59 seconds ago"},
    {"aMinute", 60, "1 minute ago"},
    {"justUnderAnHour", 3599, "59 minutes ago"},
    {"twoHours", 2 * 3600 + 59, "2 hours ago"},
    {"sixDays", 6 * day + 3600, "6 days ago"},
    {"twoMonths", 61 * day, "2 months ago"},
};

class ElapsedSteps : public testing::TestWithParam<ElapsedRow> {};

TEST_P(ElapsedSteps, LargestFilledUnit) {
    const DeviceDateFormatter formatter("en_US", "UTC");
    EXPECT_EQ(formatter.elapsedText(now - GetParam().seconds, now).toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, ElapsedSteps, testing::ValuesIn(elapsedRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DeviceDateFormatterLocale, UnknownNameFallsBackToReadableDates) {
    const DeviceDateFormatter formatter("xx_YY.UTF-8", "UTC");
    EXPECT_FALSE(formatter.abbreviatedDate(now).isEmpty());
    EXPECT_FALSE(formatter.elapsedText(now - 300, now).isEmpty());
}

}  // namespace
