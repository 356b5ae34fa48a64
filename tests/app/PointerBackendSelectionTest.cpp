// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/PointerBackendSelection.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nimbletrace {
namespace {

/// What a Wayland desktop offers, as the selection would learn it by asking.
struct Offers {
    bool portal = false;
    bool virtualPointer = false;
};

// One row: what is asked for, the session it is asked in, what the probes would answer, and the
// backend and number of probes that must result.
struct SelectionCase {
    const char* name;
    PointerBackendChoice choice;
    DesktopSession session;
    Offers offers;
    PointerBackend expected;
    int questionsAsked;  // the probes cost time at start-up: only those the answer needs
};

class PointerBackendSelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(PointerBackendSelectionTest, PicksTheBackendForTheSession) {
    const auto& row = GetParam();
    int asked = 0;
    // Each probe counts itself before it answers, the portal first and the virtual pointer second
    // in this initializer. They capture asked and row by reference, so the selection has to call
    // them while this test body runs.
    const WaylandPointerOffers offers{[&] { return ++asked, row.offers.portal; },
                                      [&] { return ++asked, row.offers.virtualPointer; }};
    const auto decision = selectPointerBackend(row.choice, row.session, offers);
    EXPECT_EQ(decision.backend, row.expected);
    // The count is exact, so a probe that is made needlessly or repeated fails the row even when
    // the backend is right.
    EXPECT_EQ(asked, row.questionsAsked);
    EXPECT_FALSE(decision.reason.empty()) << "the pointer line says why, whatever the choice";
}

constexpr auto automatic = PointerBackendChoice::automatic;
// The values are, in order, the session type, the Wayland display, the X display and the desktop
// name. This session has both displays, as with an X server running inside Wayland, so the X
// display alone must not decide.
const DesktopSession gnomeOnWayland{"wayland", "wayland-0", ":0", "GNOME"};
const DesktopSession swayOnWayland{"wayland", "wayland-1", "", "sway"};
const DesktopSession plainX11{"x11", "", ":0", ""};
constexpr Offers portalDesktop{true, false};
constexpr Offers wlrootsDesktop{false, true};
// Also used in X11, tty and forced rows, where the offers must make no difference.
constexpr Offers both{true, true};
constexpr Offers neither{};

// On Wayland the automatic choice asks for the virtual pointer first. With both offered it
// therefore stops after 1 question at wlroots; with only the portal it needs 2 questions and takes
// the portal; with neither it also needs 2 and ends at none. X11, a session without a display and
// every forced choice need 0 questions. A forced backend is kept even where the session does not
// offer it, as with the portal on plainX11. WaylandDisplayAloneMeansWayland has an X display too,
// so the Wayland display must win when the session type is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointerBackendSelectionTest,
    ::testing::Values(
        SelectionCase{"WaylandWithRemoteDesktopTakesThePortal", automatic, gnomeOnWayland,
                      portalDesktop, PointerBackend::portal, 2},
        SelectionCase{"VirtualPointerWinsOverAFallbackPortal", automatic, swayOnWayland, both,
                      PointerBackend::wlroots, 1},
        SelectionCase{"WaylandWithoutRemoteDesktopTakesTheVirtualPointer", automatic, swayOnWayland,
                      wlrootsDesktop, PointerBackend::wlroots, 1},
        SelectionCase{"WaylandOfferingNeitherDrivesNothing", automatic, swayOnWayland, neither,
                      PointerBackend::none, 2},
        SelectionCase{"SessionTypeAloneMeansWayland",
                      automatic,
                      {"wayland", "", "", ""},
                      portalDesktop,
                      PointerBackend::portal,
                      2},
        SelectionCase{"WaylandDisplayAloneMeansWayland",
                      automatic,
                      {"", "wayland-1", ":0", ""},
                      portalDesktop,
                      PointerBackend::portal,
                      2},
        SelectionCase{"X11SessionTakesXTest", automatic, plainX11, both, PointerBackend::x11, 0},
        SelectionCase{"DisplayWithoutSessionTypeTakesXTest",
                      automatic,
                      {"", "", ":1", ""},
                      neither,
                      PointerBackend::x11,
                      0},
        SelectionCase{"NoDesktopDrivesNothing",
                      automatic,
                      {"tty", "", "", ""},
                      both,
                      PointerBackend::none,
                      0},
        SelectionCase{"ForcedX11OnWayland", PointerBackendChoice::x11, gnomeOnWayland, both,
                      PointerBackend::x11, 0},
        SelectionCase{"ForcedPortalOnX11", PointerBackendChoice::portal, plainX11, neither,
                      PointerBackend::portal, 0},
        SelectionCase{"ForcedWlrootsWhereThePortalIsOffered", PointerBackendChoice::wlroots,
                      gnomeOnWayland, portalDesktop, PointerBackend::wlroots, 0},
        SelectionCase{"NoneStaysNone", PointerBackendChoice::none, gnomeOnWayland, both,
                      PointerBackend::none, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PointerLineTest, NamesTheBackendAndWhy) {
    EXPECT_EQ(pointerLine({PointerBackend::wlroots, "the compositor offers it"}),
              "pointer wlroots (the compositor offers it)");
    // An empty reason leaves out the parentheses and the space before them.
    EXPECT_EQ(pointerLine({PointerBackend::portal, {}}), "pointer portal");
    // For none the reason follows without parentheses, unlike for a real backend.
    EXPECT_EQ(pointerLine({PointerBackend::none, "no display"}), "pointer none no display");
}

}  // namespace
}  // namespace nimbletrace
