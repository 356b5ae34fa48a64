// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/dbus/ReceiverBusProperties.hpp"

#include <cmath>

#include "ReceiverBusNames.hpp"
#include "adapters/dbus/BusTrustedDevice.hpp"
#include "core/service/ReceiverStatusTable.hpp"
#include "core/trust/ConnectionPINPolicy.hpp"

namespace nimbletrace {
namespace {

// Translates the receiver service's state into the named values that go out on the bus, and
// translates a published status back into a ReceiverStatus for a client. A read takes one snapshot
// of the service and fills a fresh map from it, and nothing is kept between calls. Status names
// pass through ReceiverStatusTable in both directions, so what one side writes the other can
// parse. Values that do not apply at the moment go out as empty text or 0 and keep their key.
// Standard strings are taken as UTF-8.
QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// A device without a last-seen time is reported with 0, because D-Bus has no null value. A client
// must read 0 as "not seen yet" and not as a date in 1970.
QList<BusTrustedDevice> busTrustedDevices(const std::vector<TrustedDeviceRecord>& records) {
    QList<BusTrustedDevice> devices;
    devices.reserve(static_cast<qsizetype>(records.size()));
    for (const auto& record : records) {
        devices.push_back(
            {text(record.id.lowercaseText()), text(record.name),
             ReceiverBusProperties::unixMilliseconds(record.createdAt),
             record.lastSeenAt ? ReceiverBusProperties::unixMilliseconds(*record.lastSeenAt) : 0});
    }
    return devices;
}

}  // namespace

// Built from pointer and length, so the table's name needs no terminating null.
QString ReceiverBusProperties::statusText(ReceiverStatus::Kind kind) {
    const auto name = ReceiverStatusTable::name(kind);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// The reverse of what read publishes for the status. A missing property reads as empty text, and a
// status name the table does not know gives stopped, so a client never fails on an incomplete map.
ReceiverStatus ReceiverBusProperties::statusFrom(const QVariantMap& properties) {
    const auto value = [&properties](QLatin1String name) {
        return properties.value(name).toString().toStdString();
    };
    switch (ReceiverStatusTable::kindNamed(value(ReceiverBusNames::Property::Status))
                .value_or(ReceiverStatus::Kind::stopped)) {
        case ReceiverStatus::Kind::connected:
            // An id that does not parse becomes a default Uuid, and the status stays connected
            // with the published name.
            return ReceiverStatus::connected(
                Uuid::parse(value(ReceiverBusNames::Property::ConnectedDeviceID)).value_or(Uuid()),
                value(ReceiverBusNames::Property::ConnectedDeviceName));
        case ReceiverStatus::Kind::failed:
            return ReceiverStatus::failed(value(ReceiverBusNames::Property::StatusMessage));
        case ReceiverStatus::Kind::waiting:
            return ReceiverStatus::waiting();
        case ReceiverStatus::Kind::stopped:
            break;
    }
    return ReceiverStatus::stopped();
}

qint64 ReceiverBusProperties::unixMilliseconds(WallInstant instant) {
    return static_cast<qint64>(std::llround(instant.unixSeconds() * 1000.0));
}

QVariantMap ReceiverBusProperties::read(const ReceiverService& service,
                                        std::uint16_t listeningPort) {
    using namespace ReceiverBusNames;
    const auto& status = service.status();
    const bool connected = status.kind == ReceiverStatus::Kind::connected;
    const bool pairingOpen = service.isPairingWindowOpen();
    const auto& pin = service.connectionPIN();
    QVariantMap values;
    values.insert(Property::Status, statusText(status.kind));
    // The message goes out only with a failed status, the one case in which statusFrom reads it
    // back.
    values.insert(Property::StatusMessage,
                  status.kind == ReceiverStatus::Kind::failed ? text(status.message) : QString());
    values.insert(Property::ConnectedDeviceID,
                  connected ? text(status.deviceID.lowercaseText()) : QString());
    values.insert(Property::ConnectedDeviceName, connected ? text(status.name) : QString());
    // Without a listener the port is 0, even if the argument still holds an earlier one. The
    // explicit type matters: the conditional yields an int, which would go out with another D-Bus
    // type than the unsigned 16-bit one.
    values.insert(Property::ListeningPort,
                  QVariant::fromValue<quint16>(service.hasListener() ? listeningPort : 0));
    values.insert(Property::PairingWindowOpen, pairingOpen);
    // The end stays published until the service closes the window, a moment after it: a
    // countdown shows 0 meanwhile instead of flickering closed and open.
    const auto& endsAt = service.pairingWindow().endsAt;
    values.insert(Property::PairingWindowEndsAt,
                  QVariant::fromValue<qint64>(endsAt ? unixMilliseconds(*endsAt) : 0));
    // Only this yes or no leaves the process. A stored PIN that the policy does not accept counts
    // as none.
    values.insert(Property::HasValidConnectionPIN,
                  pin.has_value() && ConnectionPINPolicy::isAcceptable(*pin));
    values.insert(Property::InputCount, QVariant::fromValue<qint64>(service.inputEventCount()));
    values.insert(Property::HasPointerPermission, service.hasAccessibilityPermission());
    values.insert(Property::PointerState, text(service.pointerStateText()));
    values.insert(Property::AdvertisingState, text(service.advertisingStateText()));
    const auto& advertising = service.advertisingState();
    // The detail is published as a name only while advertising; in any other state the name is
    // empty.
    values.insert(Property::AdvertisedName,
                  text(advertising.kind == AdvertisingState::Kind::advertising ? advertising.detail
                                                                               : std::string()));
    values.insert(Property::SecretsReadable, service.secretsReadable());
    values.insert(Property::SecretStore, text(service.secretStoreName()));
    values.insert(Property::InvertIncomingScrolling, service.invertIncomingScrolling());
    // A list of a custom type has to be wrapped by fromValue, and Qt can send it only once the
    // type is registered with its D-Bus type system.
    values.insert(Property::TrustedDevices,
                  QVariant::fromValue(busTrustedDevices(service.trustedDeviceRecords())));
    return values;
}

}  // namespace nimbletrace
