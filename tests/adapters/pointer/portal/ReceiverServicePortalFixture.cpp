// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "ReceiverServicePortalFixture.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <algorithm>

#include "core/trust/ConnectionPINStore.hpp"
#include "support/ControllerLines.hpp"

namespace nimbletrace::testing {

namespace {

// Drives a real ReceiverService through pairing, restart and resuming, so that tests begin with a
// trusted phone but no pointer permission. SetUp starts the bus monitor before the service, which
// lets it count the request that pairing causes. pairPhone keeps the token from the reply, and
// resumeController presents it later with the same phone identifier. Input then goes from the fake
// connection through the service to the desktop, and is read back through pointerLog.
const std::string pin = "48201937";
const std::string phone = "6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d";

}  // namespace

void ReceiverServicePortalFixture::SetUp() {
    PortalDesktopFixture::SetUp();
    // A fatal assertion returns only from the function it stands in, so SetUp has to check for one
    // after each helper that may have failed.
    if (HasFatalFailure()) {
        return;
    }
    askMonitor = PortalAskMonitor::start();
    ASSERT_NE(askMonitor, nullptr) << "dbus-monitor did not come up on the test desktop's bus";
    ASSERT_TRUE(ConnectionPINStore::standard(secrets).save(pin));
    startService();
    pairPhone();
    if (HasFatalFailure()) {
        return;
    }
    // Started again: the device stays trusted, the portal session and its consent are gone.
    service.reset();
    renewPortalSession();
    startService();
    ASSERT_FALSE(service->hasAccessibilityPermission());
}

void ReceiverServicePortalFixture::TearDown() {
    // The service was created with references to the sink and the permission, so it goes before
    // the base class tears down the desktop.
    controller.reset();
    service.reset();
    PortalDesktopFixture::TearDown();
}

void ReceiverServicePortalFixture::startService() {
    service = ReceiverService::create({scheduler, secrets, transport, advertiser, *sink,
                                       *permission, preferences, "Test Desktop", nullptr},
                                      ReceiverServiceConfiguration::standard());
    service->start();
    // The transport is a fake, so its ready state is reported by hand once the service has
    // started.
    transport.current()->report(TransportListener::State::ready);
}

void ReceiverServicePortalFixture::pairPhone() {
    ASSERT_TRUE(service->openPairingWindow());
    const auto asked = asks();
    auto pairing = connectController();
    pairing->deliver(pairLine(pin, phone, "Test Phone"));
    const auto sent = pairing->sentText();
    ASSERT_TRUE(sent.starts_with("paired:"));
    // Cuts off the seven characters of "paired:" and the one that ends the line: a reply of
    // "paired:abc" plus a newline has 11 characters, and substr(7, 3) gives "abc".
    token = sent.substr(7, sent.size() - 8);
    ASSERT_TRUE(spinUntil([this] { return service->hasAccessibilityPermission(); }))
        << "pairing without the permission did not ask";
    EXPECT_EQ(asks(), asked + 1);
    pairing->deliverEndOfStream();
}

bool ReceiverServicePortalFixture::endSessionAsTheDesktop() {
    const auto backendSession = askMonitor->newestSession();
    // With no session seen on the bus there is nothing to close, and the caller's assertion fails
    // on the false.
    if (backendSession.handle.empty()) {
        return false;
    }
    const auto close = QDBusMessage::createMethodCall(
        QString::fromStdString(backendSession.backend),
        QString::fromStdString(backendSession.handle),
        QStringLiteral("org.freedesktop.impl.portal.Session"), QStringLiteral("Close"));
    // The call blocks until answered; an error reply also gives false.
    return QDBusConnection::sessionBus().call(close).type() == QDBusMessage::ReplyMessage;
}

std::shared_ptr<FakeTransportConnection> ReceiverServicePortalFixture::connectController() {
    auto connection = std::make_shared<FakeTransportConnection>();
    transport.current()->handOver(connection);
    connection->becomeReady();
    return connection;
}

// Needs the token that pairPhone stored. The status is checked without spinning the event loop, so
// resuming has to complete within deliver.
void ReceiverServicePortalFixture::resumeController() {
    controller = connectController();
    controller->deliver(resumeLine(token, phone));
    ASSERT_EQ(service->status().kind, ReceiverStatus::Kind::connected);
}

void ReceiverServicePortalFixture::move(double dx, double dy) {
    controller->deliver(inputLine("move", dx, dy, 0));
}

// Waits out the quiet time first, so false means that no motion came within it. An enter alone
// does not count as a move.
bool ReceiverServicePortalFixture::pointerMoved() {
    pointerLog->settle();
    const auto events = pointerLog->events();
    return std::any_of(events.begin(), events.end(), [](const WaylandPointerEvent& event) {
        return event.kind == WaylandPointerEvent::Kind::motion;
    });
}

void ReceiverServicePortalFixture::expectMovesArrive() {
    ASSERT_TRUE(spinUntil([this] { return service->hasAccessibilityPermission(); }));
    park();
    move(5, 5);
    // The expected 6 is the parked position of 1 plus the move of 5; a later move in the same test
    // counts on from there.
    EXPECT_TRUE(pointerLog->waitForPointerAt(seen(6), seen(6)));
}

}  // namespace nimbletrace::testing
