// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/session_bus/SessionBusAddress.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

namespace nimbletrace {
namespace {

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

bool isSocket(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

std::optional<std::string> SessionBusAddress::find(std::string& problem) {
    const auto address = environment("DBUS_SESSION_BUS_ADDRESS");
    if (address.starts_with("autolaunch:")) {
        problem = "DBUS_SESSION_BUS_ADDRESS asks for a bus to be launched";
        return std::nullopt;
    }
    if (!address.empty()) {
        return std::string(address);
    }
    const auto runtime = environment("XDG_RUNTIME_DIR");
    if (runtime.empty()) {
        problem = "DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR are not set";
        return std::nullopt;
    }
    const auto socketPath = std::string(runtime) + "/bus";
    if (!isSocket(socketPath)) {
        problem = "DBUS_SESSION_BUS_ADDRESS is not set and there is no " + socketPath;
        return std::nullopt;
    }
    return "unix:path=" + socketPath;
}

}  // namespace nimbletrace
