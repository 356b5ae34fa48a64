// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace nimbletrace {

/// Tells when a Secret Service collection may have been unlocked, so a receiver that found
/// its keyring locked reads it again without a restart. Only watches: it never unlocks, asks
/// or prompts. Main thread (Qt's event loop delivers the signals).
class SecretServiceUnlockWatcher : public QObject {
    Q_OBJECT

  public:
    /// `unlocked` is called for every collection that reports Locked false, whenever the
    /// service says a collection changed (gnome-keyring says both on an unlock), and when a
    /// Secret Service appears on the bus (a keyring started again may be unlocked already).
    SecretServiceUnlockWatcher(QDBusConnection connection, std::function<void()> unlocked);

    bool isWatching() const { return watching_; }

  private Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);
    void collectionChanged();

  private:
    QDBusConnection connection_;
    QDBusServiceWatcher serviceWatcher_;
    std::function<void()> unlocked_;
    bool watching_ = false;
};

}  // namespace nimbletrace
