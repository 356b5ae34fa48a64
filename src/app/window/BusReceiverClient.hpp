// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QStringList>

#include "app/window/ReceiverClient.hpp"
#include "receiver_proxy.h"

namespace nimbletrace {

/// The background receiver on the session bus, through the proxy generated from the
/// interface's XML file. Its properties come with one GetAll and then PropertiesChanged; the
/// two answers the views wait for (opening the pairing window, saving a PIN) are awaited for
/// at most callTimeoutMilliseconds, every other call goes out without waiting.
class BusReceiverClient : public ReceiverClient {
    Q_OBJECT

  public:
    static constexpr int callTimeoutMilliseconds = 10000;

    explicit BusReceiverClient(QDBusConnection connection, QObject* parent = nullptr);

    /// Reads every property; false, with the bus's reason in `problem`, when the receiver does
    /// not answer.
    bool load(QString& problem);

    QVariantMap properties() const override { return properties_; }
    bool openPairingWindow() override;
    bool saveConnectionPIN(const QString& pin) override;
    void start() override;
    void closePairingWindow() override;
    void forgetDevice(const QString& id) override;
    void forgetAllDevices() override;
    void requestPointerPermission() override;
    void refreshPointerPermission() override;
    void setInvertIncomingScrolling(bool invert) override;
    void quit() override;

  private Q_SLOTS:
    void propertiesDidChange(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);

  private:
    bool answer(QDBusPendingReply<bool> reply);
    void send(const QDBusPendingCall& call);

    QDBusConnection connection_;
    ReceiverProxy proxy_;
    QDBusServiceWatcher receiverWatcher_;
    QVariantMap properties_;
};

}  // namespace nimbletrace
