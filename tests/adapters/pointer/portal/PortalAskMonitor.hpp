// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <memory>

namespace nimbletrace::testing {

class ChildProcess;

/// Counts how often the portal frontend asks its desktop's backend to start a remote-desktop
/// session (org.freedesktop.impl.portal.RemoteDesktop.Start): each is the consent dialog, or
/// KDE's notification, of one request. Read off the test desktop's session bus by dbus-monitor,
/// for backends that cannot count their dialogs themselves.
class PortalAskMonitor {
  public:
    /// Watching from now on; nullptr when dbus-monitor did not come up.
    static std::unique_ptr<PortalAskMonitor> start();
    ~PortalAskMonitor();
    PortalAskMonitor(const PortalAskMonitor&) = delete;
    PortalAskMonitor& operator=(const PortalAskMonitor&) = delete;

    /// How many Start calls the bus carried so far.
    std::uint32_t asks();

  private:
    explicit PortalAskMonitor(std::unique_ptr<ChildProcess> monitor);

    std::unique_ptr<ChildProcess> monitor_;
};

}  // namespace nimbletrace::testing
