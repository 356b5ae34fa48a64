# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The reference controller as a person uses it, with everything real: the avahi-daemon of
the test services, a private Xvfb, the headless receiver posting through XTest. It browses,
pairs with the PIN, resumes by receiver ID, moves the pointer, clicks and scrolls into a test
window, and resumes with its kept token after the receiver restarts."""

import os
import re
import stat
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import (  # noqa: E402
    CONTROLLER,
    TEST_PIN,
    WRONG_PIN,
    LineReader,
    ReceiverTestCase,
    move_pointer,
    pointer_location,
)

UUID = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")


class TestWindow:
    """An xev window at the top left corner that prints every button event it gets."""

    def __init__(self):
        self.process = subprocess.Popen(
            ["xev", "-geometry", "400x300+0+0", "-name", "nimbletrace-e2e", "-event", "button"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.out = LineReader(self.process.stdout)
        deadline = time.monotonic() + 10
        while "IsViewable" not in subprocess.run(
                ["xwininfo", "-name", "nimbletrace-e2e"], capture_output=True, text=True).stdout:
            if time.monotonic() > deadline:
                raise AssertionError("the test window never showed")
            time.sleep(0.05)

    def buttons(self, count: int, timeout: float = 5.0) -> list:
        """The next `count` button events as ("press" | "release", button number)."""
        events = []
        deadline = time.monotonic() + timeout
        kind = None
        while len(events) < count:
            line = self.out.read_line(max(0.01, deadline - time.monotonic()))
            if line is None:
                break
            if line.startswith("ButtonPress"):
                kind = "press"
            elif line.startswith("ButtonRelease"):
                kind = "release"
            elif kind and (found := re.search(r"button (\d+),", line)):
                events.append((kind, int(found.group(1))))
                kind = None
        return events

    def close(self):
        self.process.kill()
        self.process.wait()
        self.process.stdout.close()


class ControllerEndToEndTest(ReceiverTestCase):
    pointer = "x11"
    required_programs = ("NIMBLETRACE_CONTROLLER",)

    def setUp(self):
        super().setUp()
        if os.environ.get("NIMBLETRACE_TEST_AVAHI") != "1":
            self.fail("NIMBLETRACE_TEST_AVAHI is not 1: run under scripts/test, which starts a "
                      "loopback-only avahi-daemon")
        self.state_home = os.path.join(self.data_home, "controller-state")
        self.env = dict(os.environ, XDG_STATE_HOME=self.state_home)
        self.env.pop("NIMBLETRACE_TOKEN", None)
        self.env.pop("NIMBLETRACE_PIN", None)
        self.receiver = None

    def listening_receiver(self, *options: str) -> int:
        """Starts the receiver; the port it listens on."""
        self.receiver = self.start_receiver(*options)
        return self.receiver.port()

    def controller(self, *arguments: str, pin: str = None, **run_options):
        env = dict(self.env, NIMBLETRACE_PIN=pin) if pin else self.env
        return subprocess.run([CONTROLLER, *arguments, "--linger-ms", "300"], env=env,
                              capture_output=True, text=True, timeout=30, **run_options)

    def browse_until_listed(self, port: int) -> list:
        """browse's line for the receiver on `port`, split into its fields, once DNS-SD has the
        advertisement of that listener."""
        deadline = time.monotonic() + 10
        while True:
            result = self.controller("browse")
            self.assertEqual(result.returncode, 0, result.stderr)
            for line in result.stdout.splitlines():
                fields = line.split("\t")
                self.assertEqual(len(fields), 4, line)
                if fields[2] == str(port):
                    return fields
            self.assertLess(time.monotonic(), deadline, "never listed:\n" + result.stdout)
            time.sleep(0.1)

    def wait_for_pointer(self, expected):
        deadline = time.monotonic() + 5
        while pointer_location() != expected and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertEqual(pointer_location(), expected)

    def test_browse_pair_resume_drive_the_pointer_and_resume_after_a_restart(self):
        self.set_pin()
        name, host, _, receiver_id = self.browse_until_listed(
            self.listening_receiver("--open-pairing"))
        self.assertTrue(name)
        self.assertEqual(host, "127.0.0.1")
        self.assertRegex(receiver_id, UUID)

        refused = self.controller("pair", "--receiver", receiver_id, pin=WRONG_PIN,
                                  stdin=subprocess.DEVNULL)
        self.assertNotIn(refused.returncode, (0, 2), refused.stderr)
        self.assertIn("did not accept this PIN", refused.stderr)

        paired = self.controller("pair", "--receiver", receiver_id, "--device-name", "E2E Phone",
                                 pin=TEST_PIN, stdin=subprocess.DEVNULL)
        self.assertEqual((paired.returncode, paired.stdout), (0, "paired:\n"), paired.stderr)
        token_path = os.path.join(self.state_home, "nimbletrace-controller",
                                  receiver_id + ".token")
        self.assertEqual(stat.S_IMODE(os.stat(token_path).st_mode), 0o600)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(token_path)).st_mode), 0o700)
        with open(token_path) as file:
            token, device_id, device_name = file.read().splitlines()
        self.assertEqual(len(token), 44)
        self.assertRegex(device_id.lower(), UUID)  # the random ID it paired with, kept for resume
        self.assertEqual(device_name, "E2E Phone")

        # Pairing rebuilt the listener on a new port, advertised anew; an ID is found as soon as
        # DNS-SD has it, so wait for the new port rather than race its advertisement.
        self.receiver.wait_for("pairing closed")
        self.browse_until_listed(self.receiver.port())
        window = TestWindow()
        self.addCleanup(window.close)
        move_pointer(100, 100)
        session = self.controller("resume", "--receiver", receiver_id, input="\n".join([
            "move 10 5", "move 0.5 0.25", "move 0.5 0.25", "move 0.5 0.25", "move 0.5 0.25",
            "move -3 7", "jump 1 2", "click left", "click right", "down left", "up left",
            "scroll 0 100", "heartbeat", ""]))
        self.assertEqual((session.returncode, session.stdout), (0, "ok\n"), session.stderr)
        self.assertIn("line 7: unknown command \"jump\"", session.stderr)
        # The resume presented the paired device again: its record keeps the paired name.
        self.assertTrue(self.receiver.wait_for("status connected ").endswith(" E2E Phone"))
        self.wait_for_pointer((109, 113))
        self.assertEqual(window.buttons(10), [
            ("press", 1), ("release", 1), ("press", 3), ("release", 3), ("press", 1),
            ("release", 1), ("press", 5), ("release", 5), ("press", 5), ("release", 5)])

        self.receiver.stop()
        self.browse_until_listed(self.listening_receiver())
        again = self.controller("resume", "--receiver", receiver_id.upper(), input="move 1 -1\n")
        self.assertEqual((again.returncode, again.stdout), (0, "ok\n"), again.stderr)
        self.wait_for_pointer((110, 112))


if __name__ == "__main__":
    unittest.main()
