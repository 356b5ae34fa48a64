// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <functional>

namespace nimbletrace {

/// Keeps the item registered with the desktop's org.kde.StatusNotifierWatcher: now if one
/// runs, when one appears later, and again when it restarts (a panel that crashed and came
/// back has forgotten every item). Without a watcher nothing happens and nothing is said.
/// Main thread only.
class StatusNotifierRegistration : public QObject {
  public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";

    /// `refused` hears why a running watcher would not take the item.
    StatusNotifierRegistration(QDBusConnection connection,
                               std::function<void(const QString&)> refused);

    /// Registers the item served by this connection at the standard item path.
    void start();

  private:
    void registerItem();

    QDBusConnection connection_;
    std::function<void(const QString&)> refused_;
    QDBusServiceWatcher watcher_;
};

}  // namespace nimbletrace
