#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The desktop portal knows the receiver as its application ID however it was started.

xdg-desktop-portal gives a program that is not sandboxed the application ID it reads from the
name of the systemd user unit the program runs in (sd_pid_get_user_unit), and only from names
that start with "app-". Its rules are written out here as its source has them, for both forms
it has had, and applied to the names this tree installs: the user unit, the unit D-Bus
activation starts (SystemdService=), and the unit systemd's XDG autostart generator makes of
the autostart entry (app-<escaped entry name>@autostart.service), or the scope a desktop that
launches the entry itself puts it in (app-<entry name>-<random>.scope).
"""

import os
import re
import unittest

BUILD_DATA = os.environ.get("NIMBLETRACE_BUILD_DATA_DIR", "")
APPLICATION_ID = os.environ.get("NIMBLETRACE_APPLICATION_ID", "")
BUS_NAME = os.environ.get("NIMBLETRACE_RECEIVER_BUS_NAME", "")
UNIT = os.environ.get("NIMBLETRACE_RECEIVER_UNIT", "")

# 1.16 (Debian 12; the pattern in its binary): one pattern, an ID of at least three elements.
PORTAL_1_16 = [re.compile(
    r"^app-(?:[A-Za-z0-9]+\-)?(.+?\..+?\..+?)(?:[@\-][A-Za-z0-9]*)?(?:-autostart)?"
    r"(?:\.scope|\.service|\.slice)$")]
# 1.18 and later, to 1.19 (_xdp_app_info_host_parse_app_id_from_unit_name): a scope or slice
# pattern first, then a service pattern; what they find is unescaped (cunescape).
PORTAL_1_18 = [
    re.compile(r"^app-(?:[A-Za-z0-9]+\-)?(.+?)(?:\-[A-Za-z0-9]*)(?:\.scope|\.slice)$"),
    re.compile(r"^app-(?:[A-Za-z0-9]+\-)?(.+?)(?:@[A-Za-z0-9]*|\-autostart)?\.service$"),
]


def portal_app_id(unit, patterns):
    """The ID the portal gives a process in `unit`; empty, as the portal's, when none."""
    if not unit.startswith("app-"):
        return ""
    for pattern in patterns:
        match = pattern.match(unit)
        if match:
            return re.sub(r"\\x([0-9a-fA-F]{2})", lambda m: chr(int(m.group(1), 16)),
                          match.group(1))
    return ""


def systemd_escaped(name):
    """unit_name_escape: what a unit name may hold stays; '-' and the rest become \\xNN."""
    return "".join(c if c.isascii() and (c.isalnum() or c in ":_.") else f"\\x{ord(c):02x}"
                   for c in name)


def key(path, name):
    with open(path, encoding="utf-8") as file:
        for line in file:
            if line.startswith(name + "="):
                return line.split("=", 1)[1].strip()
    return None


class PortalAppIdTest(unittest.TestCase):
    def setUp(self):
        self.assertTrue(BUILD_DATA and APPLICATION_ID and BUS_NAME and UNIT, "run through ctest")

    def units(self):
        """Each way the receiver starts, and the unit it then runs in."""
        self.assertTrue(os.path.isfile(os.path.join(BUILD_DATA, "systemd", UNIT)), UNIT)
        activated = key(os.path.join(BUILD_DATA, "dbus", f"{BUS_NAME}.service"),
                        "SystemdService")
        # The entry the window's "Open at login" writes: $XDG_CONFIG_HOME/autostart/<ID>.desktop.
        entry = APPLICATION_ID
        return {
            "the user unit": UNIT,
            "D-Bus activation": activated,
            "the autostart entry, through systemd's generator":
                f"app-{systemd_escaped(entry)}@autostart.service",
            "the autostart entry, launched by the desktop in a scope": f"app-{entry}-4711.scope",
        }

    def test_every_start_gives_the_portal_the_application_id(self):
        for way, unit in self.units().items():
            for version, patterns in (("1.16", PORTAL_1_16), ("1.18", PORTAL_1_18)):
                with self.subTest(way=way, unit=unit, portal=version):
                    self.assertEqual(portal_app_id(unit, patterns), APPLICATION_ID)

    def test_the_rules_tell_the_old_name_apart(self):
        # A rule that gave every name the ID would pass the test above: the old unit name and
        # a launcher's prefix show it reads the name.
        for patterns in (PORTAL_1_16, PORTAL_1_18):
            self.assertEqual(portal_app_id("nimbletrace-receiver.service", patterns), "")
            self.assertEqual(portal_app_id("app-gnome-org.example.Tool-12.scope", patterns),
                             "org.example.Tool")
        self.assertEqual(portal_app_id(r"app-org.example.my\x2dtool@autostart.service",
                                       PORTAL_1_18), "org.example.my-tool")


if __name__ == "__main__":
    unittest.main()
