# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""A controller that keeps its budget while something stalls: the X server stopped for 15 s,
the receiver itself stopped for 2 s. The receiver answers D-Bus while X is stopped, the session
stays open, and the pointer ends exactly at the sum of every move sent."""

import math
import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import ReceiverTestCase, message  # noqa: E402
from test_pointer import BUS_NAME, BUS_OBJECT, PrivateXvfb, XPointer  # noqa: E402

# One cycle of moves: binary fractions, so the sums are exact; eight cycles move (1, -1) px, so
# all the rows together stay far from the edges of the 640 x 480 screen.
CYCLE = [(1.5, -0.5), (-0.75, 0.75), (-0.625, -0.375)]
CYCLES_PER_WHOLE_PIXELS = 8
BUS_ANSWER_LIMIT = 1.0


class SteadyController:
    """Sends moves at a fixed rate from a resumed connection and adds up what it sent."""

    def __init__(self, controller, rate: int):
        self.controller = controller
        self.interval = 1.0 / rate
        self.sent = 0
        self.total = [0.0, 0.0]
        self.next_at = time.monotonic()

    def run_for(self, seconds: float, meanwhile=None):
        """Sends for `seconds`; `meanwhile(elapsed)` is called between moves."""
        end = time.monotonic() + seconds
        start = time.monotonic()
        while time.monotonic() < end:
            self.send_due()
            if meanwhile:
                meanwhile(time.monotonic() - start)
            time.sleep(max(0.0, min(self.next_at, end) - time.monotonic()))

    def send_due(self):
        while self.next_at <= time.monotonic():
            dx, dy = CYCLE[self.sent % len(CYCLE)]
            self.controller.send(message("move", dx=dx, dy=dy))
            self.total[0] += dx
            self.total[1] += dy
            self.sent += 1
            self.next_at += self.interval

    def finish_whole_pixels(self):
        """Sends the rest of the cycles that bring the sum back to whole pixels."""
        per_whole = len(CYCLE) * CYCLES_PER_WHOLE_PIXELS
        while self.sent % per_whole:
            self.next_at = time.monotonic()
            self.send_due()
            time.sleep(self.interval)


class StallTest(ReceiverTestCase):
    pointer = "x11"

    def setUp(self):
        super().setUp()
        self.server = PrivateXvfb()
        self.addCleanup(self.server.stop)
        self.addCleanup(self.resume_all)
        self.bus = self.use_private_bus()
        self.extra_env["DISPLAY"] = self.server.display_name
        self.x = XPointer(self.server.display_name)
        self.stopped = []

    def resume_all(self):
        for pid in self.stopped:
            try:
                os.kill(pid, signal.SIGCONT)
            except ProcessLookupError:
                pass

    def stop_process(self, pid: int):
        self.stopped.append(pid)
        os.kill(pid, signal.SIGSTOP)

    def continue_process(self, pid: int):
        os.kill(pid, signal.SIGCONT)
        self.stopped.remove(pid)

    def bus_answer_seconds(self, *command: str) -> float:
        busctl = ["busctl", f"--address={self.bus.address}", "--timeout=5"]
        began = time.monotonic()
        answer = subprocess.run(busctl + list(command), capture_output=True, text=True,
                                timeout=10)
        took = time.monotonic() - began
        self.assertEqual(answer.returncode, 0, answer.stderr)
        return took

    def run_row(self, controller, rate: int, stall_seconds: float, stalled_pid: int,
                meanwhile=None):
        """Moves at `rate` for a second, through a stall of `stalled_pid` and a second after it;
        then the session must still be open and the pointer where the moves add up to."""
        start = self.x.location()
        sender = SteadyController(controller, rate)
        sender.run_for(1.0)
        self.stop_process(stalled_pid)
        try:
            sender.run_for(stall_seconds, meanwhile)
        finally:
            self.continue_process(stalled_pid)
        sender.run_for(1.0)
        sender.finish_whole_pixels()
        expected = (start[0] + math.floor(sender.total[0] + 0.5),
                    start[1] + math.floor(sender.total[1] + 0.5))
        self.assertEqual(self.x.wait_for(self.x.location, expected), expected,
                         f"{sender.sent} moves at {rate}/s through a {stall_seconds} s stall")
        self.assertFalse(controller.wait_closed(0.1), "the session was closed")

    def test_a_controller_within_its_budget_outlasts_stalls_of_x_and_of_the_receiver(self):
        receiver, port, token = self.paired_receiver()
        controller = self.resume(port, token)
        answers = []

        def ask_the_bus(elapsed: float):
            # Three times during the stop, each read at a different point of it.
            if len(answers) < 3 and elapsed > 2.0 + 5.0 * len(answers):
                answers.append(max(
                    self.bus_answer_seconds("get-property", BUS_NAME, *BUS_OBJECT,
                                            "HasPointerPermission"),
                    self.bus_answer_seconds("call", BUS_NAME, *BUS_OBJECT,
                                            "RefreshPointerPermission")))

        self.run_row(controller, 120, 15.0, self.server.process.pid, ask_the_bus)
        self.assertEqual(len(answers), 3)
        self.assertLess(max(answers), BUS_ANSWER_LIMIT, f"D-Bus answers took {answers} s")

        for rate in (120, 330):
            self.run_row(controller, rate, 2.0, receiver.process.pid)
        self.assertIsNone(receiver.process.poll(), "the receiver ended")


if __name__ == "__main__":
    unittest.main(verbosity=2)
