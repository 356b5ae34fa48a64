# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""A port saved with --set-port holds for the whole life of the receiver: at start, after
every listener rebuild a pairing-window change makes (opened at start, opened and closed from
outside, closed by a pairing), and after a restart; --port overrides it for one run only."""

import os
import socket
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import ReceiverTestCase, drain  # noqa: E402


def free_port_in(first: int, last: int) -> int:
    """A port no socket holds on this machine, so the saved port can always be bound."""
    for port in range(first, last + 1):
        try:
            with socket.socket(socket.AF_INET6) as probe:
                probe.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
                probe.bind(("::", port))
            return port
        except OSError:
            continue
    raise AssertionError(f"no free port from {first} to {last}")


class SavedPortTest(ReceiverTestCase):
    def setUp(self):
        super().setUp()
        self.use_private_bus()  # for the pairing-window verbs
        self.set_pin()
        self.saved = free_port_in(47000, 47999)
        result = self.run_command("--set-port", str(self.saved))
        self.assertEqual(result.returncode, 0, result.stderr)

    def assert_rebuilt_on_saved_port(self, receiver, event: str):
        """The listener the rebuild after `event` makes, and every one before it, use the
        saved port."""
        receiver.wait_for(event)
        self.assertEqual(receiver.port(), self.saved, f"after {event}")
        drain(receiver)
        ports = {int(line.split()[1]) for line in receiver.lines if line.startswith("listening ")}
        self.assertEqual(ports, {self.saved})

    def test_pairing_window_changes_and_a_restart_keep_the_saved_port(self):
        receiver = self.start_receiver("--open-pairing")
        self.assert_rebuilt_on_saved_port(receiver, "pairing open")

        controller, reply = self.pair(self.saved)
        self.assertTrue(reply and reply.startswith("paired:"), reply)
        controller.close()
        self.assert_rebuilt_on_saved_port(receiver, "pairing closed")

        self.assertEqual(self.run_command("--open-pairing").returncode, 0)
        self.assert_rebuilt_on_saved_port(receiver, "pairing open")
        self.assertEqual(self.run_command("--close-pairing").returncode, 0)
        self.assert_rebuilt_on_saved_port(receiver, "pairing closed")
        self.assertEqual(receiver.stop(), 0)

        restarted = self.start_receiver()
        self.assertEqual(restarted.port(), self.saved)

    def test_port_option_overrides_the_saved_port_for_one_run(self):
        once = self.start_receiver("--port", "0")
        self.assertNotEqual(once.port(), self.saved)
        self.assertEqual(once.stop(), 0)
        self.assertEqual(self.start_receiver().port(), self.saved)

    def test_saving_zero_gives_the_choice_back_to_the_system(self):
        self.assertEqual(self.run_command("--set-port", "0").returncode, 0)
        self.assertNotEqual(self.start_receiver().port(), self.saved)

    def test_bad_ports_are_refused_and_the_saved_one_stays(self):
        for bad in ("http", "80", "65536", "-1", ""):
            with self.subTest(port=bad):
                result = self.run_command("--set-port", bad)
                self.assertEqual(result.returncode, 2)
                self.assertIn("set-port needs a port number from 1024 to 65535", result.stderr)
        self.assertEqual(self.start_receiver().port(), self.saved)


if __name__ == "__main__":
    unittest.main()
