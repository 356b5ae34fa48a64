// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/dbus/CallerUserCache.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "adapters/logging/LoggingCategories.hpp"

namespace nimbletrace {
namespace {

// Finds the user ID behind a bus name with one asynchronous question to the bus daemon, however
// many callers wait for it. lookUp() answers from uids_ or queues the callback in waiting_; ask()
// sends the question, and settle() stores a found ID and runs the queue. nameOwnerChanged()
// removes the entries of names that have left.
const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");

}  // namespace

CallerUserCache::CallerUserCache(QDBusConnection connection) : connection_(std::move(connection)) {
    // String-based connect looks the slot up by this text at run time, so the slot's name and
    // parameter types must match it.
    connection_.connect(busService, busPath, busService, QStringLiteral("NameOwnerChanged"), this,
                        SLOT(nameOwnerChanged(QString, QString, QString)));
}

void CallerUserCache::lookUp(const QString& sender, Answer answer) {
    if (const auto known = uids_.constFind(sender); known != uids_.constEnd()) {
        answer(*known);
        return;
    }
    if (!sender.startsWith(QLatin1Char(':'))) {
        answer(std::nullopt);  // a peer-to-peer caller, or no sender at all: no one to trust
        return;
    }
    auto& queue = waiting_[sender];
    queue.push_back(std::move(answer));
    // Three lookups before the daemon answers make the queue 1, 2 and 3 long, and only the first
    // asks.
    if (queue.size() == 1) {
        ask(sender);
    }
}

void CallerUserCache::ask(const QString& sender) {
    auto call = QDBusMessage::createMethodCall(busService, busPath, busService,
                                               QStringLiteral("GetConnectionUnixUser"));
    call.setArguments({sender});
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, this,
        [this, sender](QDBusPendingCallWatcher* finished) {
            const QDBusPendingReply<uint> reply = *finished;
            // Deleted later because this code runs inside the watcher's own signal.
            finished->deleteLater();
            if (!reply.isValid()) {
                qCDebug(busLog) << "no user for" << sender << reply.error().message();
            }
            settle(sender, reply.isValid() ? std::optional<uint>(reply.value()) : std::nullopt);
        });
}

void CallerUserCache::settle(const QString& sender, std::optional<uint> uid) {
    // A name that left the bus before the daemon answered gets an error, and no entry.
    if (uid) {
        uids_.insert(sender, *uid);
    }
    // Taken out before the callbacks run, so one that calls lookUp() again cannot change the list
    // being walked. After a failure the next lookup finds an empty queue and asks again.
    const auto answers = waiting_.take(sender);
    for (const auto& answer : answers) {
        answer(uid);
    }
}

void CallerUserCache::nameOwnerChanged(const QString& name, const QString&,
                                       const QString& newOwner) {
    if (newOwner.isEmpty() && name.startsWith(QLatin1Char(':'))) {
        uids_.remove(name);
    }
}

}  // namespace nimbletrace
