// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <gtest/gtest.h>

#include <chrono>

#include "ReceiverServicePortalFixture.hpp"

namespace nimbletrace::testing {
namespace {

/// The permission's flow on KWin with KDE's own portal backend, which cannot be told what to
/// answer nor asked what it showed: it grants a program that is not sandboxed after a
/// notification, and the asking is counted on the bus instead.
using ReceiverServicePortalKWinTest = ReceiverServicePortalFixture;

TEST_F(ReceiverServicePortalKWinTest, AResumingControllerAsksOnceAndItsNextMovesArriveExactly) {
    const auto asked = asks();
    resumeController();
    expectMovesArrive();
    move(10, 20);
    EXPECT_TRUE(pointerLog->waitForPointerAt(seen(16), seen(26))) << describe(pointerLog->events());
    spinUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(asks(), asked + 1) << "one request, made by itself, for the whole session";

    // The next controller session finds the permission there and has nothing to ask.
    controller->deliverEndOfStream();
    resumeController();
    pointerLog->discard();
    move(-5, -5);
    EXPECT_TRUE(pointerLog->waitForPointerAt(seen(11), seen(21))) << describe(pointerLog->events());
    EXPECT_EQ(asks(), asked + 1) << "asked again while the permission held";
}

TEST_F(ReceiverServicePortalKWinTest, ASessionTheDesktopEndsIsAskedForAgainAtTheNextMove) {
    resumeController();
    expectMovesArrive();
    const auto asked = asks();

    // KDE's portal 5.27 is of interface version 1: nothing brings the session back unasked.
    ASSERT_TRUE(endSessionAsTheDesktop());
    ASSERT_TRUE(spinUntil([this] { return !service->hasAccessibilityPermission(); }));
    EXPECT_EQ(asks(), asked) << "asked again before any input";
    pointerLog->discard();
    const auto counted = service->inputEventCount();
    move(5, 5);
    EXPECT_EQ(service->inputEventCount(), counted + 1);
    EXPECT_FALSE(pointerMoved()) << "input posted after the desktop closed the session";
    EXPECT_EQ(asks(), asked + 1) << "the next move asks again";
    expectMovesArrive();
    EXPECT_EQ(asks(), asked + 1);
}

}  // namespace
}  // namespace nimbletrace::testing
