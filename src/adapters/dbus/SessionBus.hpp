// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>

namespace nimbletrace {

/// Connects to the user's session bus. Only to one that exists: DBUS_SESSION_BUS_ADDRESS, or
/// the socket $XDG_RUNTIME_DIR/bus. libdbus would otherwise autolaunch a stray private bus
/// where an X display is set, and a receiver on such a bus could be reached by nobody.
struct SessionBus {
    /// The connection, or nothing with the reason in `problem`.
    static std::optional<QDBusConnection> connect(QString& problem);
};

}  // namespace nimbletrace
