# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""Stored data is never replaced because it could not be read. A damaged records item, identity
item or preferences file is reported, kept aside whole, and nothing is lost: every device that
could be read is still trusted after one more pairing, the identity is kept wherever its own
item was intact, and no empty second store appears. Run on the file store and on a private
gnome-keyring."""

import json
import os
import subprocess
import tempfile
import unittest

from receiver_harness import (IDENTITY_ITEM, RECEIVER, RECORDS_ITEM, REVOKED_ITEM, TEST_PIN,
                              Controller, Receiver, ReceiverTestCase, message, read_item,
                              secret_folder, secret_item_path)
from test_locked_keyring import KEYRING_DRIVER, PrivateKeyringTestCase

PHONE_B = "0D3A1E0A-6B1D-4C43-9F3F-3D2E5A7B8C9E"
RECORDS_COPY = (RECORDS_ITEM[0], RECORDS_ITEM[1] + ".broken")
IDENTITY_COPY = (IDENTITY_ITEM[0], IDENTITY_ITEM[1] + ".broken")
REVOKED_COPY = (REVOKED_ITEM[0], REVOKED_ITEM[1] + ".broken")
BAD_RECORD = b'{"id":"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D4","name":"B","createdAt":"1","token":"b"}'
NON_BASE64_RECORD = (b'{"id":"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D5","name":"C","createdAt":1,'
                     b'"token":"c#d!"}')
# Revoked until 2033, so that no start prunes it.
REVOKED_ENTRY = b'{"token":"cmV2b2tlZCBsb25nIGFnbw==","expiresAt":1000000000}'


class DamagedStoresCases:
    """The cases, for a store given by the subclass: put_item and get_item reach its items."""

    def driver_bytes(self, *arguments, input_bytes=b""):
        return subprocess.run([KEYRING_DRIVER, *arguments], input=input_bytes,
                              capture_output=True, timeout=20,
                              env=dict(os.environ, **self.extra_env))

    def keyring_item(self, item):
        result = self.driver_bytes("get", *item)
        return result.stdout if result.returncode == 0 else None

    def preferences_path(self) -> str:
        return os.path.join(self.data_home, "config", "nimbletrace", "receiver.ini")

    def paired_device(self):
        """One trusted device in the store under test; its token and the records item as
        written."""
        receiver, _, token = self.paired_receiver()
        receiver.stop()
        return token, self.get_item(RECORDS_ITEM)

    def pair_another(self, receiver):
        controller = self.controller(Controller.pairing, receiver.port(), TEST_PIN)
        controller.send(message("pair", code=TEST_PIN, deviceID=PHONE_B, deviceName="B"))
        reply = controller.read_line()
        self.assertTrue(reply and reply.startswith("paired:"), receiver.lines)
        controller.close()

    def test_damaged_records_are_reported_and_no_readable_device_is_lost(self):
        token, records = self.paired_device()
        whole = records[:-1]  # the list without its closing bracket
        cases = {
            "truncated": (whole + b',{"id":', True),
            "nul bytes": (whole + b",\0\0\0]", True),
            "one bad field": (whole + b"," + BAD_RECORD + b"]", True),
            "one non-Base64 token": (whole + b"," + NON_BASE64_RECORD + b"]", True),
            "top-level object": (b"{}", False),
            "empty": (b"", False),
        }
        for name, (damaged, device_kept) in cases.items():
            with self.subTest(name):
                self.put_item(RECORDS_ITEM, records)
                self.delete_copy(RECORDS_COPY)
                self.put_item(RECORDS_ITEM, damaged)
                receiver = self.start_receiver("--open-pairing")
                line = receiver.wait_for("the trusted devices could not be read: ")
                self.assertIn("records-v2.broken", line)
                self.pair_another(receiver)
                receiver.wait_for("pairing closed")
                if device_kept:
                    self.assert_serving(receiver, token)
                receiver.stop()
                self.assertEqual(self.get_item(RECORDS_COPY), damaged)
                self.assertIn(PHONE_B.lower(), self.get_item(RECORDS_ITEM).decode().lower())

    def test_a_damaged_revoked_list_is_reported_and_no_readable_entry_is_lost(self):
        token, records = self.paired_device()
        device_id = json.loads(records)[0]["id"]
        cases = {
            "truncated": b"[" + REVOKED_ENTRY + b',{"tok',
            "one bad entry": b"[" + REVOKED_ENTRY + b',{"token":"b"}]',
            "empty": b"",
        }
        for name, damaged in cases.items():
            with self.subTest(name):
                self.put_item(RECORDS_ITEM, records)
                self.delete_copy(REVOKED_COPY)
                self.put_item(REVOKED_ITEM, damaged)
                receiver = self.start_receiver()
                line = receiver.wait_for("the revoked tokens could not be read: ")
                self.assertIn("revoked-recovery-v1.broken", line)
                result = self.run_command("forget", device_id)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                receiver.stop()
                self.assertEqual(self.get_item(REVOKED_COPY), damaged)
                revoked = {entry["token"] for entry in json.loads(self.get_item(REVOKED_ITEM))}
                kept = {"cmV2b2tlZCBsb25nIGFnbw=="} if damaged else set()
                self.assertEqual(revoked, kept | {token})

    def test_an_oversized_records_item_is_refused_and_left_as_it_is(self):
        self.paired_device()
        oversized = b"[" + b" " * self.oversized_bytes + b"]"
        self.put_item(RECORDS_ITEM, oversized)
        receiver = self.start_receiver("--open-pairing")
        line = receiver.wait_for("the trusted devices could not be read: ")
        self.assertIn("more than the receiver ever writes", line)
        controller = self.controller(Controller.pairing, receiver.port(), TEST_PIN)
        controller.send(message("pair", code=TEST_PIN, deviceID=PHONE_B, deviceName="B"))
        self.assert_closes(controller)
        receiver.wait_for("pairing failed: the device could not be stored (")
        # Its own bus connection still answers: the item never went out on it.
        status = self.run_command("status")
        self.assertEqual(status.returncode, 0, status.stdout + status.stderr)
        receiver.stop()
        self.assertEqual(self.get_item(RECORDS_ITEM), oversized)

    def test_a_damaged_identity_is_kept_aside_and_reported(self):
        token, _ = self.paired_device()
        for name, damaged in {"not a UUID": b"receiver-7", "empty": b""}.items():
            with self.subTest(name):
                self.delete_copy(IDENTITY_COPY)
                self.put_item(IDENTITY_ITEM, damaged)
                receiver = self.start_receiver()
                receiver.wait_for("the receiver identity could not be read: ")
                self.assert_serving(receiver, token)
                receiver.stop()
                self.assertEqual(self.get_item(IDENTITY_COPY), damaged)
                self.assertRegex(self.get_item(IDENTITY_ITEM).decode(), r"^[0-9a-f-]{36}$")

    def test_damaged_preferences_are_kept_aside_and_the_store_is_found_by_its_secrets(self):
        token, _ = self.paired_device()
        identity = self.get_item(IDENTITY_ITEM)
        cases = {
            "truncated": b"[General]\nreceiver.secret-st",
            "empty": b"",
            "garbage": b"\x89PNG\r\n\x1a\n\xff\xfe",
            "unknown store": b"[General]\nreceiver.secret-store=vault\n",
            "no section": b"receiver.invert-incoming-scrolling=true\n",
        }
        for name, damaged in cases.items():
            with self.subTest(name):
                with open(self.preferences_path(), "wb") as file:
                    file.write(damaged)
                broken = self.preferences_path() + ".broken"
                if os.path.exists(broken):
                    os.remove(broken)
                with tempfile.TemporaryFile() as errors:
                    receiver = self.start_receiver_auto(stderr=errors)
                    self.assert_serving(receiver, token)
                    receiver.stop()
                    errors.seek(0)
                    reported = errors.read().decode()
                if name != "no section":  # sound, only without a record: nothing to report
                    self.assertIn("could not read its preferences", reported)
                    with open(broken, "rb") as file:
                        self.assertEqual(file.read(), damaged)
                self.assertEqual(self.get_item(IDENTITY_ITEM), identity)
                with open(self.preferences_path()) as file:
                    self.assertIn("receiver.secret-store=" + self.store, file.read())
                self.assert_no_second_store()

    def start_receiver_auto(self, **popen_options):
        store, self.store = self.store, "auto"
        try:
            return self.start_receiver(**popen_options)
        finally:
            self.store = store


class FileStoreDamageTest(DamagedStoresCases, PrivateKeyringTestCase):
    store = "file"
    oversized_bytes = 50 * 1024 * 1024  # as large as one seen in the field

    def put_item(self, item, data: bytes):
        with open(secret_item_path(self.data_home, item), "wb") as file:
            file.write(data)

    def get_item(self, item):
        return read_item(self.data_home, item)

    def delete_copy(self, item):
        path = secret_item_path(self.data_home, item)
        if os.path.exists(path):
            os.remove(path)

    def assert_no_second_store(self):
        self.assertIsNone(self.keyring_item(IDENTITY_ITEM), "the keyring got an identity")


class KeyringDamageTest(DamagedStoresCases, PrivateKeyringTestCase):
    store = "secret-service"
    oversized_bytes = 50 * 1024 * 1024  # the test bus has a desktop session bus's limits

    def put_item(self, item, data: bytes):
        result = self.driver_bytes("put", *item, input_bytes=data)
        self.assertEqual(result.returncode, 0, result.stderr)

    def get_item(self, item):
        return self.keyring_item(item)

    def delete_copy(self, item):
        subprocess.run(["secret-tool", "clear", "service", item[0], "account", item[1]],
                       env=dict(os.environ, **self.extra_env), timeout=20, check=False)

    def assert_no_second_store(self):
        self.assertFalse(os.path.exists(secret_folder(self.data_home)), "a file store appeared")


FULL_DISK_WRAPPER = """#!/bin/sh
# The secret folder on a tiny tmpfs of this process's own mount namespace, filled up.
set -e
folder="$NIMBLETRACE_SECRET_FOLDER"
cp -a "$folder" "$folder.saved"
mount -t tmpfs -o size=64k tmpfs "$folder"
cp -a "$folder.saved/." "$folder"
dd if=/dev/zero of="$folder/filler" bs=4096 2>/dev/null || true
exec "$NIMBLETRACE_REAL_RECEIVER" "$@"
"""


@unittest.skipUnless(os.geteuid() == 0 and subprocess.run(
    ["unshare", "--mount", "true"], capture_output=True).returncode == 0,
    "needs root and mount namespaces")
class FullDiskPairingTest(ReceiverTestCase):
    """The file store on a full disk: the right PIN is said to be unstorable, never counted as a
    failed attempt, and pairing works once there is room again."""

    def full_disk_receiver(self) -> Receiver:
        wrapper = os.path.join(self.data_home, "full-disk-receiver")
        with open(wrapper, "w") as file:
            file.write(FULL_DISK_WRAPPER)
        os.chmod(wrapper, 0o755)
        launcher = os.path.join(self.data_home, "launcher")
        with open(launcher, "w") as file:
            file.write(f'#!/bin/sh\nexec unshare --mount --propagation private "{wrapper}" "$@"\n')
        os.chmod(launcher, 0o755)
        receiver = Receiver(launcher, self.data_home, "--secret-store", "file", "--pointer",
                            "none", "--open-pairing",
                            extra_env=dict(self.extra_env,
                                           NIMBLETRACE_SECRET_FOLDER=secret_folder(self.data_home),
                                           NIMBLETRACE_REAL_RECEIVER=os.path.abspath(RECEIVER)))
        self.receivers.append(receiver)
        return receiver

    def test_thirteen_right_pins_on_a_full_disk_leave_the_window_open(self):
        self.set_pin()
        receiver = self.full_disk_receiver()
        port = receiver.port()
        for attempt in range(13):
            controller, reply = self.pair(port)
            self.assertIsNone(reply, f"attempt {attempt + 1} was answered")
            line = receiver.wait_for("pairing ")
            self.assertEqual(line, "pairing failed: the device could not be stored "
                                   "(No space left on device)", receiver.lines)
            controller.close()
        filler = f"/proc/{receiver.process.pid}/root{secret_folder(self.data_home)}/filler"
        os.remove(filler)
        _, reply = self.pair(port)
        self.assertTrue(reply and reply.startswith("paired:"), receiver.lines)
        self.assertNotIn("pairing closed", receiver.lines[:-1])


if __name__ == "__main__":
    unittest.main()
