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
                              drain, latest_port, message, stop_process)

KEYRING_DRIVER = os.environ.get("NIMBLETRACE_KEYRING_DRIVER", "")
KEYRING_UNLOCK = os.environ.get("NIMBLETRACE_KEYRING_UNLOCK", "")
PASSWORD = "nimbletrace-locked-keyring-test"
LOCKED = "The keyring is locked (or cannot be read), so Nimbletrace Receiver changed nothing."


class PrivateKeyringTestCase(ReceiverTestCase):
    """A gnome-keyring of the test's own, with its login collection unlocked behind the default
    alias, on a private session bus."""

    store = "secret-service"
    required_programs = ("NIMBLETRACE_KEYRING_DRIVER", "NIMBLETRACE_KEYRING_UNLOCK")

    def setUp(self):
        super().setUp()
        self.bus = self.use_private_bus()
        self.extra_env.update(XDG_DATA_HOME=self.data_home, HOME=self.data_home, DISPLAY="")
        self.start_keyring()
        self.wait_for_keyring(30)

    def wait_for_keyring(self, seconds: float):
        deadline = time.monotonic() + seconds
        while self.driver("modified").returncode != 0:
            self.assertLess(time.monotonic(), deadline, "gnome-keyring did not come up")
            time.sleep(0.05)

    def start_keyring(self, unlocked: bool = True):
        """gnome-keyring on the test's bus, its login collection unlocked or locked."""
        self.keyring = subprocess.Popen(
            ["gnome-keyring-daemon", "--foreground", "--components=secrets"] +
            (["--unlock"] if unlocked else []),
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=dict(os.environ, **self.extra_env))
        if unlocked:
            self.keyring.stdin.write(PASSWORD.encode())
        self.keyring.stdin.close()
        self.addCleanup(stop_process, self.keyring)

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

    def test_a_keyring_locked_while_serving_keeps_the_listener_and_refuses_every_change(self):
        receiver, port, token = self.paired_receiver()
        controller = self.resume(latest_port(receiver), token)
        listed = self.run_command("devices")
        self.assertEqual(listed.returncode, 0, listed.stderr)
        device_id = listed.stdout.split()[0]
        modified = self.driver("modified").stdout

        self.assertEqual(self.driver("lock").returncode, 0)
        refused = {
            "pair open": self.run_command("pair", "open"),
            "set-pin": self.run_command("set-pin", input_text="59173820\n"),
            "forget": self.run_command("forget", device_id),
            "forget-all": self.run_command("forget-all", "--yes"),
            "devices": self.run_command("devices"),
        }
        for verb, result in refused.items():
            with self.subTest(verb):
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertTrue(result.stderr.startswith(LOCKED), result.stderr)
        self.assertIn("locked", self.run_command("status").stdout)
        controller.send(message("move", dx=3, dy=4))
        self.assertFalse(controller.wait_closed(0.5), "the locked keyring dropped the controller")
        controller.close()
        drain(receiver)
        self.assertFalse([line for line in receiver.lines if line.startswith("status failed")],
                         receiver.lines)
        self.assert_serving(receiver, token)  # it disconnected and resumes: still listening
        time.sleep(1.1)  # Modified counts seconds: a write now would show
        self.assertEqual(self.driver("modified").stdout, modified, "written while locked")

        self.assertEqual(self.driver("unlock", PASSWORD + "\n").returncode, 0)
        deadline = time.monotonic() + 5
        while self.run_command("devices").returncode != 0:
            self.assertLess(time.monotonic(), deadline, "the unlock went unnoticed")
            time.sleep(0.2)
        self.assertEqual(self.run_command("devices").stdout.split()[0], device_id)

    def unlock_request_on_the_bus(self) -> str:
        """What a bus monitor saw of the Secret Service's Unlock while the window's request
        ran."""
        env = dict(os.environ, **self.extra_env)
        monitor = subprocess.Popen(
            ["dbus-monitor", "--session",
             "type='method_call',interface='org.freedesktop.Secret.Service',member='Unlock'"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
        self.addCleanup(stop_process, monitor)
        time.sleep(0.3)  # the monitor's match is in place
        subprocess.run([KEYRING_UNLOCK], capture_output=True, timeout=30, env=env)
        time.sleep(0.3)
        stop_process(monitor)
        return monitor.stdout.read()

    def test_devices_of_a_keyring_locked_at_start_are_not_listed_as_none(self):
        receiver, _, _ = self.paired_receiver()
        listed = self.run_command("devices").stdout
        receiver.stop()
        self.assertEqual(self.driver("lock").returncode, 0)
        receiver = self.start_receiver()
        receiver.wait_for("status failed")
        result = self.run_command("devices")
        self.assertEqual((result.returncode, result.stdout), (1, ""))
        self.assertTrue(result.stderr.startswith(LOCKED), result.stderr)

        # "Unlock keyring" asks the Secret Service itself; its prompt cannot show here, and the
        # password is given the way a person would give it to that prompt.
        self.assertIn(" member=Unlock", self.unlock_request_on_the_bus())
        self.assertEqual(self.driver("unlock", PASSWORD + "\n").returncode, 0)
        receiver.wait_for("listening ", timeout=2.0)
        self.assertEqual(self.run_command("devices").stdout, listed)


if __name__ == "__main__":
    unittest.main()
