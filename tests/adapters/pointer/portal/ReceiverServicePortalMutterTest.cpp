// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <gtest/gtest.h>

#include <chrono>

#include "ReceiverServicePortalFixture.hpp"

namespace nimbletrace::testing {
namespace {

/// The permission's flow on mutter, whose test backend counts its dialogs, answers them as told
/// and ends sessions as the desktop does at a lock.
using ReceiverServicePortalMutterTest = ReceiverServicePortalFixture;

TEST_F(ReceiverServicePortalMutterTest, AResumingControllerAsksOnceAndALockAsksAgainAtTheNextMove) {
    const auto dialogs = PortalTestBackend::consentDialogs();
    resumeController();
    expectMovesArrive();
    EXPECT_EQ(PortalTestBackend::consentDialogs(), dialogs + 1) << "one dialog, asked by itself";

    // The desktop ends the session, as GNOME does at a lock: off at once, and this portal (of
    // interface version 1) cannot bring it back unasked.
    ASSERT_TRUE(PortalTestBackend::stopSessions());
    ASSERT_TRUE(spinUntil([this] { return !service->hasAccessibilityPermission(); }));
    pointerLog->discard();
    const auto counted = service->inputEventCount();
    move(5, 5);
    EXPECT_EQ(service->inputEventCount(), counted + 1);
    EXPECT_FALSE(pointerMoved()) << "input posted after the desktop closed the session";
    EXPECT_EQ(PortalTestBackend::consentDialogs(), dialogs + 2) << "the next move asks again";
    expectMovesArrive();
}

TEST_F(ReceiverServicePortalMutterTest, ADismissedDialogIsNotAskedAgainInTheSameControllerSession) {
    ASSERT_TRUE(PortalTestBackend::setConsent(false));
    const auto dialogs = PortalTestBackend::consentDialogs();
    resumeController();
    ASSERT_TRUE(spinUntil([&] { return PortalTestBackend::consentDialogs() == dialogs + 1; }));
    // The refusal reaches the receiver a little after the dialog; moves before it could not ask.
    spinUntil([] { return false; }, std::chrono::milliseconds(300));
    for (int i = 0; i < 5; ++i) {
        move(1, 1);
    }
    EXPECT_FALSE(pointerMoved());
    EXPECT_EQ(PortalTestBackend::consentDialogs(), dialogs + 1) << "asked again after a refusal";

    // "Allow cursor control" still asks, and the next controller session does too.
    ASSERT_TRUE(PortalTestBackend::setConsent(true));
    service->requestAccessibilityPermission();
    expectMovesArrive();
    EXPECT_EQ(PortalTestBackend::consentDialogs(), dialogs + 2);
}

TEST_F(ReceiverServicePortalMutterTest, CheckingAgainBeforeConsentChangesNothing) {
    const auto dialogs = PortalTestBackend::consentDialogs();
    service->refreshAccessibilityPermission();
    EXPECT_FALSE(service->hasAccessibilityPermission());
    EXPECT_EQ(PortalTestBackend::consentDialogs(), dialogs) << "a check must not ask the user";
}

}  // namespace
}  // namespace nimbletrace::testing
