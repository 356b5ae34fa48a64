# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""gnome-keyring killed while a pairing writes the device, at delays that run from before the
receiver reads the PIN to after its write was answered: afterwards the keyring holds either a
whole record with the token the controller received, or the records as they were before the
pairing; never a record whose token no controller holds, nor a re-paired controller's token
replaced by one it never got. Runs its own gnome-keyring on a private session bus."""

import json
import os
import subprocess
import time
import unittest

from receiver_harness import (RECORDS_ITEM, TEST_PHONE, TEST_PIN, Controller, latest_port,
                              message, stop_process)
from test_locked_keyring import PrivateKeyringTestCase

NEW_PHONE = "0d3a1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9e"
# Milliseconds from the pair message to the keyring's death, closer together where the write
# is under way (about 60 to 90 ms on the test machine).
KILL_DELAYS_MS = [0, 20, 40, *range(50, 110, 5), 130, 180]


class DyingKeyringPairingTest(PrivateKeyringTestCase):
    def keyring_env(self):
        return dict(os.environ, **self.extra_env)

    def stored_tokens(self) -> dict:
        """Each record's controller identifier to its token, as the keyring holds them."""
        result = subprocess.run(["secret-tool", "lookup", "service", RECORDS_ITEM[0], "account",
                                 RECORDS_ITEM[1]], capture_output=True, text=True, timeout=20,
                                env=self.keyring_env())
        if not result.stdout:
            return {}
        records = json.loads(result.stdout)  # a torn item fails here
        return {record["controllerID"]: record["token"] for record in records}

    def pair_while_the_keyring_dies(self, receiver, device_id: str, delay: float):
        """The controller's reply (None when it got none) to a pairing during which the
        keyring is killed after `delay` seconds."""
        result = self.run_command("--open-pairing")
        self.assertEqual(result.returncode, 0, result.stderr)
        controller = self.controller(Controller.pairing, latest_port(receiver), TEST_PIN)
        controller.send(message("pair", code=TEST_PIN, deviceID=device_id, deviceName="P"))
        time.sleep(delay)
        self.keyring.kill()
        self.keyring.wait()
        reply = controller.read_line(timeout=10.0)
        controller.close()
        return reply

    def test_a_pairing_racing_a_dying_keyring_stores_a_whole_record_or_nothing(self):
        receiver, _, _ = self.paired_receiver()
        outcomes = {}
        for index, delay_ms in enumerate(KILL_DELAYS_MS):
            # A new device, and the paired one pairing again (whose old token must stay its own).
            device_id = TEST_PHONE.lower() if index % 2 else NEW_PHONE
            with self.subTest(delay_ms=delay_ms, device=device_id):
                before = self.stored_tokens()
                reply = self.pair_while_the_keyring_dies(receiver, device_id, delay_ms / 1000)
                self.start_keyring()
                self.wait_for_keyring(10)
                # What the receiver could not put right while the keyring was away, it puts
                # right at its first read once the keyring is back.
                self.run_command("devices")
                after = self.stored_tokens()
                if reply is not None:
                    self.assertTrue(reply.startswith("paired:"), reply)
                    self.assertEqual(after.get(device_id), reply[len("paired:"):])
                    outcomes[delay_ms] = "paired"
                else:
                    self.assertEqual(after, before, "a token the controller never got")
                    outcomes[delay_ms] = "nothing"
                self.assertIsNone(receiver.process.poll(), "the receiver ended")
        print("\noutcome by kill delay (ms):", outcomes)
        self.assertIn("paired", outcomes.values())
        self.assertIn("nothing", outcomes.values())


if __name__ == "__main__":
    unittest.main()
