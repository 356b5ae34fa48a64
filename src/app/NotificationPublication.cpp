// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/NotificationPublication.hpp"

#include "adapters/notifications/DesktopNotifications.hpp"
#include "app/ReceiverNotifications.hpp"
#include "core/ApplicationIdentifier.hpp"

namespace nimbletrace {

// Sets up the receiver's desktop notifications and keeps them on the right bus connection.
// publishNotifications decides whether there are to be any and returns null when not; otherwise
// the constructor builds the sender on the given connection and then the policy, which gets the
// service and the sender. That order comes from the field declarations in the class, not from the
// initializer list. followBus later moves the sender to a new connection while the policy stays in
// place.
NotificationPublication::NotificationPublication(QDBusConnection bus, ReceiverService& service,
                                                 bool askingHelps)
    : notifications_(std::make_unique<DesktopNotifications>(
          std::move(bus),
          DesktopNotifications::Sender{QStringLiteral("Nimbletrace Receiver"),
                                       QString::fromLatin1(applicationIdentifier),
                                       QString::fromLatin1(applicationIdentifier)})),
      policy_(std::make_unique<ReceiverNotifications>(service, *notifications_, askingHelps)) {}

// Defaulted here because the header only declares the two owned classes, and unique_ptr needs
// their full types to delete them.
NotificationPublication::~NotificationPublication() = default;

void NotificationPublication::followBus(QDBusConnection bus) {
    notifications_->followBus(std::move(bus));
}

std::unique_ptr<NotificationPublication> publishNotifications(const ReceiverNameClaim& instance,
                                                              ReceiverService& service,
                                                              ReceiverPlatform& platform,
                                                              const ReceiverOptions& options) {
    // The command-line switch is tested first, so with it off the preference is not read; an unset
    // preference counts as on.
    const bool wanted =
        options.notifications &&
        platform.preferences().boolValue(ReceiverNotifications::preferenceKey).value_or(true);
    if (!wanted || instance.outcome() != ReceiverNameClaim::Outcome::claimed) {
        return nullptr;
    }
    // Only a portal's consent can be asked for from a notification; the other backends have
    // nothing to ask.
    const bool askingHelps = platform.pointerDecision().backend == PointerBackend::portal;
    return std::make_unique<NotificationPublication>(instance.connection(), service, askingHelps);
}

}  // namespace nimbletrace
