// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/session_bus/SessionBusAddress.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace nimbletrace {
namespace {

// Finds the session bus address in the environment, and cuts server guids out of such addresses. A
// non-empty DBUS_SESSION_BUS_ADDRESS decides the result alone; the runtime directory's socket is
// tried only when that variable is unset or empty. The views handed out here point into the
// process environment, so a view must not be used after its variable is set again.
std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

// Empty parts are kept: "a;;b" gives "a", "" and "b", and an empty text gives one empty part.
// After the last separator, end is the text's size, so start passes it and the loop stops.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// A path that stat cannot read, for whatever reason, counts as no socket.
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
        return withoutServerGuid(address);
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

std::string SessionBusAddress::withoutServerGuid(std::string_view address) {
    // Entries are separated by ';'; each is "transport:key=value,key=value".
    std::string result;
    for (const std::string_view entry : split(address, ';')) {
        // An entry without a colon is all transport. The clamps here and below keep substr within
        // the entry, as it throws on a start past the end.
        const std::size_t colon = std::min(entry.find(':'), entry.size());
        std::string kept;
        for (const std::string_view pair :
             split(entry.substr(std::min(colon + 1, entry.size())), ',')) {
            // For "unix:path=/run/bus,guid=12ab", the pair "path=/run/bus" is kept and "guid=12ab"
            // dropped, which leaves "unix:path=/run/bus".
            if (!pair.empty() && !pair.starts_with("guid=")) {
                kept += (kept.empty() ? "" : ",") + std::string(pair);
            }
        }
        result += (result.empty() ? "" : ";") + std::string(entry.substr(0, colon)) + ':' + kept;
    }
    return result;
}

void SessionBusAddress::forgetServerGuid() {
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DBUS_STARTER_ADDRESS"}) {
        const auto address = environment(name);
        // An unset variable reads as empty here, so it stays unset. The new value is a string of
        // its own, built before setenv replaces the text that the view points at.
        if (address.find("guid=") != std::string_view::npos) {
            ::setenv(name, withoutServerGuid(address).c_str(), 1);
        }
    }
}

}  // namespace nimbletrace
