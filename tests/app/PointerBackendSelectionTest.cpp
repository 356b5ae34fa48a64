// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/PointerBackendSelection.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nimbletrace {
namespace {

struct SelectionCase {
    const char* name;
    PointerBackendChoice choice;
    DesktopSession session;
    PointerBackend expected;
};

class PointerBackendSelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(PointerBackendSelectionTest, PicksTheBackendForTheSession) {
    EXPECT_EQ(selectPointerBackend(GetParam().choice, GetParam().session), GetParam().expected);
}

constexpr auto automatic = PointerBackendChoice::automatic;
const DesktopSession gnomeOnWayland{"wayland", "wayland-0", ":0"};
const DesktopSession plainX11{"x11", "", ":0"};

INSTANTIATE_TEST_SUITE_P(
    Cases, PointerBackendSelectionTest,
    ::testing::Values(
        SelectionCase{"WaylandSessionWithXwaylandTakesThePortal", automatic, gnomeOnWayland,
                      PointerBackend::portal},
        SelectionCase{
            "SessionTypeAloneMeansWayland", automatic, {"wayland", "", ""}, PointerBackend::portal},
        SelectionCase{"WaylandDisplayAloneMeansWayland",
                      automatic,
                      {"", "wayland-1", ":0"},
                      PointerBackend::portal},
        SelectionCase{"X11SessionTakesXTest", automatic, plainX11, PointerBackend::x11},
        SelectionCase{
            "DisplayWithoutSessionTypeTakesXTest", automatic, {"", "", ":1"}, PointerBackend::x11},
        SelectionCase{"NoDesktopDrivesNothing", automatic, {"tty", "", ""}, PointerBackend::none},
        SelectionCase{"ForcedX11OnWayland", PointerBackendChoice::x11, gnomeOnWayland,
                      PointerBackend::x11},
        SelectionCase{"ForcedPortalOnX11", PointerBackendChoice::portal, plainX11,
                      PointerBackend::portal},
        SelectionCase{"NoneStaysNone", PointerBackendChoice::none, gnomeOnWayland,
                      PointerBackend::none}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace nimbletrace
