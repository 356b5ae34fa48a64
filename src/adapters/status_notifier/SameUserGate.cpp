// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/status_notifier/SameUserGate.hpp"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace nimbletrace {

// Runs an action at once for a direct call, but for a D-Bus call only after the bus has confirmed
// that the caller has this process's user ID. The check is asynchronous: admit returns first, and
// the reply and the action follow from the event loop.
void SameUserGate::admit(QObject& owner, const QDBusContext& call, std::function<void()> action,
                         const QVariantList& replyArguments) {
    if (!call.calledFromDBus()) {
        action();
        return;
    }
    // Without this, Qt would answer as soon as the called slot returns. The callback now owes the
    // reply, and sends either an error or replyArguments.
    call.setDelayedReply(true);
    // The call's context ends with the slot, so the callback keeps its own copies of message and
    // connection.
    const QDBusMessage message = call.message();
    QDBusConnection connection = call.connection();
    auto query = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
    query << message.service();
    // As a child of owner, the watcher is destroyed with it, so an action that uses owner cannot
    // run afterwards.
    auto* pending = new QDBusPendingCallWatcher(connection.asyncCall(query), &owner);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, pending,
                     [message, connection, action = std::move(action),
                      replyArguments](QDBusPendingCallWatcher* finished) mutable {
                         finished->deleteLater();
                         const QDBusPendingReply<uint> uid = *finished;
                         // A failed query, such as for a caller that has already left the bus, is
                         // refused like a foreign user.
                         if (!uid.isValid() || uid.value() != ::getuid()) {
                             connection.send(message.createErrorReply(
                                 QDBusError::AccessDenied,
                                 QStringLiteral("Only the user running Nimbletrace Receiver "
                                                "can control it.")));
                             return;
                         }
                         // The caller hears back before the action runs, so a Quit still
                         // answers.
                         connection.send(message.createReply(replyArguments));
                         action();
                     });
}

}  // namespace nimbletrace
