// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/dbus/SessionBus.hpp"

#include <sys/stat.h>

#include <QDBusError>
#include <QFile>
#include <atomic>

namespace nimbletrace {
namespace {

std::optional<QString> sessionBusAddress() {
    const auto address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty()) {
        return address;
    }
    const auto runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) {
        return std::nullopt;
    }
    const auto socketPath = runtime + QStringLiteral("/bus");
    struct stat info {};
    if (::stat(QFile::encodeName(socketPath).constData(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
        return std::nullopt;
    }
    return QStringLiteral("unix:path=") + socketPath;
}

QString uniqueConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("nimbletrace-session-bus-%1").arg(++counter);
}

}  // namespace

std::optional<QDBusConnection> SessionBus::connect(QString& problem) {
    const auto address = sessionBusAddress();
    if (!address) {
        problem = QStringLiteral("no session bus (DBUS_SESSION_BUS_ADDRESS is not set)");
        return std::nullopt;
    }
    auto connection = QDBusConnection::connectToBus(*address, uniqueConnectionName());
    if (!connection.isConnected()) {
        problem = QStringLiteral("the session bus cannot be reached (%1)")
                      .arg(connection.lastError().message());
        QDBusConnection::disconnectFromBus(connection.name());
        return std::nullopt;
    }
    return connection;
}

}  // namespace nimbletrace
