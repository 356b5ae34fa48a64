# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""Two users of one computer, as README's firewall recipe has them: each with a session bus,
data, config and X display of their own, and a port of the firewall profiles' range saved.
Both receivers listen on their own port and are advertised under distinct names by the
avahi-daemon of the test services, and each user's phone moves only that user's pointer."""

import os
import re
import shutil
import socket
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import (  # noqa: E402
    RECEIVER,
    PrivateSessionBus,
    ReceiverTestCase,
    fresh_data_home,
    message,
    shutil_rmtree,
)
from test_pointer import PrivateXvfb, XPointer  # noqa: E402

# The range the firewall profiles open (data/firewall).
SHARED_PORTS = range(47320, 47330)


def free_shared_ports(count: int) -> list:
    """Ports of the range that nothing listens on now (other tests may hold some)."""
    found = []
    for port in SHARED_PORTS:
        with socket.socket(socket.AF_INET6) as probe:
            probe.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
            probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                probe.bind(("::", port))
            except OSError:
                continue
        found.append(port)
    return found[:count]


def resolved_port(name: str) -> str:
    """The port the DNS-SD daemon resolves the service `name` to, as a phone would find it:
    one name resolved, since the shared daemon may list many other tests' services."""
    found = subprocess.run(
        ["gdbus", "call", "--system", "--timeout", "10", "--dest", "org.freedesktop.Avahi",
         "--object-path", "/", "--method", "org.freedesktop.Avahi.Server.ResolveService", "--",
         "-1", "-1", name, "_nimbletrace._tcp", "local", "-1", "0"],
        capture_output=True, text=True, timeout=30)
    port = re.search(r"uint16 (\d+)", found.stdout)
    return port.group(1) if port else found.stderr.strip()


@unittest.skipIf(shutil.which("gdbus") is None, "gdbus is not installed")
class TwoUsersTest(ReceiverTestCase):
    pointer = "x11"

    def user(self) -> dict:
        home = fresh_data_home()
        self.addCleanup(shutil_rmtree, home)
        bus = PrivateSessionBus()
        self.addCleanup(bus.stop)
        display = PrivateXvfb()
        self.addCleanup(display.stop)
        return {"home": home, "display": display,
                "env": dict(bus.env, DISPLAY=display.display_name)}

    def save_port(self, user: dict, port: int):
        env = dict(os.environ, XDG_DATA_HOME=user["home"],
                   XDG_CONFIG_HOME=os.path.join(user["home"], "config"), **user["env"])
        saved = subprocess.run([RECEIVER, "--set-port", str(port)], env=env, capture_output=True,
                               text=True, timeout=30)
        self.assertEqual(saved.returncode, 0, saved.stderr)

    def test_each_user_s_receiver_has_its_port_and_name_and_moves_only_its_pointer(self):
        ports = free_shared_ports(2)
        if len(ports) < 2:
            self.skipTest("fewer than two ports of the range are free on this machine")
        users = [self.user(), self.user()]
        for user, port in zip(users, ports):
            self.save_port(user, port)
            receiver, listening, token = self.paired_receiver(user["home"], user["env"])
            self.assertEqual(listening, port, "the saved port")
            user.update(receiver=receiver, token=token, port=port,
                        pointer=XPointer(user["display"].display_name))

        names = []
        for user in users:
            line = user["receiver"].wait_for("advertising ", timeout=20)
            self.assertFalse(line.startswith("advertising unavailable"), line)
            names.append(line[len("advertising "):])
        self.assertNotEqual(names[0], names[1], "the phone could not tell them apart")
        # Each name leads a phone to its own user's port.
        for name, user in zip(names, users):
            self.assertEqual(resolved_port(name), str(user["port"]), name)

        for index, mover in enumerate(users):
            other = users[1 - index]
            start, other_start = mover["pointer"].location(), other["pointer"].location()
            controller = self.resume(mover["port"], mover["token"])
            controller.send(message("move", dx=12, dy=7))
            expected = (start[0] + 12, start[1] + 7)
            self.assertEqual(mover["pointer"].wait_for(mover["pointer"].location, expected),
                             expected)
            controller.close()
            self.assertEqual(other["pointer"].location(), other_start,
                             "another user's phone moved this pointer")


if __name__ == "__main__":
    unittest.main()
