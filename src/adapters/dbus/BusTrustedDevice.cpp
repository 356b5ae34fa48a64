// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/dbus/BusTrustedDevice.hpp"

#include <QDBusMetaType>

namespace nimbletrace {

void BusTrustedDevice::registerMetaTypes() {
    qDBusRegisterMetaType<BusTrustedDevice>();
    // The list needs its own registration, since TrustedDevices travels as a(ssxx).
    qDBusRegisterMetaType<QList<BusTrustedDevice>>();
}

QDBusArgument& operator<<(QDBusArgument& argument, const BusTrustedDevice& device) {
    argument.beginStructure();
    argument << device.id << device.name << device.createdAt << device.lastSeenAt;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, BusTrustedDevice& device) {
    argument.beginStructure();
    argument >> device.id >> device.name >> device.createdAt >> device.lastSeenAt;
    argument.endStructure();
    return argument;
}

}  // namespace nimbletrace
