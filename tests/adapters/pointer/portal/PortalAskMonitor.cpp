// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "PortalAskMonitor.hpp"

#include <string>
#include <utility>

#include "WaylandPointerLog.hpp"
#include "support/ChildProcess.hpp"

namespace nimbletrace::testing {

namespace {

std::uint32_t occurrences(const std::string& text, const std::string& word) {
    std::uint32_t count = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace

std::unique_ptr<PortalAskMonitor> PortalAskMonitor::start() {
    auto monitor = ChildProcess::start({"dbus-monitor", "--session",
                                        "type='method_call',interface='org.freedesktop.impl.portal."
                                        "RemoteDesktop',member='Start'"});
    // A monitor is told it lost its unique name once the bus has made it one; from then on it
    // sees every call that matches.
    if (monitor == nullptr || !spinUntil([&] {
            return monitor->output().find("member=NameLost") != std::string::npos;
        })) {
        return nullptr;
    }
    return std::unique_ptr<PortalAskMonitor>(new PortalAskMonitor(std::move(monitor)));
}

PortalAskMonitor::PortalAskMonitor(std::unique_ptr<ChildProcess> monitor)
    : monitor_(std::move(monitor)) {}

PortalAskMonitor::~PortalAskMonitor() = default;

std::uint32_t PortalAskMonitor::asks() {
    return occurrences(monitor_->output(), "member=Start\n");
}

}  // namespace nimbletrace::testing
