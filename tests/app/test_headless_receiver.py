# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""End-to-end tests: the headless receiver over real TLS on loopback, a private Xvfb pointer,
and the file or Secret Service store."""

import os
import shutil
import socket
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import (  # noqa: E402
    RECEIVER,
    TEST_PHONE as PHONE,
    TEST_PIN as PIN,
    Controller,
    Receiver,
    ReceiverTestCase,
    message,
    move_pointer,
    pointer_location,
    set_pin,
)


class HeadlessReceiverTest(ReceiverTestCase):
    pointer = "auto"  # the private Xvfb's, through XTEST

    def test_pair_then_resume_and_move_the_pointer_by_the_sent_deltas(self):
        receiver, port, token = self.paired_receiver()
        self.assertEqual(len(token), 44)
        self.assertTrue(token.endswith("="))
        controller = self.controller(Controller.trusted, port, token)
        controller.send(message("resume", token=token, deviceID=PHONE, deviceName="Test Phone"))
        self.assertEqual(controller.read_line(), "ok")
        status = receiver.wait_for("status connected")
        self.assertTrue(status.endswith(" Test Phone"), status)
        move_pointer(300, 200)
        for _ in range(3):
            controller.send(message("move", dx=10, dy=-5))
        controller.send(message("move", dx=0.5, dy=0.5))
        controller.send(message("move", dx=0.5, dy=0.5))
        controller.send(message("heartbeat"))
        deadline = 50
        while pointer_location() != (331, 186) and deadline:
            deadline -= 1
            subprocess.run(["sleep", "0.1"])
        self.assertEqual(pointer_location(), (331, 186))

    def test_unknown_resume_token_is_answered_pair_and_closed(self):
        receiver, port, token = self.paired_receiver()
        controller = self.controller(Controller.trusted, port, token)
        controller.send(message("resume", token="A" * 43 + "="))
        self.assertEqual(controller.read_line(), "pair")
        self.assertTrue(controller.wait_closed())

    def test_heartbeat_as_first_line_is_closed_without_reply(self):
        receiver, port, token = self.paired_receiver()
        controller = self.controller(Controller.trusted, port, token)
        controller.send(message("heartbeat"))
        self.assertTrue(controller.wait_closed())
        self.assertEqual(controller.out.buffer, b"")

    def test_wrong_pin_key_fails_the_handshake(self):
        self.set_pin()
        receiver = self.start_receiver("--open-pairing")
        controller = self.controller(Controller.pairing, receiver.port(), "73914682")
        controller.send(message("pair", code="73914682"))
        self.assertTrue(controller.wait_closed())
        self.assertEqual(controller.out.buffer, b"")

    def test_restart_keeps_the_receiver_id_and_the_trusted_device(self):
        receiver, port, token = self.paired_receiver()
        first_lines = list(receiver.lines)
        self.assertEqual(receiver.stop(), 0)
        again = self.start_receiver()
        port = again.port()
        controller = self.controller(Controller.trusted, port, token)
        controller.send(message("resume", token=token, deviceID=PHONE))
        self.assertEqual(controller.read_line(), "ok")
        self.assertIn("pairing open", first_lines)

    def test_fixed_port_is_kept_across_listener_rebuilds(self):
        self.set_pin()
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            fixed = probe.getsockname()[1]
        receiver = self.start_receiver("--port", str(fixed), "--open-pairing")
        self.assertEqual(receiver.port(), fixed)
        controller, reply = self.pair(fixed)
        self.assertTrue(reply.startswith("paired:"), reply)
        self.assertEqual(receiver.port(), fixed)  # rebuilt without the PIN key, same port
        token = reply[len("paired:"):]
        again = self.controller(Controller.trusted, fixed, token)
        again.send(message("resume", token=token))
        self.assertEqual(again.read_line(), "ok")
        self.assertFalse(any(line.startswith("status failed") for line in receiver.lines))

    def test_output_is_exactly_the_event_lines(self):
        receiver, port, token = self.paired_receiver()
        self.assertEqual(receiver.stop(), 0)
        allowed = ("pointer ", "advertising ", "listening ", "status ", "pairing open",
                   "pairing closed")
        for line in receiver.lines:
            self.assertTrue(line.startswith(allowed), line)
            self.assertNotIn(token, line)
            self.assertNotIn(PIN, line)
        self.assertIn("pairing closed", receiver.lines)


class HeadlessReceiverSecretServiceTest(HeadlessReceiverTest):
    """The same flows with the secrets in the private gnome-keyring."""

    store = "secret-service"


class SetPINCommandTest(ReceiverTestCase):
    def test_rules_and_messages(self):
        cases = [
            ("valid", PIN, 0, ""),
            ("too short", "4820193", 1, "Use 8–12 unpredictable digits; avoid repeated or sequential patterns."),
            ("sequential", "12345678", 1, "Use 8–12 unpredictable digits; avoid repeated or sequential patterns."),
            ("empty", "", 1, "Use 8–12 unpredictable digits; avoid repeated or sequential patterns."),
        ]
        for name, pin, code, error in cases:
            with self.subTest(name):
                result = set_pin(RECEIVER, self.data_home, pin, "--secret-store", "file")
                self.assertEqual(result.returncode, code)
                self.assertEqual(result.stderr.strip(), error)
                self.assertEqual(result.stdout, "")

    def test_storage_failure_is_reported(self):
        folder = os.path.join(self.data_home, "io.nimbletrace.receiver")
        with open(folder, "w") as blocker:  # a file where the folder must go
            blocker.write("x")
        result = set_pin(RECEIVER, self.data_home, PIN, "--secret-store", "file")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.strip(), "Nimbletrace Receiver could not save this PIN: its secret store did not take it, so the previous PIN stays in use.")

    def test_open_pairing_without_a_pin_fails_clearly(self):
        receiver = Receiver(RECEIVER, self.data_home, "--secret-store", "file", "--open-pairing")
        receiver.process.wait(timeout=20)
        self.assertIn("Connection PIN", receiver.process.stderr.read().decode())
        self.assertEqual(receiver.stop(), 1)

    def test_bad_options_are_refused(self):
        for options in (["--port", "70000"], ["--secret-store", "cloud"], ["--frobnicate"]):
            with self.subTest(options):
                result = subprocess.run([RECEIVER, *options], capture_output=True, text=True, timeout=20)
                self.assertEqual(result.returncode, 2)
                self.assertIn("nimbletrace-receiver:", result.stderr)


class WindowProgramTest(ReceiverTestCase):
    def test_a_window_start_without_the_window_program_fails_clearly(self):
        """A receiver copied away from its window program cannot open the window."""
        alone = os.path.join(self.data_home, "bin", "nimbletrace-receiver")
        os.makedirs(os.path.dirname(alone))
        shutil.copy(RECEIVER, alone)
        result = subprocess.run([alone], capture_output=True, text=True, timeout=20,
                                env=dict(os.environ, DISPLAY=os.environ.get("DISPLAY", ":0")))
        self.assertEqual(result.returncode, 1)
        self.assertIn("nimbletrace-receiver: could not start the window program", result.stderr)
        self.assertIn("No such file or directory", result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
