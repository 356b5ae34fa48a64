// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

namespace nimbletrace {

/// GLib's one session bus connection of the process, which libsecret's cached Secret Service
/// shares. GLib makes such a connection end the process (a SIGTERM it raises) when the bus
/// closes it; the receiver outlives a session bus restart, so the connection is taken here
/// first, before libsecret can make it, with that exit turned off. Once the bus has closed it,
/// libsecret's cached service is dropped with it, so that the next call gets a new connection
/// to the bus that came back. Main thread only.
struct SharedSessionConnection {
    /// Holds an open connection with exit-on-close off, taking a new one when there is none or
    /// the one held was closed; false when the session bus cannot be reached now.
    static bool prepare();
};

}  // namespace nimbletrace
