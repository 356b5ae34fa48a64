// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nimbletrace {

/// The address of the user's session bus, looked up once for the Qt D-Bus connections and the
/// GLib ones of the Secret Service alike, so both always talk to the same bus. Only a bus that
/// exists: DBUS_SESSION_BUS_ADDRESS, else the socket $XDG_RUNTIME_DIR/bus. An "autolaunch:"
/// address is refused, because connecting by it would start a stray private bus where an X
/// display is set, on which nobody could reach the receiver.
struct SessionBusAddress {
    /// The address, or nothing with the reason in `problem` ("DBUS_SESSION_BUS_ADDRESS is not
    /// set and ...").
    static std::optional<std::string> find(std::string& problem);

    /// The address without its server's guid: a bus that restarts at the same address has a
    /// new guid, and libdbus and GLib refuse any server but the named one.
    static std::string withoutServerGuid(std::string_view address);

    /// Takes the guid out of DBUS_SESSION_BUS_ADDRESS and DBUS_STARTER_ADDRESS, where a bus
    /// that started this process by activation put it, so that every connection (GLib's own
    /// included, which reads the environment itself) reaches the bus again after a restart.
    /// Called at start, before any other thread runs.
    static void forgetServerGuid();
};

}  // namespace nimbletrace
