// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include "app/window/ReceiverClient.hpp"
#include "core/service/ReceiverService.hpp"
#include "core/service/ReceiverServiceObserver.hpp"

namespace nimbletrace::testing {

/// A receiver service of the test's own behind the window's client interface, with the very
/// property values the bus object publishes, and every change told at once, so the views'
/// tests run without a bus and step by step.
class LocalReceiverClient : public ReceiverClient, private ReceiverServiceObserver {
    Q_OBJECT

  public:
    LocalReceiverClient(ReceiverService& service, bool keepsSecretsInKeyring);
    ~LocalReceiverClient() override;

    QVariantMap properties() const override;
    bool openPairingWindow() override { return service_.openPairingWindow(); }
    bool saveConnectionPIN(const QString& pin) override;
    void start() override { service_.start(); }
    void closePairingWindow() override { service_.closePairingWindow(true); }
    void forgetDevice(const QString& id) override;
    void forgetAllDevices() override { service_.forgetAllDevices(); }
    void requestPointerPermission() override { service_.requestAccessibilityPermission(); }
    void refreshPointerPermission() override { service_.refreshAccessibilityPermission(); }
    void setInvertIncomingScrolling(bool invert) override;
    void quit() override { ++quitRequests; }

    int quitRequests = 0;

  private:
    void receiverServiceDidChange(Property property) override;

    ReceiverService& service_;
    bool keepsSecretsInKeyring_;
    QVariantMap published_;
};

}  // namespace nimbletrace::testing
