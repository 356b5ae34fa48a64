# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""A host that holds every connection slot with idle TCP connections, reopening each one as soon
as the receiver closes it, cannot keep a trusted controller from another address out."""

import os
import selectors
import socket
import statistics
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import CONTROLLER, ReceiverTestCase  # noqa: E402

MAXIMUM_SESSIONS = 8
FLOOD_ADDRESS = "127.0.0.2"  # the controller connects from 127.0.0.1
RESUMES = 20
RESUME_INTERVAL = 2.0  # 20 resumes over 40 s


class IdleFlood:
    """`count` idle TCP connections from FLOOD_ADDRESS, each reopened the moment it closes."""

    def __init__(self, port: int, count: int):
        self.port = port
        self.count = count
        self.opened = 0
        self.closed = 0
        self.errors = []
        self.stopping = threading.Event()
        self.selector = selectors.DefaultSelector()
        for _ in range(count):
            self.open()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def open(self):
        connection = socket.create_connection(("127.0.0.1", self.port), timeout=5,
                                              source_address=(FLOOD_ADDRESS, 0))
        connection.setblocking(False)
        self.selector.register(connection, selectors.EVENT_READ)
        self.opened += 1

    def run(self):
        try:
            self.reopen_until_stopped()
        except Exception as error:  # noqa: BLE001  (reported by the test, not lost in a thread)
            self.errors.append(repr(error))

    def reopen_until_stopped(self):
        while not self.stopping.is_set():
            for key, _ in self.selector.select(timeout=0.05):
                connection = key.fileobj
                try:
                    data = connection.recv(4096)
                except (ConnectionResetError, BlockingIOError):
                    data = b""
                if data:
                    raise AssertionError("the receiver sent bytes to a peer without TLS")
                self.selector.unregister(connection)
                connection.close()
                self.closed += 1
                self.open()

    def stop(self):
        if self.stopping.is_set():
            return
        self.stopping.set()
        self.thread.join()
        for key in list(self.selector.get_map().values()):
            key.fileobj.close()
        self.selector.close()


class FloodTest(ReceiverTestCase):
    required_programs = ("NIMBLETRACE_CONTROLLER",)

    def resume_with_the_controller(self, port: int, token: str) -> tuple:
        """The reference controller's resume: (succeeded, seconds, what it printed)."""
        env = dict(os.environ, NIMBLETRACE_TOKEN=token)
        started = time.monotonic()
        run = subprocess.run([CONTROLLER, "resume", "--host", "127.0.0.1", "--port", str(port),
                              "--linger-ms", "50", "--timeout-ms", "5000"],
                             input="", capture_output=True, text=True, env=env, timeout=30)
        seconds = time.monotonic() - started
        succeeded = run.returncode == 0 and run.stdout.splitlines()[:1] == ["ok"]
        return succeeded, seconds, run.stdout + run.stderr

    def test_a_controller_resumes_every_time_while_another_address_holds_every_slot(self):
        receiver, port, token = self.paired_receiver()
        flood = IdleFlood(port, MAXIMUM_SESSIONS)
        self.addCleanup(flood.stop)
        time.sleep(0.5)  # every slot taken before the first resume

        results = []
        started = time.monotonic()
        for attempt in range(RESUMES):
            time.sleep(max(0.0, started + attempt * RESUME_INTERVAL - time.monotonic()))
            results.append(self.resume_with_the_controller(port, token))
        flood.stop()

        times = [seconds for succeeded, seconds, _ in results if succeeded]
        print(f"\n  {len(times)} of {RESUMES} resumes over {time.monotonic() - started:.0f} s; "
              f"resume median {statistics.median(times) * 1000:.0f} ms, "
              f"max {max(times) * 1000:.0f} ms" if times else "", file=sys.stderr)
        print(f"  flood: {flood.opened} connections opened, {flood.closed} closed by the "
              "receiver", file=sys.stderr)
        failures = [output for succeeded, _, output in results if not succeeded]
        self.assertEqual(failures, [], f"{len(failures)} of {RESUMES} resumes failed")
        self.assertEqual(flood.errors, [])
        self.assertGreater(flood.closed, 0, "the flood never had to reopen: it held no slot")
        self.assert_serving(receiver, token)


if __name__ == "__main__":
    unittest.main(verbosity=2)
