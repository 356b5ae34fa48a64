// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/dbus/SecretServiceUnlockWatcher.hpp"

#include <utility>

namespace nimbletrace {
namespace {

// Turns three bus events into one callback: the secrets service appearing, a collection property
// change that shows Locked as false, and the service's CollectionChanged signal. The callback gets
// no detail and can run more than once for one unlock, so it must tolerate repeats and check the
// state itself.
const QString serviceName = QStringLiteral("org.freedesktop.secrets");
const QString collectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");

}  // namespace

SecretServiceUnlockWatcher::SecretServiceUnlockWatcher(QDBusConnection connection,
                                                       std::function<void()> unlocked)
    : connection_(std::move(connection)),
      serviceWatcher_(serviceName, connection_, QDBusServiceWatcher::WatchForRegistration),
      unlocked_(std::move(unlocked)) {
    QObject::connect(&serviceWatcher_, &QDBusServiceWatcher::serviceRegistered, this,
                     &SecretServiceUnlockWatcher::collectionChanged);
    // Any object path: the default collection is an alias of whichever collection is behind it.
    const bool properties = connection_.connect(
        serviceName, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"), this,
        SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    const bool collections =
        connection_.connect(serviceName, QStringLiteral("/org/freedesktop/secrets"),
                            QStringLiteral("org.freedesktop.Secret.Service"),
                            QStringLiteral("CollectionChanged"), this, SLOT(collectionChanged()));
    // One working subscription is enough to count as watching; the service watcher's own state is
    // not included.
    watching_ = properties || collections;
}

void SecretServiceUnlockWatcher::propertiesChanged(const QString& interface,
                                                   const QVariantMap& changed, const QStringList&) {
    // A change that does not mention Locked finds no entry and is ignored, as is Locked true:
    // {Label: "x"} and {Locked: true} do nothing, {Locked: false} calls back.
    const auto locked = changed.constFind(QStringLiteral("Locked"));
    if (interface == collectionInterface && locked != changed.constEnd() && !locked->toBool() &&
        unlocked_) {
        unlocked_();
    }
}

// Takes no arguments, so both the service name from serviceRegistered and the path carried by
// CollectionChanged are dropped.
void SecretServiceUnlockWatcher::collectionChanged() {
    if (unlocked_) {
        unlocked_();
    }
}

}  // namespace nimbletrace
