// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusConnection>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <memory>

#include "receiver_proxy.h"

namespace nimbletrace {

/// The one client of the running receiver's bus interface, for the command-line verbs and the
/// window alike: its methods and signals through the proxy generated from the interface's XML
/// file, so a name that differs from it does not build, and its properties (GetAll, Set,
/// PropertiesChanged) by the names generated from the same file. Every call is asynchronous:
/// a verb waits for its answer, the window watches for it.
class ReceiverBusClient {
  public:
    explicit ReceiverBusClient(QDBusConnection connection);
    ~ReceiverBusClient();
    ReceiverBusClient(ReceiverBusClient&&) noexcept;

    /// Whether a receiver owns the bus name now (asks the bus daemon, never the receiver).
    bool isReceiverRunning() const;

    /// The receiver's methods and signals.
    ReceiverProxy& proxy() const { return *proxy_; }

    /// How long a call waits for the receiver's answer before it fails with NoReply.
    void setTimeout(int milliseconds);

    /// Every property.
    QDBusPendingReply<QVariantMap> readProperties() const;
    /// Sets the one writable property.
    QDBusPendingReply<> setInvertIncomingScrolling(bool invert) const;

    /// Connects `slot` (QString interface, QVariantMap changed, QStringList invalidated) to
    /// the object's PropertiesChanged signal.
    bool watchPropertiesChanged(QObject* receiver, const char* slot) const;

    /// Property values as readers take them: the device list out of its D-Bus structure,
    /// as a QList<BusTrustedDevice>.
    static QVariantMap plainValues(const QVariantMap& values);

    QDBusConnection connection() const { return connection_; }

  private:
    QDBusConnection connection_;
    std::unique_ptr<ReceiverProxy> proxy_;
};

}  // namespace nimbletrace
