// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/status_notifier/StatusNotifierRegistration.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace nimbletrace {
namespace {

/// The errors that only say no watcher is there (none runs, or it went away meanwhile).
bool meansNoWatcher(const QDBusError& error) {
    return error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::NoReply ||
           error.type() == QDBusError::Disconnected;
}

}  // namespace

StatusNotifierRegistration::StatusNotifierRegistration(QDBusConnection connection,
                                                       std::function<void(const QString&)> refused)
    : connection_(std::move(connection)),
      refused_(std::move(refused)),
      watcher_(QString::fromLatin1(watcherService), connection_,
               QDBusServiceWatcher::WatchForOwnerChange) {
    connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (!newOwner.isEmpty()) {
                    registerItem();
                }
            });
}

void StatusNotifierRegistration::start() {
    registerItem();
}

// The item is named by this connection's unique name; every watcher then looks for it at the
// standard path. No watcher is activated for it: only one the desktop runs has a tray.
void StatusNotifierRegistration::registerItem() {
    auto call = QDBusMessage::createMethodCall(
        QString::fromLatin1(watcherService), QStringLiteral("/StatusNotifierWatcher"),
        QString::fromLatin1(watcherService), QStringLiteral("RegisterStatusNotifierItem"));
    call << connection_.baseService();
    call.setAutoStartService(false);
    auto* pending = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<> reply = *finished;
                if (reply.isError() && !meansNoWatcher(reply.error()) && refused_) {
                    refused_(reply.error().message());
                }
            });
}

}  // namespace nimbletrace
