# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""A listener that cannot be built is tried again until one listens: the saved port held by
another program. Meanwhile the status says failed, never waiting, and ListeningPort is 0; once
the cause is gone the receiver listens again within 5 s without a restart. A store that cannot
be read while the receiver serves never takes the listener away."""

import os
import re
import socket
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import ReceiverTestCase, drain, latest_port, secret_folder  # noqa: E402
from test_saved_port import free_port_in  # noqa: E402

RECOVERY_SECONDS = 5.0
RETRY_ADVICE = ("The receiver tries again by itself; free the port, or choose another with "
                "nimbletrace-receiver set-port.")


def hold_port(port: int) -> socket.socket:
    """A listening socket on the port, bound the way the receiver binds it."""
    holder = socket.socket(socket.AF_INET6)
    holder.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
    holder.bind(("::", port))
    holder.listen()
    return holder


class ListenerRecoveryTest(ReceiverTestCase):
    def setUp(self):
        super().setUp()
        self.use_private_bus()  # for --status and the pairing-window verbs
        self.set_pin()

    def status_lines(self) -> list:
        result = self.run_command("--status")
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.splitlines()

    def assert_failed_and_not_listening(self, expected_status: str):
        lines = self.status_lines()
        self.assertEqual(lines[0], expected_status)
        self.assertFalse([line for line in lines if line.startswith("listening")], lines)

    def assert_never_waiting_while_not_listening(self, receiver):
        """Between each failure and the next listener, no line said waiting (a new listener's
        ready report prints the status first, then its listening line)."""
        listening = True
        lines = receiver.lines
        for number, line in enumerate(lines):
            if line.startswith("status failed"):
                listening = False
            elif line.startswith("listening"):
                listening = True
            elif line == "status waiting":
                becomes_ready = number + 1 < len(lines) and lines[number + 1].startswith("listening")
                self.assertTrue(listening or becomes_ready,
                                f"waiting while nothing listened: {lines}")

    def wait_listening_and_waiting(self, receiver, port=None):
        """Within 5 s, the listening line; the status said waiting just before it."""
        readable = time.monotonic()
        listening = receiver.wait_for("listening", timeout=RECOVERY_SECONDS)
        self.assertLess(time.monotonic() - readable, RECOVERY_SECONDS)
        if port is not None:
            self.assertEqual(listening, f"listening {port}")
        self.assertEqual(receiver.lines[-2], "status waiting", receiver.lines)

    def test_a_held_saved_port_is_listened_on_once_it_is_freed(self):
        port = free_port_in(47000, 47999)
        holder = hold_port(port)
        try:
            result = self.run_command("--set-port", str(port))
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn(f"port {port} is in use right now", result.stderr)
            self.assertIn("nimbletrace-receiver set-port ", result.stderr)

            receiver = self.start_receiver()
            expected = receiver.wait_for("status ")
            # The message names a port of the firewall profiles' range that is free.
            named = re.fullmatch(
                f"status failed The receiver could not listen on port {port}: Address already in "
                r"use\. Port (\d+) is free, in the range 47320-47329 that the firewall profiles "
                r"open\. " + re.escape(RETRY_ADVICE), expected)
            self.assertIsNotNone(named, expected)
            self.assertTrue(47320 <= int(named.group(1)) <= 47329, expected)
            time.sleep(3)  # several retries fail meanwhile
            self.assert_failed_and_not_listening(expected)
            drain(receiver)
            self.assertEqual(receiver.lines.count(expected), 1, "the failure was repeated")
        finally:
            holder.close()
        self.wait_listening_and_waiting(receiver, port)
        self.assertIn(f"listening {port}", self.status_lines())
        self.assert_never_waiting_while_not_listening(receiver)

        # A free port saves without a warning.
        self.assertEqual(receiver.stop(), 0)
        result = self.run_command("--set-port", str(port))
        self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_a_store_that_cannot_be_read_while_serving_never_takes_the_listener_away(self):
        """Opening the pairing window is refused; closing it rebuilds the listener from the
        keys read before; the controller stays and resumes throughout."""
        first, port, token = self.paired_receiver()
        connected = self.resume(port, token)
        receiver = first
        receiver.wait_for("status connected")
        folder = secret_folder(self.data_home)
        cases = [
            ("opening the pairing window", None, "--open-pairing", 1, None),
            ("closing the pairing window", "--open-pairing", "--close-pairing", 0,
             "pairing closed"),
        ]
        for name, arrange, trigger, exit_status, event in cases:
            with self.subTest(name):
                if arrange:
                    self.assertEqual(self.run_command(arrange).returncode, 0)
                    receiver.wait_for("listening")
                os.rename(folder, folder + ".aside")
                with open(folder, "w") as blocker:  # unreadable, yet not empty
                    blocker.write("in the way")
                try:
                    result = self.run_command(trigger)
                    self.assertEqual(result.returncode, exit_status, result.stderr)
                    if event:
                        receiver.wait_for(event)
                    self.assertFalse(connected.wait_closed(0.5), "the controller was dropped")
                    self.assert_serving(receiver, token)
                    connected = self.resume(latest_port(receiver), token)
                    lines = self.status_lines()
                    self.assertTrue(lines[0].startswith("status connected"), lines)
                    self.assertIn(f"listening {latest_port(receiver)}", lines)
                finally:
                    os.remove(folder)
                    os.rename(folder + ".aside", folder)
                drain(receiver)
                self.assertFalse([line for line in receiver.lines
                                  if line.startswith("status failed")], receiver.lines)
                connected = self.resume(latest_port(receiver), token)  # readable again

if __name__ == "__main__":
    unittest.main(verbosity=2)
