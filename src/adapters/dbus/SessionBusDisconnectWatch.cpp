// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/dbus/SessionBusDisconnectWatch.hpp"

namespace nimbletrace {
namespace {

// Subscribes to the Disconnected signal that libdbus raises inside the process, and passes the
// first one on to the callback given at construction. The destructor repeats the same match to
// remove the subscription, and only if it was installed.
const QString localPath = QStringLiteral("/org/freedesktop/DBus/Local");
const QString localInterface = QStringLiteral("org.freedesktop.DBus.Local");
const QString disconnectedSignal = QStringLiteral("Disconnected");

}  // namespace

SessionBusDisconnectWatch::SessionBusDisconnectWatch(QDBusConnection connection,
                                                     std::function<void()> lost)
    : connection_(std::move(connection)), lost_(std::move(lost)) {
    watching_ = connection_.connect(QString(), localPath, localInterface, disconnectedSignal, this,
                                    SLOT(disconnected()));
}

SessionBusDisconnectWatch::~SessionBusDisconnectWatch() {
    if (watching_) {
        connection_.disconnect(QString(), localPath, localInterface, disconnectedSignal, this,
                               SLOT(disconnected()));
    }
}

void SessionBusDisconnectWatch::disconnected() {
    // The callback is moved out before it runs: a second signal finds nothing to call, and the
    // callback may destroy this watch, since no member is touched afterwards.
    if (auto lost = std::exchange(lost_, nullptr)) {
        lost();
    }
}

}  // namespace nimbletrace
