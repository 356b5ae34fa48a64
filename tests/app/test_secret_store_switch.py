# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The secret store is never switched silently: an explicit --secret-store is recorded at once,
and a store that holds none of the receiver's secrets is refused while the recorded one holds
them, unless --yes; nothing is ever deleted. Runs against the file store and a private
gnome-keyring."""

import configparser
import os
import subprocess
import unittest

from receiver_harness import PIN_ITEM, TEST_PIN, read_item, set_pin
from test_locked_keyring import PrivateKeyringTestCase

RECEIVER = os.environ.get("NIMBLETRACE_RECEIVER", "")
KEYRING, FILES = "secret-service", "file"


class SecretStoreSwitchTest(PrivateKeyringTestCase):
    def recorded_store(self):
        settings = configparser.ConfigParser()
        settings.read(os.path.join(self.data_home, "config", "nimbletrace", "receiver.ini"))
        return settings.get("General", "receiver.secret-store", fallback=None)

    def put_pin(self, store: str, *extra: str):
        result = set_pin(RECEIVER, self.data_home, TEST_PIN, "--secret-store", store, *extra,
                         extra_env=self.extra_env)
        self.assertEqual(result.returncode, 0, result.stderr)

    def start(self, store: str, *extra: str):
        """(refused, the first line of standard error) for a --headless start with the store."""
        receiver = self.start_receiver("--secret-store", store, *extra)
        try:
            line = receiver.next_line()
            while not line.startswith("listening "):
                line = receiver.next_line()
            receiver.stop()
            return False, ""
        except AssertionError as exit_:
            self.assertEqual(receiver.process.wait(timeout=10), 1)
            return True, str(exit_).removeprefix("receiver exited: ").splitlines()[0]

    def test_a_switch_to_a_store_that_holds_nothing_is_refused_unless_confirmed(self):
        # (name, stores that hold a PIN before, recorded store, explicit store, --yes,
        #  refused, recorded after)
        rows = [
            ("keyring recorded, files empty", [KEYRING], KEYRING, FILES, False, True, KEYRING),
            ("keyring recorded, files empty, --yes", [KEYRING], KEYRING, FILES, True, False,
             FILES),
            ("files recorded, keyring empty", [FILES], FILES, KEYRING, False, True, FILES),
            ("files recorded, both hold a PIN", [KEYRING, FILES], FILES, KEYRING, False, False,
             KEYRING),
            ("the recorded store again", [KEYRING], KEYRING, KEYRING, False, False, KEYRING),
        ]
        for name, holding, recorded, explicit, confirmed, refused, after in rows:
            with self.subTest(name):
                self.reset_stores()
                for store in holding:
                    self.put_pin(store, "--yes")
                self.put_pin(recorded, "--yes")  # the last write records its store
                self.assertEqual(self.recorded_store(), recorded)
                was_refused, error = self.start(explicit, *(["--yes"] if confirmed else []))
                self.assertEqual(was_refused, refused, error)
                self.assertEqual(self.recorded_store(), after)
                if refused:
                    titles = {KEYRING: "the Secret Service", FILES: "the file store"}
                    self.assertIn(titles[recorded], error)
                    self.assertIn(titles[explicit], error)
                    self.assertIn(f"--secret-store {explicit} --yes", error)
                # Nothing is deleted by a switch, refused or not.
                for store in holding + [recorded]:
                    self.assertTrue(self.holds_pin(store), f"{store} lost its PIN")

    def holds_pin(self, store: str) -> bool:
        if store == FILES:
            return read_item(self.data_home, PIN_ITEM) == TEST_PIN.encode()
        return self.lookup(PIN_ITEM) == TEST_PIN

    def reset_stores(self):
        preferences = os.path.join(self.data_home, "config", "nimbletrace", "receiver.ini")
        if os.path.exists(preferences):
            os.remove(preferences)
        folder = os.path.join(self.data_home, "io.nimbletrace.receiver")
        for entry in os.listdir(folder) if os.path.isdir(folder) else []:
            os.remove(os.path.join(folder, entry))
        self.clear_keyring()

    def clear_keyring(self):
        for service, account in (PIN_ITEM,
                                 ("io.nimbletrace.receiver.receiver.identity", "receiver-id"),
                                 ("io.nimbletrace.receiver.receiver.trusted-devices",
                                  "records-v2")):
            subprocess.run(["secret-tool", "clear", "service", service, "account", account],
                           capture_output=True, timeout=20, env=dict(os.environ, **self.extra_env))


if __name__ == "__main__":
    unittest.main()
