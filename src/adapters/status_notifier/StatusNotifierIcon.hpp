// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <functional>
#include <memory>

#include "adapters/status_notifier/DBusMenuExporter.hpp"
#include "adapters/status_notifier/StatusNotifierItem.hpp"
#include "adapters/status_notifier/StatusNotifierRegistration.hpp"
#include "core/service/ReceiverService.hpp"

namespace nimbletrace {

/// The receiver's status icon in the desktop's tray (StatusNotifierItem with a dbusmenu
/// menu): it shows the service's state and offers "Open Nimbletrace Receiver", "Add a device"
/// and "Quit". Main thread only.
class StatusNotifierIcon : public ReceiverServiceObserver {
  public:
    struct Actions {
        std::function<void()> openWindow;
        std::function<void()> quit;
        /// Hears, in one line, why the icon could not be shown where a tray runs.
        std::function<void(const QString&)> problem;
    };

    /// The icon for `service`, exported on `connection` and registered with the tray when
    /// there is one; nothing (after telling `problem`) when its objects cannot be exported.
    /// `iconThemePath` is a folder of icon themes for the tray to look in first, or empty.
    static std::unique_ptr<StatusNotifierIcon> publish(ReceiverService& service,
                                                       QDBusConnection connection, Actions actions,
                                                       QString iconThemePath);
    ~StatusNotifierIcon() override;
    StatusNotifierIcon(const StatusNotifierIcon&) = delete;
    StatusNotifierIcon& operator=(const StatusNotifierIcon&) = delete;

    void receiverServiceDidChange(Property property) override;

  private:
    StatusNotifierIcon(ReceiverService& service, QDBusConnection connection, Actions actions,
                       QString iconThemePath);
    bool exportObjects();
    void addDevice();

    ReceiverService& service_;
    QDBusConnection connection_;
    Actions actions_;
    StatusNotifierItem item_;
    DBusMenuExporter menu_;
    StatusNotifierRegistration registration_;
};

}  // namespace nimbletrace
