# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""One secret store per user: the first run that stores a secret records its store, and every
later run with --secret-store auto keeps to it, with or without a session bus. Uses the private
session bus and gnome-keyring of the test services, and runs without any bus by removing
DBUS_SESSION_BUS_ADDRESS (and DISPLAY, so nothing can start one)."""

import configparser
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import (  # noqa: E402
    PIN_ITEM,
    RECEIVER,
    TEST_PIN,
    Receiver,
    ReceiverTestCase,
    read_item,
    set_pin,
)

NO_BUS = {"DBUS_SESSION_BUS_ADDRESS": "", "DISPLAY": ""}
UNRECORDED = None


class SecretStoreChoiceTest(ReceiverTestCase):
    def recorded_store(self):
        """The store recorded in the receiver's preferences file, or None."""
        settings = configparser.ConfigParser()
        settings.read(os.path.join(self.data_home, "config", "nimbletrace", "receiver.ini"))
        return settings.get("General", "receiver.secret-store", fallback=UNRECORDED)

    def automatic_receiver(self, *options, extra_env=None) -> Receiver:
        receiver = Receiver(RECEIVER, self.data_home, "--secret-store", "auto",
                            "--pointer", "none", *options, extra_env=extra_env)
        self.receivers.append(receiver)
        return receiver

    def test_a_pin_set_without_a_bus_is_found_by_the_desktop_session(self):
        result = set_pin(RECEIVER, self.data_home, TEST_PIN, extra_env=NO_BUS)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("no keyring answered", result.stderr.lower())  # and so a private file
        self.assertIn("private file", result.stderr)
        self.assertEqual(self.recorded_store(), "file")
        self.assertTrue(read_item(self.data_home, PIN_ITEM) == TEST_PIN.encode(),
                        "the PIN is not in the file store")

        # With the keyring on the session bus, auto keeps to the files: the PIN is there, and a
        # device paired now is still trusted at the next launch.
        receiver = self.automatic_receiver("--open-pairing")
        controller, reply = self.pair(receiver.port())
        self.assertTrue(reply and reply.startswith("paired:"), "the stored PIN was not found")
        controller.close()
        receiver.stop()
        token = reply[len("paired:"):]

        receiver = self.automatic_receiver()
        self.resume(receiver.port(), token).close()
        self.assertEqual(self.recorded_store(), "file")

    def test_a_recorded_keyring_that_cannot_be_reached_is_named_not_replaced(self):
        result = set_pin(RECEIVER, self.data_home, TEST_PIN)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.recorded_store(), "secret-service")

        for name, command in (("--set-pin", self.set_pin_without_bus),
                              ("--headless", self.run_headless_without_bus)):
            with self.subTest(name):
                returncode, errors = command()
                self.assertEqual(returncode, 1)
                self.assertIn("Secret Service", errors)
                self.assertIn("--secret-store", errors)
                self.assertFalse(os.path.exists(os.path.join(self.data_home,
                                                             "io.nimbletrace.receiver")),
                                 "a second, file store was started")
        self.assertEqual(self.recorded_store(), "secret-service")

        # The keyring still holds the PIN: the desktop session opens a window with it.
        receiver = self.automatic_receiver("--open-pairing")
        receiver.wait_for("pairing open")

    def set_pin_without_bus(self):
        result = set_pin(RECEIVER, self.data_home, "73914682", extra_env=NO_BUS)
        return result.returncode, result.stderr

    def run_headless_without_bus(self):
        receiver = self.automatic_receiver(extra_env=NO_BUS)
        receiver.process.wait(timeout=30)
        errors = receiver.process.stderr.read().decode()
        return receiver.stop(), errors

    def test_an_explicit_store_wins_and_is_recorded(self):
        self.assertEqual(set_pin(RECEIVER, self.data_home, TEST_PIN).returncode, 0)
        self.assertEqual(self.recorded_store(), "secret-service")

        # The file store holds nothing yet: leaving the keyring's PIN behind needs --yes.
        result = set_pin(RECEIVER, self.data_home, TEST_PIN, "--secret-store", "file")
        self.assertEqual(result.returncode, 1)
        self.assertIn("--secret-store file --yes", result.stderr)
        self.assertEqual(self.recorded_store(), "secret-service")
        result = set_pin(RECEIVER, self.data_home, TEST_PIN, "--secret-store", "file", "--yes")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.recorded_store(), "file")


if __name__ == "__main__":
    unittest.main(verbosity=2)
