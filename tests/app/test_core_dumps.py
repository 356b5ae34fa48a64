# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""Secrets out of core dumps: a receiver that crashes with no core size limit writes no core
(NIMBLETRACE_ALLOW_CORE_DUMPS=1 shows the search would find the PIN and token in one), and a
core taken of the running receiver with gcore holds the Connection PIN at most once, after a
pairing, an open pairing window and a resume."""

import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import (  # noqa: E402
    RECEIVER,
    TEST_PIN,
    ReceiverTestCase,
    message,
    shutil_rmtree,
    trust_key,
)


def unlimited_cores():
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


def core_pattern() -> str:
    with open("/proc/sys/kernel/core_pattern") as file:
        return file.read().strip()


def built_with_address_sanitizer() -> bool:
    """AddressSanitizer handles SIGSEGV itself, writes no core by default and maps terabytes of
    shadow memory, so neither question can be asked of such a build."""
    linked = subprocess.run(["ldd", RECEIVER], capture_output=True, text=True, timeout=30)
    return "libasan" in linked.stdout


@unittest.skipIf(RECEIVER and built_with_address_sanitizer(),
                 "the receiver is built with AddressSanitizer")
class CoreDumpTest(ReceiverTestCase):
    def setUp(self):
        super().setUp()
        self.use_private_bus()
        self.folder = tempfile.mkdtemp(prefix="nimbletrace-cores-")
        self.addCleanup(shutil_rmtree, self.folder)

    def secrets_in(self, core: bytes, token: str) -> dict:
        return {"PIN": core.count(TEST_PIN.encode()), "token": core.count(token.encode()),
                "key": core.count(trust_key(token))}

    def crash(self, receiver) -> list:
        """SIGSEGV to the receiver; the cores it left in its working folder."""
        receiver.process.send_signal(signal.SIGSEGV)
        self.assertEqual(receiver.process.wait(timeout=30), -signal.SIGSEGV)
        receiver.stop()
        return [os.path.join(self.folder, name) for name in os.listdir(self.folder)
                if name.startswith("core")]

    def crashing_receiver(self, extra_env: dict):
        _, port, token = self.paired_receiver()
        self.receivers.pop().stop()
        environment = dict(self.extra_env, **extra_env)
        receiver = self.start_receiver(extra_env=environment, cwd=self.folder,
                                       preexec_fn=unlimited_cores)
        self.resume(receiver.port(), token).close()
        return receiver, token

    def test_a_crash_writes_no_core(self):
        if core_pattern() not in ("core", "core.%p"):
            raise unittest.SkipTest(f"cores go to {core_pattern()!r}, not the working folder")
        # The search finds both in a core the receiver is allowed to write.
        receiver, token = self.crashing_receiver({"NIMBLETRACE_ALLOW_CORE_DUMPS": "1"})
        cores = self.crash(receiver)
        self.assertEqual(len(cores), 1, "the development switch wrote no core")
        with open(cores[0], "rb") as file:
            found = self.secrets_in(file.read(), token)
        self.assertGreater(found["PIN"], 0, found)
        self.assertGreater(found["key"], 0, found)
        for core in cores:
            os.remove(core)

        receiver, token = self.crashing_receiver({})
        cores = self.crash(receiver)
        for core in cores:
            with open(core, "rb") as file:
                self.assertEqual(self.secrets_in(file.read(), token),
                                 {"PIN": 0, "token": 0, "key": 0})
        self.assertEqual(cores, [], "a core was written")

    def test_a_running_receiver_holds_the_pin_once(self):
        if shutil.which("gcore") is None:
            raise unittest.SkipTest("gcore (gdb) is not installed")
        receiver, port, token = self.paired_receiver()
        self.assertEqual(self.run_command("--open-pairing").returncode, 0)
        receiver.wait_for("pairing open")
        controller = self.resume(receiver.port(), token)
        controller.send(message("move", dx=3, dy=4))
        controller.close()

        result = subprocess.run(["gcore", "-o", os.path.join(self.folder, "running"),
                                 str(receiver.process.pid)], capture_output=True, text=True,
                                timeout=120)
        if result.returncode != 0 and os.geteuid() != 0:
            raise unittest.SkipTest("gcore cannot attach to a non-dumpable process without root: "
                                    + result.stderr.strip().splitlines()[-1])
        self.assertEqual(result.returncode, 0, result.stderr)
        (core,) = os.listdir(self.folder)
        with open(os.path.join(self.folder, core), "rb") as file:
            found = self.secrets_in(file.read(), token)
        # The receiver needs the PIN for the open window: exactly the one copy it keeps.
        self.assertEqual(found["PIN"], 1, found)
        print(f"\n  in a core of the running receiver: {found}", file=sys.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
