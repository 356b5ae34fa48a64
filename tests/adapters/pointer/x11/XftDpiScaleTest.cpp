// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/x11/XftDpiScale.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace nimbletrace {
namespace {

struct ResourcesCase {
    std::string name;
    std::string resources;
    double scale;
};

void PrintTo(const ResourcesCase& row, std::ostream* output) {
    *output << row.name;
}

class XftDpiScaleTest : public ::testing::TestWithParam<ResourcesCase> {};

TEST_P(XftDpiScaleTest, ReadsTheScaleFromTheResourceDatabase) {
    EXPECT_DOUBLE_EQ(XftDpiScale::fromResources(GetParam().resources), GetParam().scale);
}

// What desktops write: xrdb's tab after the colon, GNOME's settings daemon among other Xft
// entries, KDE's whole database.
INSTANTIATE_TEST_SUITE_P(
    Databases, XftDpiScaleTest,
    ::testing::Values(
        ResourcesCase{"twiceTheBaseIsTwoX", "Xft.dpi:\t192\n", 2.0},
        ResourcesCase{"theBaseIsOneX", "Xft.dpi:\t96\n", 1.0},
        ResourcesCase{"fractionalScale", "Xft.dpi: 144", 1.5},
        ResourcesCase{"amongOtherEntries",
                      "Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t120\nXft.hinting:\t1\n",
                      1.25},
        ResourcesCase{"theLastEntryHolds", "Xft.dpi:\t96\nXft.dpi:\t192\n", 2.0},
        ResourcesCase{"fractionalDpi", "Xft.dpi:\t115.2\r\n", 1.2},
        ResourcesCase{"anEmptyDatabaseIsOneX", "", 1.0},
        ResourcesCase{"anotherNameEndingLikeItIsNotRead", "XTerm*Xft.dpiX:\t192\n", 1.0},
        ResourcesCase{"aWordIsNotRead", "Xft.dpi:\thigh\n", 1.0},
        ResourcesCase{"trailingTextIsNotRead", "Xft.dpi:\t192px\n", 1.0},
        ResourcesCase{"zeroIsNotRead", "Xft.dpi:\t0\n", 1.0},
        ResourcesCase{"negativeIsNotRead", "Xft.dpi:\t-192\n", 1.0},
        ResourcesCase{"absurdlyLargeIsNotRead", "Xft.dpi:\t96000\n", 1.0}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace nimbletrace
