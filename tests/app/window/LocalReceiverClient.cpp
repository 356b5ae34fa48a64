// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "LocalReceiverClient.hpp"

#include "adapters/dbus/ReceiverBusInterface.hpp"
#include "adapters/dbus/ReceiverBusProperties.hpp"

namespace nimbletrace::testing {

// Passes the window's calls straight to a ReceiverService in the same process and turns the
// service's observer calls into Qt signals. The last announced property values stay in published_,
// and each notification is compared with them so that only differences are sent on. The service is
// held by reference and must outlive the client, whose destructor still unregisters from it.
LocalReceiverClient::LocalReceiverClient(ReceiverService& service, bool keepsSecretsInKeyring)
    : service_(service), keepsSecretsInKeyring_(keepsSecretsInKeyring) {
    // Taken before observing starts, so the first notification is compared with the real state and
    // not with an empty map, which would report unchanged properties too.
    published_ = properties();
    service_.addObserver(*this);
}

LocalReceiverClient::~LocalReceiverClient() {
    service_.removeObserver(*this);
}

QVariantMap LocalReceiverClient::properties() const {
    auto values = ReceiverBusProperties::read(service_, 0);
    values.insert(QStringLiteral("KeepsSecretsInKeyring"), keepsSecretsInKeyring_);
    return values;
}

// Answered at once, as if the bus took no time; a receiver that does not answer says why.
void LocalReceiverClient::openPairingWindow(AnswerHandler answered) {
    if (!answering_) {
        answered({false, QStringLiteral("Nimbletrace Receiver is not answering")});
        return;
    }
    answered({service_.openPairingWindow(), {}});
}

void LocalReceiverClient::saveConnectionPIN(const QString& pin, AnswerHandler answered) {
    if (!answering_) {
        answered({false, QStringLiteral("Nimbletrace Receiver is not answering")});
        return;
    }
    answered({service_.saveConnectionPIN(pin.toStdString()), {}});
}

void LocalReceiverClient::setAnswering(bool answering) {
    if (answering != answering_) {
        answering_ = answering;
        Q_EMIT answeringChanged();
    }
}

void LocalReceiverClient::forgetDevice(const QString& id) {
    // An id that does not parse is dropped without a signal, and the service is not called.
    if (const auto uuid = Uuid::parse(id.toStdString())) {
        service_.forgetDevice(*uuid);
    }
}

void LocalReceiverClient::setInvertIncomingScrolling(bool invert) {
    if (!service_.setInvertIncomingScrolling(invert)) {
        Q_EMIT invertIncomingScrollingRefused(
            QString::fromLatin1(ReceiverBusInterface::scrollingNotSavedMessage));
    }
}

void LocalReceiverClient::receiverServiceDidChange(Property property) {
    // Sent for each PIN notification, even if no published value differs.
    if (property == Property::connectionPIN) {
        Q_EMIT connectionPINChanged();
    }
    const auto values = properties();
    QVariantMap changed;
    for (auto value = values.constBegin(); value != values.constEnd(); ++value) {
        if (published_.value(value.key()) != value.value()) {
            changed.insert(value.key(), value.value());
        }
    }
    // Stored before the signal goes out, so a slot that causes another service change is compared
    // with these values and the same difference is not sent twice.
    published_ = values;
    if (!changed.isEmpty()) {
        Q_EMIT propertiesChanged(changed);
    }
}

}  // namespace nimbletrace::testing
