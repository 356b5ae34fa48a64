// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <memory>
#include <string>

#include "PortalAskMonitor.hpp"
#include "PortalDesktopFixture.hpp"
#include "core/service/ReceiverService.hpp"
#include "support/FakePorts.hpp"
#include "support/FakeTransport.hpp"
#include "support/FakeTransportConnection.hpp"
#include "support/ManualScheduler.hpp"

namespace nimbletrace::testing {

/// The service with the portal pointer backend on the test desktop, and a trusted controller on
/// a fake transport: the permission's flow, end to end below the window. The phone is paired
/// (which asks, as the portal has not been asked yet) and the receiver then started again with
/// the same secrets, so each test starts as a receiver with a trusted device and no permission
/// does. Every request of the portal's consent is counted on the bus.
class ReceiverServicePortalFixture : public PortalDesktopFixture {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<FakeTransportConnection> connectController();
    /// A controller session of the trusted phone, as the phone resuming.
    void resumeController();
    void move(double dx, double dy);
    /// Whether the pointer moved since the log was last emptied.
    bool pointerMoved();
    /// Waits for the permission and shows that the session's next move lands exactly.
    void expectMovesArrive();
    /// How often the portal was asked for consent so far.
    std::uint32_t asks() { return askMonitor->asks(); }
    /// Ends the newest portal session from the desktop's side, as its "stop sharing" does: the
    /// backend's session is closed, which the frontend passes on as Session.Closed.
    bool endSessionAsTheDesktop();

    ManualScheduler scheduler;
    FakeTransport transport;
    FakeServiceAdvertiser advertiser;
    FakePreferences preferences;
    std::unique_ptr<PortalAskMonitor> askMonitor;
    std::shared_ptr<ReceiverService> service;
    std::string token;
    std::shared_ptr<FakeTransportConnection> controller;

  private:
    void startService();
    void pairPhone();
};

}  // namespace nimbletrace::testing
