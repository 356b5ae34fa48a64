#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""A stand-in for the desktop portal's frontend at remote desktop interface version 2, which can
remember a consent (persist_mode, restore_token). Debian 12's portal is version 1, so the tests of
remembered consent run against this instead: it follows the interface's documented behaviour for
requests, sessions and tokens, and drives no pointer.

A control object lets a test decide the consent answer, count the dialogs, revoke every
remembered consent as the desktop's privacy settings would, close every session as GNOME does at
a screen lock, and have the portal answer as interface version 1 (no remembered consent) from the
next client's question on.
"""

import sys

from gi.repository import Gio, GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
CONTROL_PATH = "/io/nimbletrace/test/FakePortal"
POINTER = 2
PERSIST_UNTIL_REVOKED = 2
RESPONSE_SUCCESS, RESPONSE_CANCELLED, RESPONSE_OTHER = 0, 1, 2

INTERFACES = Gio.DBusNodeInfo.new_for_xml("""
<node>
  <interface name="org.freedesktop.portal.RemoteDesktop">
    <method name="CreateSession">
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="SelectDevices">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <method name="Start">
      <arg type="o" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <method name="NotifyPointerMotion">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="d" direction="in"/><arg type="d" direction="in"/>
    </method>
    <property name="AvailableDeviceTypes" type="u" access="read"/>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.host.portal.Registry">
    <method name="Register">
      <arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
    </method>
  </interface>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
    <signal name="Closed"><arg type="a{sv}"/></signal>
  </interface>
  <interface name="io.nimbletrace.test.FakePortal">
    <method name="SetConsent"><arg type="b" direction="in"/></method>
    <method name="ConsentDialogs"><arg type="u" direction="out"/></method>
    <method name="RevokeRememberedConsent"/>
    <method name="CloseSessions"/>
    <method name="SetVersion"><arg type="u" direction="in"/></method>
    <method name="AppIdOfLastSession"><arg type="s" direction="out"/></method>
    <method name="PointerMotions"><arg type="u" direction="out"/></method>
  </interface>
</node>
""")


def interface(name):
    return INTERFACES.lookup_interface(name)


def sender_element(sender):
    return sender[1:].replace(".", "_")


class Portal:
    def __init__(self, connection):
        self.connection = connection
        self.consent = True
        self.consent_dialogs = 0
        self.version = 2
        self.remembered = set()
        self.next_token = 0
        self.sessions = {}
        # As xdg-desktop-portal 1.19.4 and later: a caller's ID is what it registered before
        # its first other call, and empty when it registered none.
        self.app_ids = {}
        self.last_session_app_id = ""
        self.pointer_motions = 0  # into a session that is open
        connection.register_object(
            PORTAL_PATH, interface("org.freedesktop.portal.RemoteDesktop"), self.on_call,
            self.on_property, None)
        connection.register_object(
            PORTAL_PATH, interface("org.freedesktop.host.portal.Registry"), self.on_register,
            None, None)
        connection.register_object(
            CONTROL_PATH, interface("io.nimbletrace.test.FakePortal"), self.on_control, None,
            None)

    def on_property(self, connection, sender, path, interface_name, name):
        return GLib.Variant("u", self.version if name == "version" else POINTER)

    def on_control(self, connection, sender, path, interface_name, method, parameters,
                   invocation):
        if method == "SetConsent":
            self.consent = parameters.unpack()[0]
        elif method == "ConsentDialogs":
            invocation.return_value(GLib.Variant("(u)", (self.consent_dialogs,)))
            return
        elif method == "RevokeRememberedConsent":
            self.remembered.clear()
        elif method == "CloseSessions":
            for session in list(self.sessions):
                self.close_from_desktop(session)
        elif method == "SetVersion":
            self.version = parameters.unpack()[0]
        elif method == "PointerMotions":
            invocation.return_value(GLib.Variant("(u)", (self.pointer_motions,)))
            return
        elif method == "AppIdOfLastSession":
            invocation.return_value(GLib.Variant("(s)", (self.last_session_app_id,)))
            return
        invocation.return_value(None)

    def on_register(self, connection, sender, path, interface_name, method, parameters,
                    invocation):
        if sender in self.app_ids:
            invocation.return_dbus_error("org.freedesktop.portal.Error.Failed",
                                         "Connection already associated with an application ID")
            return
        self.app_ids[sender] = parameters.unpack()[0]
        invocation.return_value(None)

    def on_call(self, connection, sender, path, interface_name, method, parameters, invocation):
        self.app_ids.setdefault(sender, "")
        arguments = parameters.unpack()
        if method == "NotifyPointerMotion":
            if arguments[0] in self.sessions:
                self.pointer_motions += 1
                invocation.return_value(None)
            else:
                invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound",
                                             "No such session")
            return
        options = arguments[-1]
        request = f"{PORTAL_PATH}/request/{sender_element(sender)}/{options['handle_token']}"
        invocation.return_value(GLib.Variant("(o)", (request,)))
        response, results = getattr(self, method)(sender, *arguments)
        # The answer comes as a signal after the call's reply, as a dialog's would.
        GLib.idle_add(self.respond, sender, request, response, results)

    def respond(self, sender, request, response, results):
        self.connection.emit_signal(sender, request, "org.freedesktop.portal.Request",
                                    "Response", GLib.Variant("(ua{sv})", (response, results)))
        return False

    def CreateSession(self, sender, options):
        session = (f"{PORTAL_PATH}/session/{sender_element(sender)}/"
                   f"{options['session_handle_token']}")
        self.sessions[session] = {"owner": sender, "options": {}}
        self.last_session_app_id = self.app_ids[sender]
        self.sessions[session]["registration"] = self.connection.register_object(
            session, interface("org.freedesktop.portal.Session"),
            lambda *call: self.close(session, call[-1]), None, None)
        return RESPONSE_SUCCESS, {"session_handle": GLib.Variant("s", session)}

    def SelectDevices(self, sender, session, options):
        if session not in self.sessions:
            return RESPONSE_OTHER, {}
        self.sessions[session]["options"] = options
        return RESPONSE_SUCCESS, {}

    def Start(self, sender, session, parent_window, options):
        if session not in self.sessions:
            return RESPONSE_OTHER, {}
        selected = self.sessions[session]["options"]
        token = selected.get("restore_token") if self.version >= 2 else None
        if token in self.remembered:
            self.remembered.discard(token)  # a token restores once
        else:
            self.consent_dialogs += 1
            if not self.consent:
                return RESPONSE_CANCELLED, {}
        results = {"devices": GLib.Variant("u", POINTER)}
        if self.version >= 2 and selected.get("persist_mode", 0) == PERSIST_UNTIL_REVOKED:
            self.next_token += 1
            token = f"restore-{self.next_token}"
            self.remembered.add(token)
            results["restore_token"] = GLib.Variant("s", token)
        return RESPONSE_SUCCESS, results

    def close_from_desktop(self, session):
        entry = self.sessions.pop(session)
        self.connection.emit_signal(entry["owner"], session, "org.freedesktop.portal.Session",
                                    "Closed", GLib.Variant("(a{sv})", ({},)))
        self.connection.unregister_object(entry["registration"])

    def close(self, session, invocation):
        entry = self.sessions.pop(session, None)
        if entry is not None:
            self.connection.unregister_object(entry["registration"])
        invocation.return_value(None)


def main():
    loop = GLib.MainLoop()
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    Portal(connection)
    Gio.bus_own_name_on_connection(connection, BUS_NAME, Gio.BusNameOwnerFlags.NONE, None,
                                   lambda *args: loop.quit())
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
