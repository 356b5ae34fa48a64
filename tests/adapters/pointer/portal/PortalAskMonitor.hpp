// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace nimbletrace::testing {

class ChildProcess;

/// What the portal frontend asks of its desktop's backend (org.freedesktop.impl.portal.
/// RemoteDesktop), read off the test desktop's session bus by dbus-monitor, for backends that
/// cannot count their dialogs themselves: how often it started a session (Start: each is the
/// consent dialog, or KDE's notification, of one request), and the newest session it created.
class PortalAskMonitor {
  public:
    /// Watching from now on; nullptr when dbus-monitor did not come up.
    static std::unique_ptr<PortalAskMonitor> start();
    ~PortalAskMonitor();
    PortalAskMonitor(const PortalAskMonitor&) = delete;
    PortalAskMonitor& operator=(const PortalAskMonitor&) = delete;

    /// How many Start calls the bus carried so far.
    std::uint32_t asks();

    /// The backend's session of the newest CreateSession call, and who serves it; empty when
    /// none was seen.
    struct BackendSession {
        std::string backend;
        std::string handle;
    };
    BackendSession newestSession();

  private:
    explicit PortalAskMonitor(std::unique_ptr<ChildProcess> monitor);

    std::unique_ptr<ChildProcess> monitor_;
};

}  // namespace nimbletrace::testing
