// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/BusReceiverClient.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>

#include "adapters/dbus/BusTrustedDevice.hpp"
#include "adapters/dbus/ReceiverBusInterface.hpp"

namespace nimbletrace {
namespace {

// Carries the window's requests to the receiver as D-Bus calls and keeps a local copy of its
// properties. The load method subscribes to changes and then fills the copy with one GetAll; after
// that, propertiesDidChange merges each announced change into it and tells the views. Requests
// with a yes-or-no result block in answer, while the others go through send, which ignores the
// outcome. The scrolling setting is the exception: it does not block, but a refusal comes back as
// a signal.
QString serviceName() {
    return QString::fromLatin1(ReceiverBusInterface::serviceName);
}

QString objectPath() {
    return QString::fromLatin1(ReceiverBusInterface::objectPath);
}

QString propertiesInterface() {
    return QString::fromLatin1(ReceiverBusInterface::propertiesInterface);
}

/// Property values as the views read them: the device list taken out of its D-Bus structure.
QVariantMap plainValues(const QVariantMap& values) {
    QVariantMap plain = values;
    const auto devices = plain.find(QStringLiteral("TrustedDevices"));
    // A structured value inside a variant map arrives as a QDBusArgument, still undecoded. A map
    // without the device list, such as a change of some other property, passes through as it is.
    if (devices != plain.end() && devices->metaType() == QMetaType::fromType<QDBusArgument>()) {
        *devices = QVariant::fromValue(qdbus_cast<QList<BusTrustedDevice>>(*devices));
    }
    return plain;
}

}  // namespace

BusReceiverClient::BusReceiverClient(QDBusConnection connection, QObject* parent)
    : ReceiverClient(parent),
      connection_(connection),
      proxy_(serviceName(), objectPath(), connection),
      receiverWatcher_(serviceName(), connection, QDBusServiceWatcher::WatchForUnregistration) {
    BusTrustedDevice::registerMetaTypes();
    // Covers calls made through the proxy only; the messages built by hand in load and
    // setInvertIncomingScrolling pass the same limit themselves.
    proxy_.setTimeout(callTimeoutMilliseconds);
    // The bus reports the lost name however the receiver ended, so a crash is noticed as well as a
    // normal quit.
    QObject::connect(&receiverWatcher_, &QDBusServiceWatcher::serviceUnregistered, this,
                     &ReceiverClient::receiverGone);
    QObject::connect(&proxy_, &ReceiverProxy::ConnectionPINChanged, this,
                     &ReceiverClient::connectionPINChanged);
}

bool BusReceiverClient::load(QString& problem) {
    // Subscribed before the first read, so no change falls between the two.
    if (!connection_.connect(serviceName(), objectPath(), propertiesInterface(),
                             QStringLiteral("PropertiesChanged"), this,
                             SLOT(propertiesDidChange(QString, QVariantMap, QStringList)))) {
        problem = connection_.lastError().message();
        return false;
    }
    auto call = QDBusMessage::createMethodCall(serviceName(), objectPath(), propertiesInterface(),
                                               QStringLiteral("GetAll"));
    call.setArguments({proxy_.interface()});
    const QDBusReply<QVariantMap> reply =
        connection_.call(call, QDBus::Block, callTimeoutMilliseconds);
    if (!reply.isValid()) {
        problem = reply.error().message();
        return false;
    }
    // A change signal that arrives while GetAll blocks is delivered later, from the event loop, so
    // it is merged on top of this assignment instead of being overwritten by it.
    properties_ = plainValues(reply.value());
    return true;
}

void BusReceiverClient::propertiesDidChange(const QString& interface, const QVariantMap& changed,
                                            const QStringList&) {
    // PropertiesChanged is one signal for all interfaces of an object; its first argument says
    // whose properties changed.
    if (interface != proxy_.interface()) {
        return;
    }
    const auto values = plainValues(changed);
    for (auto value = values.constBegin(); value != values.constEnd(); ++value) {
        properties_.insert(value.key(), value.value());
    }
    // Emitted after the merge, so a view that calls properties() from its handler already sees the
    // new values. The signal itself carries only the changed ones.
    Q_EMIT propertiesChanged(values);
}

// Blocks the calling thread until the reply or the proxy's timeout. False covers a refusal by the
// receiver, a bus error and a timeout alike, so callers cannot tell them apart.
bool BusReceiverClient::answer(QDBusPendingReply<bool> reply) {
    reply.waitForFinished();
    return reply.isValid() && reply.value();
}

void BusReceiverClient::send(const QDBusPendingCall& call) {
    // Nothing waits for the answer; the watcher only lets it go once it came.
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
}

bool BusReceiverClient::openPairingWindow() {
    return answer(proxy_.OpenPairingWindow());
}

bool BusReceiverClient::saveConnectionPIN(const QString& pin) {
    return answer(proxy_.SaveConnectionPIN(pin));
}

void BusReceiverClient::start() {
    send(proxy_.Start());
}

void BusReceiverClient::closePairingWindow() {
    send(proxy_.ClosePairingWindow());
}

void BusReceiverClient::forgetDevice(const QString& id) {
    send(proxy_.ForgetDevice(id));
}

void BusReceiverClient::forgetAllDevices() {
    send(proxy_.ForgetAllDevices());
}

void BusReceiverClient::requestPointerPermission() {
    send(proxy_.RequestPointerPermission());
}

void BusReceiverClient::refreshPointerPermission() {
    send(proxy_.RefreshPointerPermission());
}

// Leaves properties_ alone: the new value gets there only when the receiver announces it through
// PropertiesChanged.
void BusReceiverClient::setInvertIncomingScrolling(bool invert) {
    auto call = QDBusMessage::createMethodCall(serviceName(), objectPath(), propertiesInterface(),
                                               QStringLiteral("Set"));
    // Set expects its third argument as a D-Bus variant, so the bool is wrapped; a bare bool would
    // give the message a different signature.
    call.setArguments({proxy_.interface(), QStringLiteral("InvertIncomingScrolling"),
                       QVariant::fromValue(QDBusVariant(invert))});
    auto* watcher =
        new QDBusPendingCallWatcher(connection_.asyncCall(call, callTimeoutMilliseconds), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                     [this](QDBusPendingCallWatcher* finished) {
                         // Deletion waits for the event loop, so reading the error below is still
                         // valid.
                         finished->deleteLater();
                         if (finished->isError()) {
                             Q_EMIT invertIncomingScrollingRefused(finished->error().message());
                         }
                     });
}

void BusReceiverClient::quit() {
    send(proxy_.Quit());
}

}  // namespace nimbletrace
