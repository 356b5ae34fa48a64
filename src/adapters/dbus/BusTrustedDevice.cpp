/*
 * Writes and reads one trusted-device entry as a single D-Bus structure. Both operators must keep
 * the same field order, because the wire type (ssxx) carries no field names.
 */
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
