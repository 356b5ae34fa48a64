// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/secret_service/SharedSessionConnection.hpp"

#define SECRET_API_SUBJECT_TO_CHANGE
#include <gio/gio.h>
#include <libsecret/secret.h>

#include <string>

#include "adapters/session_bus/SessionBusAddress.hpp"

namespace nimbletrace {
namespace {

GDBusConnection* held = nullptr;

void releaseClosedConnection() {
    if (held == nullptr || g_dbus_connection_is_closed(held) == FALSE) {
        return;
    }
    // libsecret's cached service may still hold the closed connection; once it and this hold
    // are dropped, GLib makes a new connection for the next caller instead of handing out the
    // closed one.
    secret_service_disconnect();
    g_object_unref(held);
    held = nullptr;
}

}  // namespace

bool SharedSessionConnection::prepare() {
    releaseClosedConnection();
    if (held != nullptr) {
        return true;
    }
    // Only a bus that exists: GLib would otherwise autolaunch one where an X display is set.
    std::string problem;
    if (!SessionBusAddress::find(problem)) {
        return false;
    }
    held = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (held == nullptr) {
        return false;
    }
    g_dbus_connection_set_exit_on_close(held, FALSE);
    return g_dbus_connection_is_closed(held) == FALSE;
}

}  // namespace nimbletrace
