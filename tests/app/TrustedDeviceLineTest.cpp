// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/TrustedDeviceLine.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

namespace nimbletrace {
namespace {

constexpr std::int64_t secondJanuary2027TenUtc = 1798884000000;

struct LineCase {
    const char* name;
    std::int64_t lastSeen;
    bool connected;
    std::string line;
};

class TrustedDeviceLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(TrustedDeviceLineTest, IsTabSeparated) {
    const auto& c = GetParam();
    EXPECT_EQ(TrustedDeviceLine::text("0f8e", "Ada's iPhone", c.lastSeen, c.connected), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TrustedDeviceLineTest,
    ::testing::Values(LineCase{"NeverSeen", 0, false, "0f8e\tAda's iPhone\tnever"},
                      LineCase{"SeenInUtc", secondJanuary2027TenUtc, false,
                               "0f8e\tAda's iPhone\t2027-01-02T10:00:00Z"},
                      // Milliseconds are cut, not rounded up into the next second.
                      LineCase{"MillisecondsCut", secondJanuary2027TenUtc + 999, false,
                               "0f8e\tAda's iPhone\t2027-01-02T10:00:00Z"},
                      LineCase{"BeforeTheEpochFloors", -1, false,
                               "0f8e\tAda's iPhone\t1969-12-31T23:59:59Z"},
                      LineCase{"Connected", secondJanuary2027TenUtc, true,
                               "0f8e\tAda's iPhone\t2027-01-02T10:00:00Z\tconnected"}),
    [](const auto& row) { return row.param.name; });

// The manual shows the format by an example; the verb prints exactly that, whatever the zone.
TEST(TrustedDeviceLineManualTest, PrintsTheManualsExample) {
    ::setenv("TZ", "America/St_Johns", 1);  // -03:30: a zone that shows any local-time slip
    ::tzset();
    std::ifstream manual(NIMBLETRACE_SOURCE_DIR "/docs/manual.md");
    const std::string text{std::istreambuf_iterator<char>(manual), {}};
    std::smatch example;
    ASSERT_TRUE(
        std::regex_search(text, example, std::regex("`devices`[^\n]*ISO 8601 in UTC, `([^`]+)`")))
        << "the manual no longer shows the devices date";
    EXPECT_EQ(TrustedDeviceLine::lastSeenText(secondJanuary2027TenUtc), example[1].str());
}

}  // namespace
}  // namespace nimbletrace
