// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/dbus/ReceiverInstance.hpp"

#include <QDBusConnectionInterface>
#include <QDBusReply>

#include "adapters/dbus/ReceiverBusInterface.hpp"
#include "adapters/dbus/SessionBus.hpp"

namespace nimbletrace {

ReceiverInstance::ReceiverInstance(Claim outcome, std::optional<QDBusConnection> connection,
                                   QString problem)
    : outcome_(outcome), connection_(std::move(connection)), problem_(std::move(problem)) {}

ReceiverInstance ReceiverInstance::claim(ReceiverBusEndpoint& endpoint) {
    QString problem;
    auto connection = SessionBus::connect(problem);
    if (!connection) {
        return {Claim::noBus, std::nullopt, problem};
    }
    if (!endpoint.publish(*connection)) {
        return {Claim::noBus, std::nullopt,
                QStringLiteral("its object cannot be registered at %1")
                    .arg(QString::fromLatin1(ReceiverBusInterface::objectPath))};
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        connection->interface()->registerService(
            QString::fromLatin1(ReceiverBusInterface::serviceName),
            QDBusConnectionInterface::DontQueueService,
            QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        return {Claim::noBus, std::nullopt,
                QStringLiteral("the name %1 cannot be claimed (%2)")
                    .arg(QString::fromLatin1(ReceiverBusInterface::serviceName),
                         reply.error().message())};
    }
    const bool owned = reply.value() == QDBusConnectionInterface::ServiceRegistered;
    return {owned ? Claim::claimed : Claim::alreadyRunning, connection, {}};
}

}  // namespace nimbletrace
