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
                                        "RemoteDesktop'"});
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

// A call reads "method call ... -> destination=:1.4 ... member=CreateSession", then one line per
// argument: the request's handle, the session's handle, the application ID, the options.
PortalAskMonitor::BackendSession PortalAskMonitor::newestSession() {
    const std::string& text = monitor_->output();
    const auto member = text.rfind("member=CreateSession\n");
    if (member == std::string::npos) {
        return {};
    }
    const auto call = text.rfind("method call", member);
    const auto destination = text.find("destination=", call) + std::string("destination=").size();
    const std::string pathWord = "object path \"";
    const auto request = text.find(pathWord, member);
    const auto session = text.find(pathWord, request + pathWord.size());
    if (call == std::string::npos || request == std::string::npos || session == std::string::npos) {
        return {};
    }
    const auto handle = session + pathWord.size();
    return {text.substr(destination, text.find(' ', destination) - destination),
            text.substr(handle, text.find('"', handle) - handle)};
}

}  // namespace nimbletrace::testing
