// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/dbus/ReceiverBusClient.hpp"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusVariant>

#include "ReceiverBusNames.hpp"
#include "adapters/dbus/BusTrustedDevice.hpp"
#include "adapters/dbus/ReceiverBusInterface.hpp"

namespace nimbletrace {
namespace {

// Talks to the receiver's bus object as a client. Methods are reached through proxy_, while
// property reads and writes are built by hand as messages to the standard Properties interface,
// with the proxy's interface name and timeout so that both ways behave alike. The answers come
// back as pending replies, and plainValues() turns the raw device list among the values into typed
// entries.
QString service() {
    return QString::fromLatin1(ReceiverBusInterface::serviceName);
}

QString path() {
    return QString::fromLatin1(ReceiverBusInterface::objectPath);
}

QString propertiesInterface() {
    return QString::fromLatin1(ReceiverBusInterface::propertiesInterface);
}

}  // namespace

ReceiverBusClient::ReceiverBusClient(QDBusConnection connection)
    : connection_(connection),
      proxy_(std::make_unique<ReceiverProxy>(service(), path(), connection)) {
    BusTrustedDevice::registerMetaTypes();
}

ReceiverBusClient::~ReceiverBusClient() = default;
ReceiverBusClient::ReceiverBusClient(ReceiverBusClient&&) noexcept = default;

bool ReceiverBusClient::isReceiverRunning() const {
    const auto reply = connection_.interface()->isServiceRegistered(service());
    // A failed query counts as not running.
    return reply.isValid() && reply.value();
}

void ReceiverBusClient::setTimeout(int milliseconds) {
    proxy_->setTimeout(milliseconds);
}

QDBusPendingReply<QVariantMap> ReceiverBusClient::readProperties() const {
    auto call = QDBusMessage::createMethodCall(service(), path(), propertiesInterface(),
                                               QStringLiteral("GetAll"));
    call.setArguments({proxy_->interface()});
    // The timeout is passed by hand: a call on the bare connection does not take it from the
    // proxy.
    return connection_.asyncCall(call, proxy_->timeout());
}

QDBusPendingReply<> ReceiverBusClient::setInvertIncomingScrolling(bool invert) const {
    auto call = QDBusMessage::createMethodCall(service(), path(), propertiesInterface(),
                                               QStringLiteral("Set"));
    // Set takes a variant as its third argument. Without the QDBusVariant wrapper the bool would
    // go out as a plain b, and the signature would not be ssv.
    call.setArguments({proxy_->interface(),
                       QString(ReceiverBusNames::Property::InvertIncomingScrolling),
                       QVariant::fromValue(QDBusVariant(invert))});
    return connection_.asyncCall(call, proxy_->timeout());
}

bool ReceiverBusClient::watchPropertiesChanged(QObject* receiver, const char* slot) const {
    auto connection = connection_;  // connecting changes the connection's own state
    return connection.connect(service(), path(), propertiesInterface(),
                              QStringLiteral("PropertiesChanged"), receiver, slot);
}

QVariantMap ReceiverBusClient::plainValues(const QVariantMap& values) {
    QVariantMap plain = values;
    const auto devices = plain.find(ReceiverBusNames::Property::TrustedDevices);
    // Qt leaves a received array of structures undecoded, as a QDBusArgument. A missing entry or
    // one already converted is left as it is, so a second pass changes nothing.
    if (devices != plain.end() && devices->metaType() == QMetaType::fromType<QDBusArgument>()) {
        *devices = QVariant::fromValue(qdbus_cast<QList<BusTrustedDevice>>(*devices));
    }
    return plain;
}

}  // namespace nimbletrace
