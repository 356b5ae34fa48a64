// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/ReceiverNotifications.hpp"

#include <algorithm>

namespace nimbletrace {
namespace {

// The show() and withdraw() calls below refer to a notification by its key, and the action handler
// compares against pointerKey, so both sides must use the same constant.
const QString pointerKey = QStringLiteral("pointer");
const QString pairedKey = QStringLiteral("paired");
const QString pairingClosedKey = QStringLiteral("pairing-closed");
const QString notStoredKey = QStringLiteral("not-stored");

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace

ReceiverNotifications::ReceiverNotifications(ReceiverService& service,
                                             DesktopNotifications& notifications, bool askingHelps)
    : service_(service), notifications_(notifications), askingHelps_(askingHelps) {
    // The handlers and the observer registration hold this object's address, which is why the
    // destructor takes them back. The handlers are set before addObserver(), so they are in place
    // when the first service event can show something.
    notifications_.setActionHandler([this](const QString& key, const QString& action) {
        if (key == pointerKey && action == QLatin1String(allowAction)) {
            service_.requestAccessibilityPermission();
        }
    });
    notifications_.setServerHandler([this] { tellNewServer(); });
    service_.addObserver(*this);
}

// Undoes the constructor's three registrations through the two references, so the service and the
// notifications must both outlive this object.
ReceiverNotifications::~ReceiverNotifications() {
    service_.removeObserver(*this);
    notifications_.setActionHandler(nullptr);
    notifications_.setServerHandler(nullptr);
}

void ReceiverNotifications::receiverServiceSessionDidAuthenticate(const std::string& peer,
                                                                  double handshakeSeconds) {
    (void)peer;
    (void)handshakeSeconds;
    // A new session may be told about the pointer once more, even when the same device comes back.
    pointerToldThisSession_ = false;
}

void ReceiverNotifications::receiverServiceDidChange(Property property) {
    switch (property) {
        case Property::inputEventCount:
            // Runs on every change of the count, so a stream of input comes through here again and
            // again; the flag in tellPointerCannotMove() keeps that to one notification.
            if (pointerCannotMove()) {
                tellPointerCannotMove();
            }
            break;
        case Property::hasAccessibilityPermission:
            // Withdrawing leaves pointerToldThisSession_ set; the flag is cleared by the next
            // authentication or by tellNewServer().
            if (service_.hasAccessibilityPermission()) {
                notifications_.withdraw(pointerKey);
            }
            break;
        case Property::status:
            if (service_.status().kind != ReceiverStatus::Kind::connected) {
                notifications_.withdraw(pointerKey);
            }
            break;
        case Property::pairingWindow:
            // The two notifications end at opposite moments: "pairing closed" is out of date once
            // the window opens, "not stored" once it closes.
            if (service_.isPairingWindowOpen()) {
                notifications_.withdraw(pairingClosedKey);
            } else {
                notifications_.withdraw(notStoredKey);
            }
            break;
        case Property::trustedDeviceRecords:
            withdrawGoneDevice();
            break;
        default:
            break;
    }
}

bool ReceiverNotifications::pointerCannotMove() const {
    // All three must hold. A connected device without the permission gives false while the count
    // is 0 and true from the first counted input.
    return service_.inputEventCount() > 0 && !service_.hasAccessibilityPermission() &&
           service_.status().kind == ReceiverStatus::Kind::connected;
}

// What still holds is told again to a server that replaced the one that showed it (the bus or
// the desktop's shell restarted); what only happened once (a pairing) is not.
void ReceiverNotifications::tellNewServer() {
    if (pointerToldThisSession_ && pointerCannotMove()) {
        // The flag has to be cleared first, or tellPointerCannotMove() would return at once and
        // the new server would show nothing.
        pointerToldThisSession_ = false;
        tellPointerCannotMove();
    }
}

void ReceiverNotifications::tellPointerCannotMove() {
    if (pointerToldThisSession_) {
        return;
    }
    pointerToldThisSession_ = true;
    // Both values go into one arg() call, which replaces %1 and %2 in a single pass. With two
    // chained calls, a device name containing "%2" would have the reason put inside it.
    DesktopNotifications::Content content{
        QStringLiteral("Nimbletrace Receiver cannot move the pointer"),
        QStringLiteral("Input from %1 goes nowhere: %2.")
            .arg(text(service_.status().name), text(service_.pointerUnavailableReason())),
        {}};
    if (askingHelps_) {
        // The action's identifier comes first, then the label the person sees. The identifier is
        // what the constructor's action handler compares.
        content.actions = {QLatin1String(allowAction), QStringLiteral("Allow cursor control")};
    }
    notifications_.show(pointerKey, content);
}

void ReceiverNotifications::receiverServiceDidPairDevice(const TrustedDeviceRecord& record) {
    notifications_.withdraw(notStoredKey);
    // One ID is kept, that of the latest pairing: after pairing A and then B, forgetting A leaves
    // the notification, and forgetting B withdraws it.
    pairedDevice_ = record.id;
    notifications_.show(pairedKey,
                        {QStringLiteral("%1 is now trusted").arg(text(record.name)),
                         QStringLiteral("It connects to this computer by itself from now on."),
                         {}});
}

void ReceiverNotifications::withdrawGoneDevice() {
    const auto& records = service_.trustedDeviceRecords();
    // none_of is true for an empty list, so forgetting every device withdraws the notification
    // too. Without a remembered pairing the list is not searched.
    if (pairedDevice_ && std::none_of(records.begin(), records.end(), [&](const auto& record) {
            return record.id == *pairedDevice_;
        })) {
        pairedDevice_.reset();
        notifications_.withdraw(pairedKey);
    }
}

void ReceiverNotifications::receiverServicePairingWindowDidCloseAfterFailedAttempts() {
    notifications_.show(pairingClosedKey,
                        {QStringLiteral("Pairing closed after too many failed attempts"),
                         QStringLiteral("A wrong PIN was entered too often. Choose “Add a "
                                        "device” to pair again."),
                         {}});
}

// The problem is the store's own words (a system error, the keyring's answer), never a secret.
void ReceiverNotifications::receiverServicePairingCouldNotStoreDevice(const std::string& problem) {
    notifications_.show(notStoredKey,
                        {QStringLiteral("Pairing failed: the device could not be stored"),
                         QStringLiteral("The PIN was right, but the device could not be saved "
                                        "(%1). Pair it again once that is fixed.")
                             .arg(text(problem)),
                         {}});
}

}  // namespace nimbletrace
