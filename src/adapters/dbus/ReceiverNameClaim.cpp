// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/dbus/ReceiverNameClaim.hpp"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QTimer>
#include <algorithm>

#include "adapters/dbus/ReceiverBusInterface.hpp"
#include "adapters/dbus/SessionBus.hpp"
#include "adapters/dbus/SessionBusDisconnectWatch.hpp"
#include "adapters/logging/LoggingCategories.hpp"

namespace nimbletrace {
namespace {

// Claims the receiver's bus name under the instance lock, and claims it again whenever the session
// bus comes back. The first claim publishes the object path before it asks for the name. Once
// keepClaimed is called, the disconnect watch reports a loss, a single-shot timer spaces the
// attempts, and each attempt ends as owned, taken by another or bus away. Only the last of these
// leads to a further attempt. The callbacks hold a pointer to the object, so it must not move
// after keepClaimed.
QString serviceName() {
    return QString::fromLatin1(ReceiverBusInterface::serviceName);
}

// A taken name is refused at once, since the request is not queued, and an owned name cannot be
// replaced by a later request from another process.
QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claimName(QDBusConnection& connection) {
    return connection.interface()->registerService(serviceName(),
                                                   QDBusConnectionInterface::DontQueueService,
                                                   QDBusConnectionInterface::DontAllowReplacement);
}

}  // namespace

ReceiverNameClaim::ReceiverNameClaim(Outcome outcome, std::optional<QDBusConnection> connection,
                                     QString problem, ReceiverPathRegistration* path,
                                     ReceiverInstanceLock lock)
    : outcome_(outcome),
      connection_(std::move(connection)),
      problem_(std::move(problem)),
      path_(path),
      lock_(std::move(lock)) {}

ReceiverNameClaim::~ReceiverNameClaim() = default;

// Each early return hands over the lock with its outcome, so the lock lives as long as the result,
// also when there is no bus. The registration is kept by pointer for later attempts and must
// outlive the result.
ReceiverNameClaim ReceiverNameClaim::claim(ReceiverPathRegistration& path) {
    auto lock = ReceiverInstanceLock::take();
    // Decided before the bus is contacted, so this result carries no connection. An unavailable
    // lock does not stop the claim; then the name alone decides.
    if (lock.outcome() == ReceiverInstanceLock::Outcome::heldByOther) {
        return {Outcome::alreadyRunning, std::nullopt, {}, &path, std::move(lock)};
    }
    QString problem;
    auto connection = SessionBus::connect(problem);
    if (!connection) {
        return {Outcome::noBus, std::nullopt, problem, &path, std::move(lock)};
    }
    if (!path.publish(*connection)) {
        return {Outcome::noBus, std::nullopt,
                QStringLiteral("its object cannot be registered at %1")
                    .arg(QString::fromLatin1(ReceiverBusInterface::objectPath)),
                &path, std::move(lock)};
    }
    const auto reply = claimName(*connection);
    // No usable answer from the bus counts as having no bus. Only a valid answer can show that
    // another process owns the name.
    if (!reply.isValid()) {
        return {Outcome::noBus, std::nullopt,
                QStringLiteral("the name %1 cannot be claimed (%2)")
                    .arg(serviceName(), reply.error().message()),
                &path, std::move(lock)};
    }
    const bool owned = reply.value() == QDBusConnectionInterface::ServiceRegistered;
    return {
        owned ? Outcome::claimed : Outcome::alreadyRunning, connection, {}, &path, std::move(lock)};
}

// Has an effect only after a successful claim. The timer is created before the watch starts,
// because the watch's callback uses it as the context of its delayed call, which is dropped if the
// timer is gone.
void ReceiverNameClaim::keepClaimed(std::function<void(QDBusConnection)> reclaimed) {
    if (outcome_ != Outcome::claimed) {
        return;
    }
    reclaimed_ = std::move(reclaimed);
    reconnectTimer_ = std::make_unique<QTimer>();
    reconnectTimer_->setSingleShot(true);
    QObject::connect(reconnectTimer_.get(), &QTimer::timeout, [this] { tryToReclaim(); });
    watchConnection();
}

// Runs at the start and after each successful reclaim, because a watch is bound to one connection.
void ReceiverNameClaim::watchConnection() {
    disconnectWatch_ = std::make_unique<SessionBusDisconnectWatch>(*connection_, [this] {
        // Not destroyed from inside its own slot: the loss is handled on the next turn.
        QTimer::singleShot(0, reconnectTimer_.get(), [this] { busLost(); });
    });
    if (!disconnectWatch_->isWatching()) {
        qCWarning(busLog).noquote() << "Nimbletrace Receiver cannot watch its session bus "
                                       "connection: if the bus restarts, restart the receiver.";
    }
}

// The watch on the dead connection is dropped first; reclaim creates the next one. The delay
// starts over, so a second loss does not inherit the long waits of the first.
void ReceiverNameClaim::busLost() {
    disconnectWatch_.reset();
    qCWarning(busLog).noquote() << "The session bus went away: the command-line verbs cannot "
                                   "reach the receiver until it returns. The receiver keeps "
                                   "serving and reconnects by itself.";
    nextReconnectDelay_ = firstReconnectDelayMilliseconds;
    reconnectTimer_->start(nextReconnectDelay_);
}

// Runs on each timeout. The timer is single-shot, so attempts continue only if this starts it
// again, which it does for busAway alone.
void ReceiverNameClaim::tryToReclaim() {
    switch (reclaim()) {
        case Reclaim::owned:
            qCWarning(busLog).noquote()
                << "The session bus is back: the receiver owns its name again.";
            return;
        // Returns without starting the timer, so the receiver does not compete for the name again.
        // Assigning an empty lock closes the descriptor and with it releases the flock.
        case Reclaim::takenByOther:
            // Holding the lock without the name would refuse every new start and leave the
            // verbs and the menu with nobody to reach.
            lock_ = ReceiverInstanceLock();
            qCWarning(busLog).noquote()
                << "The session bus is back, but another program owns"
                << ReceiverBusInterface::serviceName
                << "now: this receiver keeps serving its controllers without control, and gives "
                   "up its instance lock so that a new start can take over.";
            return;
        case Reclaim::busAway:
            break;
    }
    // Doubles the wait up to the maximum. If the first delay were 1000 and the maximum 5000, the
    // waits would be 1000, 2000, 4000, 5000, 5000.
    nextReconnectDelay_ = std::min(2 * nextReconnectDelay_, maximumReconnectDelayMilliseconds);
    reconnectTimer_->start(nextReconnectDelay_);
}

// One attempt on a new connection. Until the name is owned, connection_ stays as it was, and a
// connection opened in vain is closed by its name.
ReceiverNameClaim::Reclaim ReceiverNameClaim::reclaim() {
    QString problem;
    auto connection = SessionBus::connect(problem);
    if (!connection) {
        return Reclaim::busAway;
    }
    // The name is claimed only once the path answers on the new connection, as at start.
    if (!path_->publish(*connection)) {
        QDBusConnection::disconnectFromBus(connection->name());
        return Reclaim::busAway;
    }
    const auto reply = claimName(*connection);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        QDBusConnection::disconnectFromBus(connection->name());
        // A valid reply without ownership means that another process has the name, which ends the
        // attempts. An invalid reply says nothing about the owner, so it counts as the bus being
        // away and is tried again.
        return reply.isValid() ? Reclaim::takenByOther : Reclaim::busAway;
    }
    // The old name has to be saved before the assignment below replaces the only connection that
    // knows it.
    const auto lost = connection_->name();
    connection_ = *connection;
    QDBusConnection::disconnectFromBus(lost);
    watchConnection();
    // Comes after the switch to the new connection and the new watch, so the callback receives a
    // connection that owns the name and is watched.
    if (reclaimed_) {
        reclaimed_(*connection_);
    }
    return Reclaim::owned;
}

}  // namespace nimbletrace
