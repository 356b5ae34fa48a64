# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""What the window and the status icon say about the receiver's readiness, read through AT-SPI
and the icon's bus properties: with no DNS-SD daemon the status panel warns that phones cannot
find the computer and the icon asks for attention; a daemon that starts makes both show the
name phones list. The daemon is a private avahi-daemon on a private system bus, so the one the
other tests share is never touched."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from test_diagnostics import PrivateSystemBus, can_run_a_private_avahi  # noqa: E402
from test_status_icon import ITEM, ITEM_PATH, FakeTray  # noqa: E402
from test_window_end_to_end import (  # noqa: E402
    AccessibleWindowTestCase,
    Window,
    quit_receiver,
    setUpModule,
    tearDownModule,
    user_environment,
    wait_until,
)

__all__ = ["setUpModule", "tearDownModule"]  # the accessibility bus of the module

NO_DAEMON_WARNING = ("The network discovery service (avahi-daemon) is not running. Start it with "
                     "“sudo systemctl enable --now avahi-daemon”; phones list this computer as "
                     "soon as it runs.")
# How soon both views follow a daemon that has started.
FOLLOW_SECONDS = 2.0


@unittest.skipIf(not os.environ.get("NIMBLETRACE_FAKE_TRAY"), "no fake tray built")
@unittest.skipIf(can_run_a_private_avahi(), can_run_a_private_avahi())
class DiscoveryReadinessTest(AccessibleWindowTestCase):
    def setUp(self):
        super().setUp()
        self.system_bus = PrivateSystemBus()
        self.addCleanup(self.system_bus.stop)
        self.env = user_environment(self.root,
                                    {"DBUS_SYSTEM_BUS_ADDRESS": self.system_bus.address})
        self.tray = FakeTray(self.env)
        self.addCleanup(self.tray.stop)
        self.addCleanup(quit_receiver, self.env)
        self.window = Window(self.root, self.port, self.env)
        self.addCleanup(self.window.stop)
        self.item = self.tray.registered_service(timeout=20)

    def item_property(self, name: str) -> str:
        found = subprocess.run(
            ["gdbus", "call", "--session", "--dest", self.item, "--object-path", ITEM_PATH,
             "--method", "org.freedesktop.DBus.Properties.Get", ITEM, name],
            capture_output=True, text=True, env=self.env, timeout=30)
        self.assertEqual(found.returncode, 0, found.stderr)
        return found.stdout.strip()

    def advertised_name(self) -> str:
        status = subprocess.run([os.environ["NIMBLETRACE_RECEIVER"], "status"], env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=30)
        lines = [line for line in status.stdout.splitlines() if line.startswith("advertising ")]
        return lines[0][len("advertising "):] if lines else ""

    def avahi_answers(self) -> bool:
        state = subprocess.run(
            ["gdbus", "call", "--system", "--dest", "org.freedesktop.Avahi", "--object-path", "/",
             "--method", "org.freedesktop.Avahi.Server.GetState"], capture_output=True, text=True,
            timeout=10, env=dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.system_bus.address))
        return state.stdout.strip() == "(2,)"

    def test_no_daemon_warns_in_panel_and_icon_then_a_starting_daemon_shows_the_name(self):
        self.window.node("Phones cannot find this computer")
        self.window.node(NO_DAEMON_WARNING)
        wait_until(lambda: self.item_property("Status") == "(<'NeedsAttention'>,)",
                   what="the icon in its attention state")
        self.assertIn("Phones cannot find this computer: " + NO_DAEMON_WARNING,
                      self.item_property("ToolTip"))

        self.system_bus.start_avahi()
        wait_until(self.avahi_answers, timeout=20, what="the private avahi-daemon")
        ready = time.monotonic()
        line = wait_until(lambda: next((node.name for node in self.window.nodes()
                                        if node.name.startswith("Phones list this computer as ")),
                                       None), timeout=FOLLOW_SECONDS, what="the advertised name")
        wait_until(lambda: self.item_property("Status") == "(<'Active'>,)",
                   timeout=max(0.1, FOLLOW_SECONDS - (time.monotonic() - ready)),
                   what="the icon out of its attention state")
        name = self.advertised_name()
        self.assertTrue(name, "the receiver says it advertises")
        self.assertEqual(line, f"Phones list this computer as “{name}”.")
        self.assertIn(line, self.item_property("ToolTip"))
        self.assertEqual(self.window.nodes("Phones cannot find this computer"), [])


if __name__ == "__main__":
    unittest.main()
