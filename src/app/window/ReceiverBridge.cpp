// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/ReceiverBridge.hpp"

#include <QVariantMap>

#include "core/trust/ConnectionPINPolicy.hpp"

namespace nimbletrace {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

QVariantMap deviceEntry(const TrustedDeviceRecord& record) {
    QVariantMap entry;
    entry.insert("id", text(record.id.lowercaseText()));
    entry.insert("name", text(record.name));
    entry.insert("createdAt", record.createdAt.unixSeconds());
    entry.insert("hasLastSeen", record.lastSeenAt.has_value());
    entry.insert("lastSeenAt", record.lastSeenAt ? record.lastSeenAt->unixSeconds() : 0.0);
    return entry;
}

}  // namespace

ReceiverBridge::ReceiverBridge(ReceiverService& service, Scheduler& scheduler,
                               bool keepsSecretsInKeyring, QObject* parent)
    : QObject(parent),
      service_(service),
      scheduler_(scheduler),
      keepsSecretsInKeyring_(keepsSecretsInKeyring),
      isPairingWindowOpen_(service.pairingWindow().endsAt.has_value()),
      hasReceivedInput_(hasReceivedInput()) {
    reloadTrustedDevices();
    service_.addObserver(*this);
}

ReceiverBridge::~ReceiverBridge() {
    service_.removeObserver(*this);
}

QString ReceiverBridge::statusKind() const {
    switch (service_.status().kind) {
        case ReceiverStatus::Kind::connected:
            return QStringLiteral("connected");
        case ReceiverStatus::Kind::failed:
            return QStringLiteral("failed");
        case ReceiverStatus::Kind::stopped:
            return QStringLiteral("stopped");
        case ReceiverStatus::Kind::waiting:
            return QStringLiteral("waiting");
    }
    return QStringLiteral("stopped");
}

QString ReceiverBridge::statusDeviceID() const {
    const auto& status = service_.status();
    return status.kind == ReceiverStatus::Kind::connected ? text(status.deviceID.lowercaseText())
                                                          : QString();
}

QString ReceiverBridge::statusDeviceName() const {
    return text(service_.status().name);
}

QString ReceiverBridge::statusMessage() const {
    return text(service_.status().message);
}

QString ReceiverBridge::connectionPIN() const {
    return text(service_.connectionPIN().value_or(std::string()));
}

double ReceiverBridge::pairingWindowEndsAt() const {
    const auto& endsAt = service_.pairingWindow().endsAt;
    return endsAt ? endsAt->unixSeconds() : 0.0;
}

bool ReceiverBridge::saveConnectionPIN(const QString& pin) {
    return service_.saveConnectionPIN(pin.toStdString());
}

bool ReceiverBridge::isAcceptablePIN(const QString& pin) const {
    return ConnectionPINPolicy::isAcceptable(pin.toStdString());
}

void ReceiverBridge::forgetDevice(const QString& id) {
    if (const auto uuid = Uuid::parse(id.toStdString())) {
        service_.forgetDevice(*uuid);
    }
}

void ReceiverBridge::reloadTrustedDevices() {
    trustedDevices_.clear();
    for (const auto& record : service_.trustedDeviceRecords()) {
        trustedDevices_.append(deviceEntry(record));
    }
}

void ReceiverBridge::receiverServiceDidChange(Property property) {
    switch (property) {
        case Property::status:
            Q_EMIT statusChanged();
            break;
        case Property::connectionPIN:
            Q_EMIT connectionPINChanged();
            break;
        case Property::trustedDeviceRecords:
            reloadTrustedDevices();
            Q_EMIT trustedDevicesChanged();
            break;
        case Property::hasAccessibilityPermission:
            Q_EMIT hasAccessibilityPermissionChanged();
            break;
        case Property::inputEventCount:
            Q_EMIT inputEventCountChanged();
            if (hasReceivedInput_ != hasReceivedInput()) {
                hasReceivedInput_ = hasReceivedInput();
                Q_EMIT hasReceivedInputChanged();
            }
            break;
        case Property::invertIncomingScrolling:
            Q_EMIT invertIncomingScrollingChanged();
            break;
        case Property::pairingWindow:
            // A window stays open for the view until the service closes it; between its end
            // time and that closing the countdown reads 0.
            isPairingWindowOpen_ = service_.pairingWindow().endsAt.has_value();
            Q_EMIT pairingWindowChanged();
            break;
        case Property::advertisingState:
            break;  // not shown in the window
    }
}

}  // namespace nimbletrace
