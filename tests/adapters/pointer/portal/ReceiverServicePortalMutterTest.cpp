// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "PortalDesktopFixture.hpp"
#include "core/service/ReceiverService.hpp"
#include "core/trust/ConnectionPINStore.hpp"
#include "support/FakePorts.hpp"
#include "support/FakeTransport.hpp"
#include "support/FakeTransportConnection.hpp"
#include "support/ManualScheduler.hpp"

namespace nimbletrace::testing {

// From the service fixture of the core tests.
std::string pairLine(const std::string& code, const std::string& deviceID, const std::string& name);
std::string resumeLine(const std::string& token, const std::string& deviceID);
std::string inputLine(const std::string& kind, double dx, double dy, int button);

namespace {

const std::string pin = "48201937";
const std::string phone = "6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d";

/// The service with the portal pointer backend on the test desktop, and a trusted controller on
/// a fake transport: the permission's flow, end to end below the window. The device is paired
/// and its session then stopped, so each test starts as a receiver with a trusted device and no
/// permission does.
class ReceiverServicePortalMutterTest : public PortalDesktopFixture {
  protected:
    void SetUp() override {
        PortalDesktopFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(ConnectionPINStore::standard(secrets).save(pin));
        service = ReceiverService::create({scheduler, secrets, transport, advertiser, *sink,
                                           *permission, preferences, "Test Desktop", nullptr},
                                          ReceiverServiceConfiguration::standard());
        service->start();
        transport.current()->report(TransportListener::State::ready);
        ASSERT_TRUE(service->openPairingWindow());
        const auto dialogs = PortalTestBackend::consentDialogs();
        auto pairing = connectController();
        pairing->deliver(pairLine(pin, phone, "Test Phone"));
        const auto sent = pairing->sentText();
        ASSERT_TRUE(sent.starts_with("paired:"));
        token = sent.substr(7, sent.size() - 8);
        ASSERT_TRUE(spinUntil([this] { return service->hasAccessibilityPermission(); }))
            << "pairing without the permission did not ask";
        EXPECT_EQ(PortalTestBackend::consentDialogs(), dialogs + 1);
        pairing->deliverEndOfStream();
        ASSERT_TRUE(PortalTestBackend::stopSessions());
        ASSERT_TRUE(spinUntil([this] { return !service->hasAccessibilityPermission(); }));
    }

    void TearDown() override {
        service.reset();
        PortalDesktopFixture::TearDown();
    }

    std::shared_ptr<FakeTransportConnection> connectController() {
        auto connection = std::make_shared<FakeTransportConnection>();
        transport.current()->handOver(connection);
        connection->becomeReady();
        return connection;
    }

    /// A controller session of the trusted phone, as the phone resuming.
    void resumeController() {
        controller = connectController();
        controller->deliver(resumeLine(token, phone));
        ASSERT_EQ(service->status().kind, ReceiverStatus::Kind::connected);
    }

    void move(double dx, double dy) { controller->deliver(inputLine("move", dx, dy, 0)); }

    bool pointerMoved() {
        pointerLog->settle();
        const auto events = pointerLog->events();
        return std::any_of(events.begin(), events.end(), [](const WaylandPointerEvent& event) {
            return event.kind == WaylandPointerEvent::Kind::motion;
        });
    }

    /// Waits for the permission and shows that the session's next move lands exactly.
    void expectMovesArrive() {
        ASSERT_TRUE(spinUntil([this] { return service->hasAccessibilityPermission(); }));
        park();
        move(5, 5);
        EXPECT_TRUE(pointerLog->waitForPointerAt(fixed(6), fixed(6)));
    }

    ManualScheduler scheduler;
    FakeTransport transport;
    FakeServiceAdvertiser advertiser;
    FakePreferences preferences;
    std::shared_ptr<ReceiverService> service;
    std::string token;
    std::shared_ptr<FakeTransportConnection> controller;
};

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
