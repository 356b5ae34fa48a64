// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/portal/PortalPointerPermission.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "PortalTestBackend.hpp"
#include "WaylandPointerLog.hpp"
#include "adapters/pointer/portal/RemoteDesktopPortalSession.hpp"
#include "support/InMemorySecretItemAccess.hpp"

namespace nimbletrace::testing {
namespace {

/// The permission against the real xdg-desktop-portal on headless mutter, with the test backend
/// answering the consent dialog.
class PortalPointerPermissionMutterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(PortalTestBackend::setConsent(true)) << "no test desktop: run the tests "
                                                            "through run-in-wayland-desktop.sh";
        session_ = std::make_unique<RemoteDesktopPortalSession>(&restoreTokens_);
        permission_ = std::make_unique<PortalPointerPermission>(*session_);
        permission_->setChangeHandler([this] { ++changes_; });
    }

    void TearDown() override {
        permission_.reset();
        session_.reset();
    }

    bool grantedWithin() {
        return spinUntil([this] { return permission_->isGranted(); });
    }

    /// Waits until the dialog the request asked for was answered.
    bool dialogAnswered(std::uint32_t dialogsBefore) {
        return spinUntil(
            [dialogsBefore] { return PortalTestBackend::consentDialogs() > dialogsBefore; });
    }

    InMemorySecretItemAccess restoreTokens_;
    std::unique_ptr<RemoteDesktopPortalSession> session_;
    std::unique_ptr<PortalPointerPermission> permission_;
    int changes_ = 0;
};

TEST_F(PortalPointerPermissionMutterTest, OffBeforeConsentAndOnOnceTheDesktopConsents) {
    EXPECT_FALSE(permission_->isGranted());
    const auto dialogs = PortalTestBackend::consentDialogs();

    permission_->request();

    ASSERT_TRUE(grantedWithin()) << "consent given, but the session never offered the pointer";
    EXPECT_EQ(PortalTestBackend::consentDialogs(), dialogs + 1);
    EXPECT_EQ(changes_, 1) << "the grant must reach the service without a refresh";
    // This portal (version 1) cannot remember the consent: nothing is kept for the next run.
    EXPECT_TRUE(restoreTokens_
                    .readData(RemoteDesktopPortalSession::restoreTokenService,
                              RemoteDesktopPortalSession::restoreTokenAccount)
                    .isAbsent());
}

TEST_F(PortalPointerPermissionMutterTest, ADeclinedDialogLeavesThePermissionOff) {
    ASSERT_TRUE(PortalTestBackend::setConsent(false));
    const auto dialogs = PortalTestBackend::consentDialogs();

    permission_->request();
    ASSERT_TRUE(dialogAnswered(dialogs));
    spinUntil([] { return false; }, std::chrono::milliseconds(200));

    EXPECT_FALSE(permission_->isGranted());
    EXPECT_EQ(changes_, 0);

    // Asking again shows the dialog again; this time the user agrees.
    ASSERT_TRUE(PortalTestBackend::setConsent(true));
    permission_->request();
    EXPECT_TRUE(grantedWithin());
    EXPECT_EQ(PortalTestBackend::consentDialogs(), dialogs + 2);
}

TEST_F(PortalPointerPermissionMutterTest, RequestsWhileStartedOrStartingShowNoSecondDialog) {
    const auto dialogs = PortalTestBackend::consentDialogs();
    permission_->request();
    permission_->request();
    ASSERT_TRUE(grantedWithin());
    permission_->request();
    spinUntil([] { return false; }, std::chrono::milliseconds(200));

    EXPECT_EQ(PortalTestBackend::consentDialogs(), dialogs + 1);
    EXPECT_TRUE(permission_->isGranted());
}

TEST_F(PortalPointerPermissionMutterTest, ASessionTheDesktopClosesTurnsThePermissionOffAtOnce) {
    permission_->request();
    ASSERT_TRUE(grantedWithin());
    const auto changesBefore = changes_;

    ASSERT_TRUE(PortalTestBackend::stopSessions());

    EXPECT_TRUE(spinUntil([this] { return !permission_->isGranted(); }));
    EXPECT_EQ(changes_, changesBefore + 1);

    // Once per run, without remembered consent: asking again shows the dialog again.
    const auto dialogs = PortalTestBackend::consentDialogs();
    permission_->request();
    EXPECT_TRUE(grantedWithin());
    EXPECT_EQ(PortalTestBackend::consentDialogs(), dialogs + 1);
}

}  // namespace
}  // namespace nimbletrace::testing
