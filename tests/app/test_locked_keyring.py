# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""A keyring locked when the receiver starts is waited out: the receiver says so, does not
listen, writes nothing and tells every verb that the keyring is locked; once the keyring is
unlocked it listens within two seconds with the same identity, PIN and devices, without a
restart. Runs its own gnome-keyring on a private session bus, so locking it disturbs no other
test."""

import os
import subprocess
import time
import unittest

from receiver_harness import (IDENTITY_ITEM, TEST_PIN, PrivateSessionBus, ReceiverTestCase,
                              drain, latest_port, stop_process)

KEYRING_DRIVER = os.environ.get("NIMBLETRACE_KEYRING_DRIVER", "")
PASSWORD = "nimbletrace-locked-keyring-test"
LOCKED = "The keyring is locked (or cannot be read), so Nimbletrace Receiver changed nothing."


class PrivateKeyringTestCase(ReceiverTestCase):
    """A gnome-keyring of the test's own, with its login collection unlocked behind the default
    alias, on a private session bus."""

    store = "secret-service"
    required_programs = ("NIMBLETRACE_KEYRING_DRIVER",)

    def setUp(self):
        super().setUp()
        self.bus = self.use_private_bus()
        self.extra_env.update(XDG_DATA_HOME=self.data_home, HOME=self.data_home, DISPLAY="")
        keyring_env = dict(os.environ, **self.extra_env)
        self.keyring = subprocess.Popen(
            ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=keyring_env)
        self.keyring.stdin.write(PASSWORD.encode())
        self.keyring.stdin.close()
        self.addCleanup(stop_process, self.keyring)
        deadline = time.monotonic() + 30
        while self.driver("modified").returncode != 0:
            self.assertLess(time.monotonic(), deadline, "gnome-keyring did not come up")
            time.sleep(0.1)

    def driver(self, command: str, input_text: str = ""):
        return subprocess.run([KEYRING_DRIVER, command], input=input_text, capture_output=True,
                              text=True, timeout=20, env=dict(os.environ, **self.extra_env))

    def lookup(self, item) -> str:
        """The item's secret in the keyring, or an empty text."""
        return subprocess.run(
            ["secret-tool", "lookup", "service", item[0], "account", item[1]],
            capture_output=True, text=True, timeout=20,
            env=dict(os.environ, **self.extra_env)).stdout


class LockedKeyringTest(PrivateKeyringTestCase):
    def identity(self) -> str:
        return self.lookup(IDENTITY_ITEM)

    def test_a_locked_keyring_is_waited_out_without_a_write_or_a_restart(self):
        receiver, _, token = self.paired_receiver()
        receiver.stop()
        identity = self.identity()
        self.assertTrue(identity)
        modified = self.driver("modified").stdout
        self.assertGreaterEqual(len(modified.splitlines()), 3, modified)  # identity, PIN, devices

        self.assertEqual(self.driver("lock").returncode, 0)
        receiver = self.start_receiver()
        self.assertTrue(receiver.wait_for("status ").startswith(
            "status failed Nimbletrace Receiver could not read its keyring"), receiver.lines)
        for verb in (["--open-pairing"], ["--forget-all", "--yes"]):
            with self.subTest(verb[0]):
                result = self.run_command(*verb)
                self.assertEqual(result.returncode, 1)
                self.assertTrue(result.stderr.startswith(LOCKED), result.stderr)
        result = self.run_command("--set-pin", input_text="59173820\n")
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stderr.startswith(LOCKED), result.stderr)
        time.sleep(1.1)  # Modified counts seconds: a write now would show
        drain(receiver)
        self.assertFalse([line for line in receiver.lines if line.startswith("listening ")])

        self.assertEqual(self.driver("unlock", PASSWORD + "\n").returncode, 0)
        unlocked_at = time.monotonic()
        receiver.wait_for("listening ", timeout=2.0)
        self.assertLess(time.monotonic() - unlocked_at, 2.0)
        self.assertEqual(self.driver("modified").stdout, modified, "written while locked")
        self.assertEqual(self.identity(), identity)
        self.assert_serving(receiver, token)
        self.assertEqual(self.run_command("--open-pairing").returncode, 0, "the PIN was lost")


if __name__ == "__main__":
    unittest.main()
