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
    void openPairingWindow(AnswerHandler answered) override;
    void saveConnectionPIN(const QString& pin, AnswerHandler answered) override;
    void start() override { service_.start(); }
    void closePairingWindow() override { service_.closePairingWindow(true); }
    void forgetDevice(const QString& id) override;
    void forgetAllDevices() override { service_.forgetAllDevices(); }
    void requestPointerPermission() override { service_.requestAccessibilityPermission(); }
    void refreshPointerPermission() override { service_.refreshAccessibilityPermission(); }
    void setInvertIncomingScrolling(bool invert) override;
    void quit() override { ++quitRequests; }
    bool isAnswering() const override { return answering_; }

    /// From now on the receiver leaves the answers the views wait for unanswered, as a
    /// stopped one does, until it answers again.
    void setAnswering(bool answering);

    int quitRequests = 0;

  private:
    void receiverServiceDidChange(Property property) override;

    ReceiverService& service_;
    bool keepsSecretsInKeyring_;
    bool answering_ = true;
    QVariantMap published_;
};

}  // namespace nimbletrace::testing
