// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

namespace nimbletrace {

/// One entry of the TrustedDevices property, D-Bus type (ssxx): what a device list shows, and
/// never the device's token. Times are Unix milliseconds; lastSeenAt is 0 for never.
struct BusTrustedDevice {
    QString id;
    QString name;
    qint64 createdAt = 0;
    qint64 lastSeenAt = 0;

    bool operator==(const BusTrustedDevice&) const = default;

    /// Makes the type and its list known to Qt D-Bus; call before the first use (idempotent).
    static void registerMetaTypes();
};

QDBusArgument& operator<<(QDBusArgument& argument, const BusTrustedDevice& device);
const QDBusArgument& operator>>(const QDBusArgument& argument, BusTrustedDevice& device);

}  // namespace nimbletrace

Q_DECLARE_METATYPE(nimbletrace::BusTrustedDevice)
