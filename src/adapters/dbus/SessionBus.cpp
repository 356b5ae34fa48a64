// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/dbus/SessionBus.hpp"

#include "adapters/session_bus/SessionBusAddress.hpp"

#include <QDBusError>
#include <atomic>

namespace nimbletrace {
namespace {

// Opens a private connection to the bus address that was found, or reports why it could not. Each
// attempt gets a fresh name (the first ends in 1, the next in 2), because Qt hands back an
// existing connection when a name is reused, which after a lost bus would be the dead one.
QString uniqueConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("nimbletrace-session-bus-%1").arg(++counter);
}

}  // namespace

std::optional<QDBusConnection> SessionBus::connect(QString& problem) {
    std::string missing;
    const auto address = SessionBusAddress::find(missing);
    if (!address) {
        problem = QString::fromStdString(missing);
        return std::nullopt;
    }
    auto connection =
        QDBusConnection::connectToBus(QString::fromStdString(*address), uniqueConnectionName());
    if (!connection.isConnected()) {
        problem = QString::fromStdString(*address) + QStringLiteral(": ") +
                  connection.lastError().message();
        // Qt keeps a named connection in its own table even when it failed; the error text is read
        // before this drops it.
        QDBusConnection::disconnectFromBus(connection.name());
        return std::nullopt;
    }
    return connection;
}

}  // namespace nimbletrace
