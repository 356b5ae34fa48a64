// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <gtest/gtest.h>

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
std::string inputLine(const std::string& kind, double dx, double dy, int button);

namespace {

const std::string pin = "48201937";
const std::string phone = "6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d";

/// The service with the portal pointer backend on the test desktop, and a paired controller on
/// a fake transport: the permission panel's flow, end to end below the window.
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
        controller = std::make_shared<FakeTransportConnection>();
        transport.current()->handOver(controller);
        controller->becomeReady();
        controller->deliver(pairLine(pin, phone, "Test Phone"));
        ASSERT_TRUE(controller->sentText().starts_with("paired:"));
    }

    void TearDown() override {
        service.reset();
        PortalDesktopFixture::TearDown();
    }

    void move(double dx, double dy) { controller->deliver(inputLine("move", dx, dy, 0)); }

    bool pointerMoved() {
        pointerLog->settle();
        const auto events = pointerLog->events();
        return std::any_of(events.begin(), events.end(), [](const WaylandPointerEvent& event) {
            return event.kind == WaylandPointerEvent::Kind::motion;
        });
    }

    ManualScheduler scheduler;
    FakeTransport transport;
    FakeServiceAdvertiser advertiser;
    FakePreferences preferences;
    std::shared_ptr<ReceiverService> service;
    std::shared_ptr<FakeTransportConnection> controller;
};

TEST_F(ReceiverServicePortalMutterTest, InputIsPostedOnlyWhileTheDesktopConsents) {
    // Before consent: counted, not posted.
    EXPECT_FALSE(service->hasAccessibilityPermission());
    move(5, 5);
    EXPECT_EQ(service->inputEventCount(), 1);
    EXPECT_FALSE(pointerMoved()) << "input posted before the desktop consented";

    // "Allow cursor control": the consent reaches the service without a refresh.
    service->requestAccessibilityPermission();
    ASSERT_TRUE(spinUntil([this] { return service->hasAccessibilityPermission(); }));
    park();
    move(5, 5);
    EXPECT_TRUE(pointerLog->waitForPointerAt(fixed(6), fixed(6)));

    // The desktop ends the session: off at once, input counted and not posted.
    ASSERT_TRUE(PortalTestBackend::stopSessions());
    ASSERT_TRUE(spinUntil([this] { return !service->hasAccessibilityPermission(); }));
    pointerLog->discard();
    const auto counted = service->inputEventCount();
    move(5, 5);
    EXPECT_EQ(service->inputEventCount(), counted + 1);
    EXPECT_FALSE(pointerMoved()) << "input posted after the desktop closed the session";
}

TEST_F(ReceiverServicePortalMutterTest, CheckingAgainBeforeConsentChangesNothing) {
    const auto dialogs = PortalTestBackend::consentDialogs();
    service->refreshAccessibilityPermission();
    EXPECT_FALSE(service->hasAccessibilityPermission());
    EXPECT_EQ(PortalTestBackend::consentDialogs(), dialogs) << "a check must not ask the user";
}

}  // namespace
}  // namespace nimbletrace::testing
