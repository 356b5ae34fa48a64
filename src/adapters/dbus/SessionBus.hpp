// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>

namespace nimbletrace {

/// Connects to the user's session bus, the one SessionBusAddress names (never an autolaunched
/// one).
struct SessionBus {
    /// The connection, or nothing with the reason in `problem` (no bus is named, or the named
    /// one does not answer), worded to follow "no session bus could be reached".
    static std::optional<QDBusConnection> connect(QString& problem);
};

}  // namespace nimbletrace
