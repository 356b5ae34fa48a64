#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""A desktop notification server for tests only (org.freedesktop.Notifications, with actions).

Every call is printed on standard output as one JSON line, flushed, so a test reads what the
receiver sent. Its control object lets a test pick an action of a notification, as a person
clicking its button would.
"""

import json
import sys

from gi.repository import Gio, GLib

BUS_NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"

INTERFACES = Gio.DBusNodeInfo.new_for_xml("""
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
  <interface name="io.nimbletrace.test.Notifications">
    <method name="InvokeAction"><arg type="u" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>
""")
CLOSED_BY_CALL = 3


class Server:
    def __init__(self, connection):
        self.connection = connection
        self.next_id = 0
        connection.register_object(PATH, INTERFACES.lookup_interface(BUS_NAME), self.on_call,
                                   None, None)
        connection.register_object(
            PATH, INTERFACES.lookup_interface("io.nimbletrace.test.Notifications"),
            self.on_control, None, None)

    @staticmethod
    def log(entry):
        print(json.dumps(entry), flush=True)

    def on_call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "Notify":
            app_name, replaces_id, icon, summary, body, actions, hints, _ = parameters.unpack()
            if replaces_id == 0:
                self.next_id += 1
            notification = replaces_id or self.next_id
            self.log({"call": "Notify", "id": notification, "app_name": app_name,
                      "replaces_id": replaces_id, "icon": icon, "summary": summary,
                      "body": body, "actions": actions, "hints": hints})
            invocation.return_value(GLib.Variant("(u)", (notification,)))
        elif method == "CloseNotification":
            notification = parameters.unpack()[0]
            self.log({"call": "CloseNotification", "id": notification})
            invocation.return_value(None)
            self.emit("NotificationClosed", GLib.Variant("(uu)", (notification, CLOSED_BY_CALL)))
        elif method == "GetCapabilities":
            self.log({"call": "GetCapabilities"})
            invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        else:
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "nimbletrace", "1", "1.2")))

    def on_control(self, connection, sender, path, interface, method, parameters, invocation):
        self.emit("ActionInvoked", parameters)
        invocation.return_value(None)

    def emit(self, signal, parameters):
        self.connection.emit_signal(None, PATH, BUS_NAME, signal, parameters)


def main():
    loop = GLib.MainLoop()
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    Server(connection)

    def acquired(*args):
        Server.log({"call": "ready"})

    Gio.bus_own_name_on_connection(connection, BUS_NAME, Gio.BusNameOwnerFlags.NONE, acquired,
                                   lambda *args: loop.quit())
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
