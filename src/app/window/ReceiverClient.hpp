// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace nimbletrace {

/// The window's view of one receiver: the values of its bus properties (io.nimbletrace.Receiver1,
/// by property name) and its operations. The window program's is the receiver on the session
/// bus (BusReceiverClient); the views' tests put a service of their own behind it. Main thread
/// only.
class ReceiverClient : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    /// Every property as last told.
    virtual QVariantMap properties() const = 0;

    // The answers the views wait for.
    virtual bool openPairingWindow() = 0;
    virtual bool saveConnectionPIN(const QString& pin) = 0;

    // The rest report through the properties.
    virtual void start() = 0;
    virtual void closePairingWindow() = 0;
    virtual void forgetDevice(const QString& id) = 0;
    virtual void forgetAllDevices() = 0;
    virtual void requestPointerPermission() = 0;
    virtual void refreshPointerPermission() = 0;
    virtual void setInvertIncomingScrolling(bool invert) = 0;
    virtual void quit() = 0;

  Q_SIGNALS:
    /// The properties that changed, with their new values.
    void propertiesChanged(const QVariantMap& changed);
    /// The stored PIN changed (it may still be valid, so HasValidConnectionPIN need not change).
    void connectionPINChanged();
    /// The receiver is gone: it quit, or it ended.
    void receiverGone();
    /// The scrolling setting was not changed, for the reason in `message`.
    void invertIncomingScrollingRefused(const QString& message);
};

}  // namespace nimbletrace
