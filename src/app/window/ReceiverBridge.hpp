// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include "core/service/ReceiverService.hpp"
#include "core/service/ReceiverServiceObserver.hpp"
#include "ports/Scheduler.hpp"

namespace nimbletrace {

/// Publishes the ReceiverService's observable state to the window and calls its operations.
/// A change signal goes out only when the service reports that a value really changed, and
/// then only for the properties that depend on it. Main thread only, like the service.
class ReceiverBridge : public QObject, private ReceiverServiceObserver {
    Q_OBJECT
    Q_PROPERTY(QString statusKind READ statusKind NOTIFY statusChanged)
    Q_PROPERTY(QString statusDeviceID READ statusDeviceID NOTIFY statusChanged)
    Q_PROPERTY(QString statusDeviceName READ statusDeviceName NOTIFY statusChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusChanged)
    Q_PROPERTY(bool hasConnectionPIN READ hasConnectionPIN NOTIFY connectionPINChanged)
    Q_PROPERTY(QString connectionPIN READ connectionPIN NOTIFY connectionPINChanged)
    Q_PROPERTY(QVariantList trustedDevices READ trustedDevices NOTIFY trustedDevicesChanged)
    Q_PROPERTY(bool hasAccessibilityPermission READ hasAccessibilityPermission NOTIFY
                   hasAccessibilityPermissionChanged)
    Q_PROPERTY(double inputEventCount READ inputEventCount NOTIFY inputEventCountChanged)
    Q_PROPERTY(bool hasReceivedInput READ hasReceivedInput NOTIFY hasReceivedInputChanged)
    Q_PROPERTY(bool invertIncomingScrolling READ invertIncomingScrolling WRITE
                   setInvertIncomingScrolling NOTIFY invertIncomingScrollingChanged)
    Q_PROPERTY(bool isPairingWindowOpen READ isPairingWindowOpen NOTIFY pairingWindowChanged)
    Q_PROPERTY(bool hasPairingWindowEnd READ hasPairingWindowEnd NOTIFY pairingWindowChanged)
    Q_PROPERTY(double pairingWindowEndsAt READ pairingWindowEndsAt NOTIFY pairingWindowChanged)
    Q_PROPERTY(bool keepsSecretsInKeyring READ keepsSecretsInKeyring CONSTANT)

  public:
    /// `keepsSecretsInKeyring`: the secrets live in the Secret Service (true) or in private
    /// files (false); the window words its notes after it.
    ReceiverBridge(ReceiverService& service, Scheduler& scheduler, bool keepsSecretsInKeyring,
                   QObject* parent = nullptr);
    ~ReceiverBridge() override;

    QString statusKind() const;
    QString statusDeviceID() const;
    QString statusDeviceName() const;
    QString statusMessage() const;
    bool hasConnectionPIN() const { return service_.connectionPIN().has_value(); }
    QString connectionPIN() const;
    QVariantList trustedDevices() const { return trustedDevices_; }
    bool hasAccessibilityPermission() const { return service_.hasAccessibilityPermission(); }
    double inputEventCount() const { return static_cast<double>(service_.inputEventCount()); }
    bool hasReceivedInput() const { return service_.inputEventCount() >= 1; }
    bool invertIncomingScrolling() const { return service_.invertIncomingScrolling(); }
    void setInvertIncomingScrolling(bool invert) { service_.setInvertIncomingScrolling(invert); }
    bool isPairingWindowOpen() const { return isPairingWindowOpen_; }
    bool hasPairingWindowEnd() const { return service_.pairingWindow().endsAt.has_value(); }
    /// Unix seconds; 0 when there is no end time.
    double pairingWindowEndsAt() const;
    bool keepsSecretsInKeyring() const { return keepsSecretsInKeyring_; }

    /// The wall clock the service decides by, in Unix seconds.
    Q_INVOKABLE double now() const { return scheduler_.now().unixSeconds(); }

    Q_INVOKABLE void start() { service_.start(); }
    Q_INVOKABLE bool openPairingWindow() { return service_.openPairingWindow(); }
    Q_INVOKABLE void closePairingWindow() { service_.closePairingWindow(true); }
    Q_INVOKABLE bool saveConnectionPIN(const QString& pin);
    Q_INVOKABLE bool isAcceptablePIN(const QString& pin) const;
    Q_INVOKABLE void forgetDevice(const QString& id);
    Q_INVOKABLE void forgetAllDevices() { service_.forgetAllDevices(); }
    Q_INVOKABLE void requestAccessibilityPermission() { service_.requestAccessibilityPermission(); }
    Q_INVOKABLE void refreshAccessibilityPermission() { service_.refreshAccessibilityPermission(); }

  Q_SIGNALS:
    void statusChanged();
    void connectionPINChanged();
    void trustedDevicesChanged();
    void hasAccessibilityPermissionChanged();
    void inputEventCountChanged();
    void hasReceivedInputChanged();
    void invertIncomingScrollingChanged();
    void pairingWindowChanged();

  private:
    void receiverServiceDidChange(Property property) override;
    void reloadTrustedDevices();

    ReceiverService& service_;
    Scheduler& scheduler_;
    bool keepsSecretsInKeyring_;
    QVariantList trustedDevices_;
    bool isPairingWindowOpen_ = false;
    bool hasReceivedInput_ = false;
};

}  // namespace nimbletrace
