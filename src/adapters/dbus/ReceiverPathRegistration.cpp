// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/dbus/ReceiverPathRegistration.hpp"

#include "adapters/dbus/ReceiverBusInterface.hpp"

namespace nimbletrace {
namespace {

// Holds method calls that arrive before the receiver is ready and replays them once it is. After
// publish() puts this object on the bus, handleMessage() queues calls until serve() names a
// handler, then forwards each new call to it. The handler is watched by a QPointer, which turns
// null when it is destroyed, so served_ is what tells "not yet served" from "already gone".
QString objectPath() {
    return QString::fromLatin1(ReceiverBusInterface::objectPath);
}

// Introspection and pings are Qt's to answer, served or not.
bool isAnsweredByQt(const QDBusMessage& message) {
    const auto& interface = message.interface();
    if (interface == QLatin1String("org.freedesktop.DBus.Introspectable") ||
        interface == QLatin1String("org.freedesktop.DBus.Peer")) {
        return true;
    }
    // D-Bus lets a caller leave the interface out, so the member name alone has to decide here.
    return interface.isEmpty() && (message.member() == QLatin1String("Introspect") ||
                                   message.member() == QLatin1String("Ping") ||
                                   message.member() == QLatin1String("GetMachineId"));
}

}  // namespace

ReceiverPathRegistration::~ReceiverPathRegistration() {
    if (connection_) {
        connection_->unregisterObject(objectPath());
    }
}

bool ReceiverPathRegistration::publish(QDBusConnection connection) {
    if (!connection.registerVirtualObject(objectPath(), this, QDBusConnection::SingleNode)) {
        return false;
    }
    connection_ = connection;
    return true;
}

void ReceiverPathRegistration::serve(QDBusVirtualObject& handler) {
    handler_ = &handler;
    served_ = true;
    // The queue is moved to a local first, so the loop never walks the member; handler_ is already
    // set, so a call arriving meanwhile goes straight to the handler.
    auto held = std::move(held_);
    held_.clear();
    for (const auto& message : held) {
        // Qt has finished with a held call, so a refusal must be answered here or the caller would
        // wait until its timeout.
        if (!handler.handleMessage(message, *connection_)) {
            connection_->send(message.createErrorReply(
                QDBusError::UnknownMethod,
                QStringLiteral("%1 has no method %2.").arg(message.interface(), message.member())));
        }
    }
}

QString ReceiverPathRegistration::introspect(const QString&) const {
    return ReceiverBusInterface::introspectionXml();
}

bool ReceiverPathRegistration::handleMessage(const QDBusMessage& message,
                                             const QDBusConnection& connection) {
    if (handler_) {
        return handler_->handleMessage(message, connection);
    }
    if (message.type() != QDBusMessage::MethodCallMessage || isAnsweredByQt(message)) {
        return false;
    }
    if (served_) {
        // The receiver is shutting down: its object is gone, the path not yet.
        connection.send(message.createErrorReply(
            QDBusError::ServiceUnknown, QStringLiteral("Nimbletrace Receiver is shutting down.")));
        return true;
    }
    // Marks the reply as coming later, so that Qt sends none when this returns; true tells Qt the
    // call was taken, where false would yield an error.
    message.setDelayedReply(true);
    held_.push_back(message);
    return true;
}

}  // namespace nimbletrace
