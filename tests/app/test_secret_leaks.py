# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The whole flow (set the PIN, pair, resume, move the pointer) with the headless receiver and
the reference controller, then a search of every byte they wrote outside the secret store and
the controller's deliberate token file for the PIN, the token and the keys made from them."""

import base64
import os
import random
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import (  # noqa: E402
    CONTROLLER,
    PIN_ITEM,
    RECEIVER,
    RECORDS_ITEM,
    Receiver,
    latest_port,
    message,
    move_pointer,
    pairing_key,
    pointer_location,
    require_environment,
    secret_folder,
    secret_item_path,
    shutil_rmtree,
)

LARGEST_SCANNED_FILE = 16 * 1024 * 1024
# Entries of the machinery that runs these sessions, not of the receiver: never read.
FOREIGN_TMP_PREFIXES = ("bash_jobs", "bash_tool_")


def random_pin() -> str:
    """A PIN no other test uses, so that a find cannot come from another test's files."""
    chance = random.SystemRandom()
    while True:
        digits = [chance.choice("0123456789") for _ in range(10)]
        steps = {(int(b) - int(a)) % 10 for a, b in zip(digits, digits[1:])}
        if len(set(digits)) >= 5 and steps not in ({1}, {9}) and digits[:5] != digits[5:]:
            return "".join(digits)


def forms_of(name: str, secret: bytes) -> dict:
    """The secret as raw bytes and in the encodings a careless writer might use."""
    encoded = base64.b64encode(secret)
    return {
        f"{name}": secret,
        f"{name} (hex)": secret.hex().encode(),
        f"{name} (HEX)": secret.hex().upper().encode(),
        f"{name} (Base64)": encoded.rstrip(b"="),
        f"{name} (Base64url)": base64.urlsafe_b64encode(secret).rstrip(b"="),
    }


def leaked_secrets(pin: str, token: str) -> dict:
    token_bytes = base64.b64decode(token)
    secrets = {"token": token.encode(), "PIN (UTF-16)": pin.encode("utf-16-le")}
    secrets.update(forms_of("PIN", pin.encode()))
    secrets.update(forms_of("pairing key", pairing_key(pin)))
    secrets.update(forms_of("token bytes", token_bytes))
    return secrets


def files_under(folder: str):
    for root, _, names in os.walk(folder):
        for name in names:
            yield os.path.join(root, name)


def readable_content(path: str):
    """A regular file's bytes; None for links, sockets, pipes and very large files."""
    try:
        status = os.lstat(path)
        if not stat.S_ISREG(status.st_mode) or status.st_size > LARGEST_SCANNED_FILE:
            return None
        with open(path, "rb") as file:
            return file.read()
    except OSError:
        return None


class SecretLeakTest(unittest.TestCase):
    def setUp(self):
        require_environment("NIMBLETRACE_CONTROLLER")
        self.root = tempfile.mkdtemp(prefix="nimbletrace-leaks-")
        self.addCleanup(shutil_rmtree, self.root)
        self.folders = {}
        for name in ("home", "data", "config", "cache", "state", "tmp", "run", "outputs"):
            self.folders[name] = os.path.join(self.root, name)
            os.mkdir(self.folders[name], 0o700)
        self.env = dict(
            os.environ,
            HOME=self.folders["home"],
            XDG_DATA_HOME=self.folders["data"],
            XDG_CONFIG_HOME=self.folders["config"],
            XDG_CACHE_HOME=self.folders["cache"],
            XDG_STATE_HOME=self.folders["state"],
            XDG_RUNTIME_DIR=self.folders["run"],
            TMPDIR=self.folders["tmp"],
        )
        self.env.pop("NIMBLETRACE_PIN", None)
        self.env.pop("NIMBLETRACE_TOKEN", None)
        self.token_file = os.path.join(self.folders["outputs"], "token")

    def output(self, name: str):
        return open(os.path.join(self.folders["outputs"], name), "wb")

    def run_tool(self, name: str, command: list, input_text: str) -> subprocess.CompletedProcess:
        with self.output(name + ".stdout") as out, self.output(name + ".stderr") as err:
            result = subprocess.run(command, input=input_text.encode(), stdout=out, stderr=err,
                                    env=self.env, timeout=60)
        with open(os.path.join(self.folders["outputs"], name + ".stdout"), "rb") as out:
            return result, out.read().decode(errors="replace")

    def controller(self, name: str, port: int, *options: str, input_text: str = ""):
        return self.run_tool(name, [CONTROLLER, "--port", str(port), "--token-file",
                                    self.token_file, "--linger-ms", "500", *options], input_text)

    def new_tmp_entries(self, before: set) -> list:
        """Entries made in /tmp and /dev/shm during the test, but not by the session machinery."""
        entries = []
        for folder in ("/tmp", "/dev/shm"):
            for name in set(os.listdir(folder)) - before:
                if not name.startswith(FOREIGN_TMP_PREFIXES):
                    entries.append(os.path.join(folder, name))
        return entries

    def test_no_pin_or_token_in_any_output_or_file_outside_the_secret_store(self):
        pin = random_pin()
        tmp_before = set(os.listdir("/tmp")) | set(os.listdir("/dev/shm"))

        result, _ = self.run_tool("set-pin", [RECEIVER, "--set-pin", "--secret-store", "file"],
                                  pin + "\n")
        self.assertEqual(result.returncode, 0)

        with self.output("receiver.stderr") as receiver_errors:
            receiver = Receiver(RECEIVER, self.folders["data"], "--secret-store", "file",
                                "--pointer", "x11", "--open-pairing",
                                extra_env=self.env,
                                stderr=receiver_errors)
        try:
            result, replies = self.controller(
                "pair", receiver.port(), "--send-pair", "--secret-from-stdin",
                "--device-name", "Leak Test Phone", input_text=pin + "\n")
            self.assertEqual(result.returncode, 0)
            # Failure messages never show replies or file contents: they may hold secrets.
            self.assertTrue(replies == "paired:\n", "not the token-free pairing reply")
            receiver.wait_for("pairing closed")

            move_pointer(400, 300)
            moves = "".join(message("move", dx=7, dy=-3) + "\n" for _ in range(3))
            result, replies = self.controller("resume", latest_port(receiver), "--send-resume",
                                              input_text=moves + message("heartbeat") + "\n")
            self.assertEqual(result.returncode, 0)
            self.assertEqual(replies, "ok\n")
            deadline = time.monotonic() + 5
            while pointer_location() != (421, 291) and time.monotonic() < deadline:
                time.sleep(0.1)
            self.assertEqual(pointer_location(), (421, 291))
        finally:
            self.assertEqual(receiver.stop(), 0)
        with self.output("receiver.stdout") as out:
            out.write("\n".join(receiver.lines).encode())

        with open(self.token_file) as file:
            token = file.read().strip()
        self.assertEqual(len(token), 44)
        self.assertEqual(stat.S_IMODE(os.stat(self.token_file).st_mode), 0o600)
        secrets = leaked_secrets(pin, token)

        # The search itself works: it finds the secrets where they are meant to be.
        data = self.folders["data"]
        self.assertTrue(token.encode() in readable_content(self.token_file))
        self.assertTrue(token.encode() in readable_content(secret_item_path(data, RECORDS_ITEM)))
        self.assertTrue(readable_content(secret_item_path(data, PIN_ITEM)) == pin.encode())

        store = secret_folder(data)
        # The store itself is private to its owner.
        self.assertEqual(stat.S_IMODE(os.stat(store).st_mode), 0o700)
        for path in files_under(store):
            self.assertEqual(stat.S_IMODE(os.lstat(path).st_mode), 0o600, path)
        scanned = [path for path in files_under(self.root)
                   if path != self.token_file and not path.startswith(store + os.sep)]
        for entry in self.new_tmp_entries(tmp_before):
            scanned.extend(files_under(entry) if os.path.isdir(entry) else [entry])
        self.assertIn(os.path.join(self.folders["outputs"], "receiver.stdout"), scanned)
        finds = []
        for path in scanned:
            content = readable_content(path)
            if content is None:
                continue
            finds.extend(f"{name} in {path}" for name, form in secrets.items() if form in content)
        self.assertEqual(finds, [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
