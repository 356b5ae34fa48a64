// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/dbus/ReceiverInstance.hpp"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QTimer>
#include <algorithm>
#include <iostream>

#include "adapters/dbus/ReceiverBusInterface.hpp"
#include "adapters/dbus/SessionBus.hpp"
#include "adapters/dbus/SessionBusDisconnectWatch.hpp"

namespace nimbletrace {
namespace {

// Makes this process the one receiver of its user and keeps it so when the session bus restarts. A
// claim goes through the instance lock, the bus connection, the object path and the name, in that
// order, and the result records how far it got. After keepClaimed, a lost connection starts a
// single-shot timer that tries the same steps on a new connection, waiting longer after each
// failure. The timer and the disconnect watch call back into the object, so it must stay at the
// same address from then on.
QString serviceName() {
    return QString::fromLatin1(ReceiverBusInterface::serviceName);
}

// Without queueing, a taken name is answered at once instead of being handed over later, and
// without replacement no other process can take the name from this one while it is connected.
QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claimName(QDBusConnection& connection) {
    return connection.interface()->registerService(serviceName(),
                                                   QDBusConnectionInterface::DontQueueService,
                                                   QDBusConnectionInterface::DontAllowReplacement);
}

}  // namespace

ReceiverInstance::ReceiverInstance(Claim outcome, std::optional<QDBusConnection> connection,
                                   QString problem, ReceiverBusEndpoint* endpoint,
                                   ReceiverInstanceLock lock)
    : outcome_(outcome),
      connection_(std::move(connection)),
      problem_(std::move(problem)),
      endpoint_(endpoint),
      lock_(std::move(lock)) {}

ReceiverInstance::~ReceiverInstance() = default;

ReceiverInstance ReceiverInstance::claim(ReceiverBusEndpoint& endpoint) {
    auto lock = ReceiverInstanceLock::take();
    // Only a lock held by another process ends the start here, before the bus is contacted. If the
    // lock is unavailable, the claim goes on and the name alone decides.
    if (lock.outcome() == ReceiverInstanceLock::Outcome::heldByOther) {
        return {Claim::alreadyRunning, std::nullopt, {}, &endpoint, std::move(lock)};
    }
    QString problem;
    auto connection = SessionBus::connect(problem);
    if (!connection) {
        // The lock moves into the result here too, so a receiver without a bus still keeps a
        // second one from starting.
        return {Claim::noBus, std::nullopt, problem, &endpoint, std::move(lock)};
    }
    if (!endpoint.publish(*connection)) {
        return {Claim::noBus, std::nullopt,
                QStringLiteral("its object cannot be registered at %1")
                    .arg(QString::fromLatin1(ReceiverBusInterface::objectPath)),
                &endpoint, std::move(lock)};
    }
    const auto reply = claimName(*connection);
    if (!reply.isValid()) {
        return {Claim::noBus, std::nullopt,
                QStringLiteral("the name %1 cannot be claimed (%2)")
                    .arg(serviceName(), reply.error().message()),
                &endpoint, std::move(lock)};
    }
    // An invalid reply meant that the bus gave no usable answer; a valid one other than
    // ServiceRegistered means that the name has another owner.
    const bool owned = reply.value() == QDBusConnectionInterface::ServiceRegistered;
    return {
        owned ? Claim::claimed : Claim::alreadyRunning, connection, {}, &endpoint, std::move(lock)};
}

// Does nothing unless the name was claimed, so the timer and the watch exist only for an owner.
// The timer must be created before the watch, whose callback uses it.
void ReceiverInstance::keepClaimed(std::function<void(QDBusConnection)> reclaimed) {
    if (outcome_ != Claim::claimed) {
        return;
    }
    reclaimed_ = std::move(reclaimed);
    reconnectTimer_ = std::make_unique<QTimer>();
    reconnectTimer_->setSingleShot(true);
    QObject::connect(reconnectTimer_.get(), &QTimer::timeout, [this] { tryToReclaim(); });
    watchConnection();
}

void ReceiverInstance::watchConnection() {
    disconnectWatch_ = std::make_unique<SessionBusDisconnectWatch>(*connection_, [this] {
        // Not destroyed from inside its own slot: the loss is handled on the next turn.
        QTimer::singleShot(0, reconnectTimer_.get(), [this] { busLost(); });
    });
    if (!disconnectWatch_->isWatching()) {
        std::cerr << "Nimbletrace Receiver cannot watch its session bus connection: if the bus "
                     "restarts, restart the receiver."
                  << std::endl;
    }
}

// Each loss starts again from the first delay, however long the waits of an earlier loss had
// grown.
void ReceiverInstance::busLost() {
    disconnectWatch_.reset();
    std::cerr << "The session bus went away: the command-line verbs cannot reach the receiver "
                 "until it returns. The receiver keeps serving and reconnects by itself."
              << std::endl;
    nextReconnectDelay_ = firstReconnectDelayMilliseconds;
    reconnectTimer_->start(nextReconnectDelay_);
}

// A failure doubles the wait up to the maximum: a first delay of d gives d, 2d, 4d and so on, then
// the maximum each time. Attempts go on until one succeeds.
void ReceiverInstance::tryToReclaim() {
    if (reclaim()) {
        std::cerr << "The session bus is back: the receiver owns its name again." << std::endl;
        return;
    }
    nextReconnectDelay_ = std::min(2 * nextReconnectDelay_, maximumReconnectDelayMilliseconds);
    reconnectTimer_->start(nextReconnectDelay_);
}

// One attempt, with all or nothing as its result: connection_ is replaced only after the name is
// owned. Every failure returns false, a name taken by another process included, and closes the
// connection opened for the attempt.
bool ReceiverInstance::reclaim() {
    QString problem;
    auto connection = SessionBus::connect(problem);
    if (!connection) {
        return false;
    }
    // The name is claimed only once the path answers on the new connection, as at start.
    if (!endpoint_->publish(*connection)) {
        QDBusConnection::disconnectFromBus(connection->name());
        return false;
    }
    const auto reply = claimName(*connection);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        QDBusConnection::disconnectFromBus(connection->name());
        return false;
    }
    // Read before connection_ is overwritten, since the old connection can be closed only by its
    // name.
    const auto lost = connection_->name();
    connection_ = *connection;
    QDBusConnection::disconnectFromBus(lost);
    watchConnection();
    // Called last, when connection_ is the new connection and is already watched, so the callback
    // can signal on it right away. An empty callback is skipped.
    if (reclaimed_) {
        reclaimed_(*connection_);
    }
    return true;
}

}  // namespace nimbletrace
