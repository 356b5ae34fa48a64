// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <memory>

#include "adapters/dbus/ReceiverNameClaim.hpp"
#include "app/ReceiverOptions.hpp"
#include "app/ReceiverPlatform.hpp"
#include "core/service/ReceiverService.hpp"

namespace nimbletrace {

class NotificationPublication;

/// The background receiver's desktop notifications, on the bus connection that owns the
/// receiver's name; nothing when --no-notifications or the receiver.notifications preference
/// turns them off, or this receiver has no such connection.
std::unique_ptr<NotificationPublication> publishNotifications(const ReceiverNameClaim& instance,
                                                              ReceiverService& service,
                                                              ReceiverPlatform& platform,
                                                              const ReceiverOptions& options);

/// Owns the notifications and what decides them; the second goes first, as it uses the first.
class NotificationPublication {
  public:
    NotificationPublication(QDBusConnection bus, ReceiverService& service, bool askingHelps);
    ~NotificationPublication();

    /// Goes on on the receiver's new connection after a restart of the session bus.
    void followBus(QDBusConnection bus);

  private:
    std::unique_ptr<class DesktopNotifications> notifications_;
    std::unique_ptr<class ReceiverNotifications> policy_;
};

}  // namespace nimbletrace
