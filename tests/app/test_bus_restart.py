# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The session bus ends and a new one starts at the same address, as when a session's bus
daemon is restarted: the same receiver process owns its name again within 5 s and the verbs
reach it, and a second receiver started while the bus was away, or after it returned, is
refused by the instance lock in $XDG_RUNTIME_DIR."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import ReceiverTestCase  # noqa: E402

RECLAIM_SECONDS = 5.0
SERVICE = "io.nimbletrace.Receiver"
ALREADY_RUNNING = "Nimbletrace Receiver is already running."


class BusRestartTest(ReceiverTestCase):
    def setUp(self):
        super().setUp()
        self.bus = self.use_private_bus()
        # As a session's own address reads: the path alone. With the first daemon's guid in it,
        # libdbus would rightly refuse the new daemon.
        self.extra_env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + self.bus.socket_path
        self.set_pin()

    def name_owner_pid(self):
        """The process that owns the receiver's name, or None while nobody does."""
        result = subprocess.run(
            ["gdbus", "call", "--address", self.bus.address, "--dest", "org.freedesktop.DBus",
             "--object-path", "/org/freedesktop/DBus",
             "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", SERVICE],
            capture_output=True, text=True, timeout=10)
        if result.returncode != 0:
            return None
        return int(result.stdout.strip().strip("(),").split()[-1])

    def assert_second_receiver_refused(self):
        second = self.start_receiver()
        self.assertEqual(second.process.wait(timeout=20), 1)
        self.assertEqual(second.process.stderr.read().decode().strip(), ALREADY_RUNNING)
        self.assertEqual(second.process.stdout.read(), b"", "the second receiver started")

    def test_the_same_receiver_owns_its_name_again_and_no_second_one_starts(self):
        receiver = self.start_receiver()
        receiver.port()
        pid = receiver.process.pid
        self.assertEqual(self.name_owner_pid(), pid)

        for round_number in range(2):  # the new connection is watched as the first was
            with self.subTest(restart=round_number + 1):
                self.bus.kill()
                self.assert_second_receiver_refused()  # while the bus is away
                self.assertEqual(receiver.process.poll(), None, "the receiver ended with its bus")

                self.bus.restart()
                restarted = time.monotonic()
                while self.name_owner_pid() != pid:
                    self.assertLess(time.monotonic() - restarted, RECLAIM_SECONDS,
                                    "the name was not owned again")
                    time.sleep(0.1)

                status = self.run_command("--status")
                self.assertEqual(status.returncode, 0, status.stderr)
                self.assertEqual(status.stdout.splitlines()[0], "status waiting")
                # Calls in, and the receiver's own signals out, both on the new connection.
                watch = subprocess.Popen(
                    ["gdbus", "monitor", "--address", self.bus.address, "--dest", SERVICE],
                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
                self.addCleanup(watch.kill)
                time.sleep(0.5)
                self.assertEqual(self.run_command("--open-pairing").returncode, 0)
                receiver.wait_for("pairing open")
                time.sleep(0.5)
                watch.kill()
                seen = watch.communicate(timeout=10)[0]
                self.assertIn("PairingWindowOpen", seen)
                self.assertEqual(self.run_command("--close-pairing").returncode, 0)
                receiver.wait_for("pairing closed")

                self.assert_second_receiver_refused()  # and once it is back
        self.assertEqual(receiver.stop(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
