#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""A desktop portal backend for tests only: the RemoteDesktop implementation that the real
xdg-desktop-portal frontend forwards to. It stands in for the desktop's consent dialog, answering
it without a person, and forwards the input to mutter's own remote desktop API, as the GNOME
backend does. The frontend and the application's D-Bus code stay the real ones.

A control object lets a test decide the consent answer, count the dialogs and the open sessions,
and end every session the way a desktop does when its user stops the sharing.
"""

import sys

from gi.repository import Gio, GLib

BUS_NAME = "org.freedesktop.impl.portal.desktop.nimbletracetest"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
CONTROL_PATH = "/io/nimbletrace/test/PortalBackend"
MUTTER_NAME = "org.gnome.Mutter.RemoteDesktop"
MUTTER_PATH = "/org/gnome/Mutter/RemoteDesktop"
MUTTER_SESSION = "org.gnome.Mutter.RemoteDesktop.Session"

# Device types as the portal numbers them, and mutter's axis flags.
KEYBOARD, POINTER = 1, 2
AXIS_FINISH, AXIS_SOURCE_FINGER = 1, 4
RESPONSE_SUCCESS, RESPONSE_CANCELLED = 0, 1

INTERFACES = Gio.DBusNodeInfo.new_for_xml("""
<node>
  <interface name="org.freedesktop.impl.portal.RemoteDesktop">
    <method name="CreateSession">
      <arg type="o" direction="in"/><arg type="o" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{sv}" direction="in"/>
      <arg type="u" direction="out"/><arg type="a{sv}" direction="out"/>
    </method>
    <method name="SelectDevices">
      <arg type="o" direction="in"/><arg type="o" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{sv}" direction="in"/>
      <arg type="u" direction="out"/><arg type="a{sv}" direction="out"/>
    </method>
    <method name="Start">
      <arg type="o" direction="in"/><arg type="o" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="u" direction="out"/><arg type="a{sv}" direction="out"/>
    </method>
    <method name="NotifyPointerMotion">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="d" direction="in"/><arg type="d" direction="in"/>
    </method>
    <method name="NotifyPointerButton">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="i" direction="in"/><arg type="u" direction="in"/>
    </method>
    <method name="NotifyPointerAxis">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="d" direction="in"/><arg type="d" direction="in"/>
    </method>
    <method name="NotifyPointerAxisDiscrete">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="u" direction="in"/><arg type="i" direction="in"/>
    </method>
    <property name="AvailableDeviceTypes" type="u" access="read"/>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.impl.portal.Session">
    <method name="Close"/>
    <signal name="Closed"/>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="io.nimbletrace.test.PortalBackend">
    <method name="SetConsent"><arg type="b" direction="in"/></method>
    <method name="StopSessions"/>
    <method name="ConsentDialogs"><arg type="u" direction="out"/></method>
    <method name="SessionCount"><arg type="u" direction="out"/></method>
    <method name="AxisFinishes"><arg type="u" direction="out"/></method>
  </interface>
</node>
""")


def interface(name):
    return INTERFACES.lookup_interface(name)


class Session:
    def __init__(self, backend, handle):
        self.backend = backend
        self.handle = handle
        self.device_types = POINTER
        self.mutter_path = None
        self.mutter_subscription = None
        self.registration = backend.connection.register_object(
            handle, interface("org.freedesktop.impl.portal.Session"), self.on_call,
            self.on_property, None)

    def on_call(self, connection, sender, path, interface_name, method, parameters, invocation):
        self.close(notify=False)
        invocation.return_value(None)

    def on_property(self, *args):
        return GLib.Variant("u", 1)

    def start_in_mutter(self):
        reply = self.backend.connection.call_sync(
            MUTTER_NAME, MUTTER_PATH, MUTTER_NAME, "CreateSession", None,
            GLib.VariantType("(o)"), Gio.DBusCallFlags.NONE, -1, None)
        self.mutter_path = reply.unpack()[0]
        self.mutter_subscription = self.backend.connection.signal_subscribe(
            MUTTER_NAME, MUTTER_SESSION, "Closed", self.mutter_path, None,
            Gio.DBusSignalFlags.NONE, lambda *args: self.close(notify=True))
        self.mutter("Start")

    def mutter(self, method, parameters=None):
        if self.mutter_path is not None:
            self.backend.connection.call_sync(
                MUTTER_NAME, self.mutter_path, MUTTER_SESSION, method, parameters, None,
                Gio.DBusCallFlags.NONE, -1, None)

    def stop(self):
        """Ends the session from the desktop's side, as its user stopping the sharing would."""
        self.mutter("Stop")

    def close(self, notify):
        if self.registration is None:
            return
        if self.mutter_subscription is not None:
            self.backend.connection.signal_unsubscribe(self.mutter_subscription)
        if not notify:
            self.mutter("Stop")
        else:
            self.backend.connection.emit_signal(
                None, self.handle, "org.freedesktop.impl.portal.Session", "Closed", None)
        self.backend.connection.unregister_object(self.registration)
        self.registration = None
        self.mutter_path = None
        self.backend.sessions.pop(self.handle, None)


class Backend:
    def __init__(self, connection):
        self.connection = connection
        self.sessions = {}
        self.consent = True
        self.consent_dialogs = 0
        self.axis_finishes = 0
        connection.register_object(
            PORTAL_PATH, interface("org.freedesktop.impl.portal.RemoteDesktop"),
            self.on_portal_call, self.on_property, None)
        connection.register_object(
            CONTROL_PATH, interface("io.nimbletrace.test.PortalBackend"), self.on_control_call,
            None, None)

    def on_property(self, connection, sender, path, interface_name, name):
        if name == "AvailableDeviceTypes":
            return GLib.Variant("u", KEYBOARD | POINTER)
        return GLib.Variant("u", 1)

    def on_portal_call(self, connection, sender, path, interface_name, method, parameters,
                       invocation):
        arguments = parameters.unpack()
        try:
            reply = getattr(self, method)(*arguments)
        except GLib.Error as error:
            invocation.return_gerror(error)
            return
        invocation.return_value(reply)

    def on_control_call(self, connection, sender, path, interface_name, method, parameters,
                        invocation):
        if method == "SetConsent":
            self.consent = parameters.unpack()[0]
        elif method == "StopSessions":
            for session in list(self.sessions.values()):
                session.stop()
        elif method == "ConsentDialogs":
            invocation.return_value(GLib.Variant("(u)", (self.consent_dialogs,)))
            return
        elif method == "SessionCount":
            invocation.return_value(GLib.Variant("(u)", (len(self.sessions),)))
            return
        elif method == "AxisFinishes":
            invocation.return_value(GLib.Variant("(u)", (self.axis_finishes,)))
            return
        invocation.return_value(None)

    @staticmethod
    def response(code, results=None):
        return GLib.Variant("(ua{sv})", (code, results or {}))

    def CreateSession(self, handle, session_handle, app_id, options):
        self.sessions[session_handle] = Session(self, session_handle)
        return self.response(RESPONSE_SUCCESS)

    def SelectDevices(self, handle, session_handle, app_id, options):
        session = self.sessions[session_handle]
        session.device_types = options.get("types", KEYBOARD | POINTER)
        return self.response(RESPONSE_SUCCESS)

    def Start(self, handle, session_handle, app_id, parent_window, options):
        session = self.sessions[session_handle]
        self.consent_dialogs += 1
        if not self.consent:
            return self.response(RESPONSE_CANCELLED)
        session.start_in_mutter()
        return self.response(RESPONSE_SUCCESS,
                             {"devices": GLib.Variant("u", session.device_types)})

    def NotifyPointerMotion(self, session_handle, options, dx, dy):
        self.forward(session_handle, "NotifyPointerMotionRelative", GLib.Variant("(dd)", (dx, dy)))

    def NotifyPointerButton(self, session_handle, options, button, state):
        self.forward(session_handle, "NotifyPointerButton",
                     GLib.Variant("(ib)", (button, state != 0)))

    def NotifyPointerAxis(self, session_handle, options, dx, dy):
        finish = options.get("finish", False)
        self.axis_finishes += 1 if finish else 0
        flags = AXIS_SOURCE_FINGER | (AXIS_FINISH if finish else 0)
        self.forward(session_handle, "NotifyPointerAxis", GLib.Variant("(ddu)", (dx, dy, flags)))

    def NotifyPointerAxisDiscrete(self, session_handle, options, axis, steps):
        self.forward(session_handle, "NotifyPointerAxisDiscrete",
                     GLib.Variant("(ui)", (axis, steps)))

    def forward(self, session_handle, method, parameters):
        session = self.sessions.get(session_handle)
        if session is not None:
            session.mutter(method, parameters)
        return None


def main():
    loop = GLib.MainLoop()
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    backend = Backend(connection)
    Gio.bus_own_name_on_connection(connection, BUS_NAME, Gio.BusNameOwnerFlags.NONE, None,
                                   lambda *args: loop.quit())
    loop.run()
    return 1 if backend is None else 0


if __name__ == "__main__":
    sys.exit(main())
