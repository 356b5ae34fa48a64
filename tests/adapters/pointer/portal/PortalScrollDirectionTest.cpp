// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/portal/PortalScrollDirection.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nimbletrace {
namespace {

// Checks which desktop lists make the vertical scroll amount change sign, one row per list. The
// list has the form of XDG_CURRENT_DESKTOP, with names separated by colons. The row's name becomes
// the end of the test's name, so it must be unique and hold only letters and digits.
struct DesktopCase {
    const char* name;
    const char* xdgCurrentDesktop;
    bool negatesVertical;
};

class PortalScrollDirectionTest : public ::testing::TestWithParam<DesktopCase> {};

TEST_P(PortalScrollDirectionTest, NegatesTheVerticalAmountForKdesBackendOnly) {
    const auto direction = PortalScrollDirection::forDesktops(GetParam().xdgCurrentDesktop);
    EXPECT_EQ(direction.negatesVertical(), GetParam().negatesVertical);
    EXPECT_EQ(direction.vertical(30), GetParam().negatesVertical ? -30 : 30);
}

// Entries match whole and in exact case, at any place in the list: "plasma-custom:KDE" matches by
// its second entry and "::KDE" after two empty ones, while "KDEnot:NotKDE" only contains the
// letters.
INSTANTIATE_TEST_SUITE_P(
    Desktops, PortalScrollDirectionTest,
    ::testing::Values(DesktopCase{"Plasma", "KDE", true},
                      DesktopCase{"KdeLaterInTheList", "plasma-custom:KDE", true},
                      DesktopCase{"Gnome", "GNOME", false},
                      DesktopCase{"UbuntuGnome", "ubuntu:GNOME", false},
                      DesktopCase{"KdeOnlyAsPartOfAName", "KDEnot:NotKDE", false},
                      DesktopCase{"LowerCaseIsAnotherDesktop", "kde", false},
                      DesktopCase{"Unset", "", false}, DesktopCase{"EmptyEntries", "::KDE", true}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace nimbletrace
