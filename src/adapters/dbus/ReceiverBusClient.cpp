// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/dbus/ReceiverBusClient.hpp"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusVariant>

#include "adapters/dbus/BusTrustedDevice.hpp"
#include "adapters/dbus/ReceiverBusInterface.hpp"

namespace nimbletrace {
namespace {

QString service() {
    return QString::fromLatin1(ReceiverBusInterface::serviceName);
}
QString path() {
    return QString::fromLatin1(ReceiverBusInterface::objectPath);
}
QString interface() {
    return QString::fromLatin1(ReceiverBusInterface::interfaceName);
}

}  // namespace

ReceiverBusClient::ReceiverBusClient(QDBusConnection connection)
    : connection_(std::move(connection)) {
    BusTrustedDevice::registerMetaTypes();
}

bool ReceiverBusClient::isReceiverRunning() const {
    const auto reply = connection_.interface()->isServiceRegistered(service());
    return reply.isValid() && reply.value();
}

QDBusMessage ReceiverBusClient::send(const QDBusMessage& call) const {
    return connection_.call(call);
}

QDBusMessage ReceiverBusClient::call(const QString& method, const QVariantList& arguments) const {
    auto message = QDBusMessage::createMethodCall(service(), path(), interface(), method);
    message.setArguments(arguments);
    return send(message);
}

std::optional<QVariantMap> ReceiverBusClient::properties(QString& problem) const {
    auto message = QDBusMessage::createMethodCall(
        service(), path(), QString::fromLatin1(ReceiverBusInterface::propertiesInterface),
        QStringLiteral("GetAll"));
    message.setArguments({interface()});
    const auto reply = send(message);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
        problem = reply.errorMessage();
        return std::nullopt;
    }
    return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
}

QDBusMessage ReceiverBusClient::setProperty(const QString& name, const QVariant& value) const {
    auto message = QDBusMessage::createMethodCall(
        service(), path(), QString::fromLatin1(ReceiverBusInterface::propertiesInterface),
        QStringLiteral("Set"));
    message.setArguments({interface(), name, QVariant::fromValue(QDBusVariant(value))});
    return send(message);
}

bool ReceiverBusClient::watchPropertiesChanged(QObject* receiver, const char* slot) const {
    auto connection = connection_;  // connecting changes the connection's own state
    return connection.connect(service(), path(),
                              QString::fromLatin1(ReceiverBusInterface::propertiesInterface),
                              QStringLiteral("PropertiesChanged"), receiver, slot);
}

bool ReceiverBusClient::watchSignal(const QString& name, QObject* receiver,
                                    const char* slot) const {
    auto connection = connection_;
    return connection.connect(service(), path(),
                              QString::fromLatin1(ReceiverBusInterface::interfaceName), name,
                              receiver, slot);
}

}  // namespace nimbletrace
