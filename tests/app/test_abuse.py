# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""Abuse over real TLS on loopback: peers that hold connections, stay silent, flood, send
over-long or malformed lines or guess the PIN. Each test checks that the session ends as the
protocol says and that the receiver goes on serving a trusted device afterwards."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import (  # noqa: E402
    TEST_PHONE,
    WRONG_PIN,
    Controller,
    PrivateSessionBus,
    RawConnection,
    ReceiverTestCase,
    drain,
    fresh_data_home,
    message,
    shutil_rmtree,
)

MAXIMUM_SESSIONS = 8
FIRST_BYTES_TIMEOUT = 3.0
HANDSHAKE_TIMEOUT = 10.0
LONGEST_LINE = 2048
BYTES_PER_SECOND = 262144
AUTHENTICATION_TIMEOUT = 15.0
WATCHDOG_TIMEOUT = 10.0
HEARTBEAT_INTERVAL = 3.0
FAILED_ATTEMPTS_THAT_BLOCK = 12

# A burst this long after "ok" opens fresh byte, line and message windows: the line window
# began when the resume line arrived, before the reply was sent.
FRESH_WINDOWS = 1.2

HEARTBEAT = message("heartbeat").encode() + b"\n"


def heartbeat_of_length(length: int) -> bytes:
    """A valid heartbeat line of exactly `length` bytes, newline excluded (an ignored extra key
    pads it)."""
    head = b'{"kind":"heartbeat","dx":0,"dy":0,"button":0,"pad":"'
    tail = b'"}'
    return head + b"x" * (length - len(head) - len(tail)) + tail


def flood_of(total: int) -> bytes:
    """Whole heartbeat lines of at most the longest length, `total` bytes with their newlines."""
    lines = []
    while total > 0:
        length = min(LONGEST_LINE, total - 1)
        lines.append(heartbeat_of_length(length) + b"\n")
        total -= length + 1
    return b"".join(lines)


class ConnectionLimitTest(ReceiverTestCase):
    def hold(self, port: int, count: int) -> list:
        """Connections that began a handshake and stall: they keep a slot for 10 s."""
        held = []
        for _ in range(count):
            connection = RawConnection(port)
            self.addCleanup(connection.close)
            connection.begin_handshake()
            held.append(connection)
        time.sleep(0.3)  # every one of them registered before the next connection arrives
        return held

    def assert_open(self, connections, what: str):
        for index, connection in enumerate(connections):
            self.assertFalse(connection.closed_within(0.01), f"{what} {index} was closed")

    def test_a_full_receiver_admits_a_controller_by_closing_the_oldest_waiting_connection(self):
        receiver, port, token = self.paired_receiver()
        held = self.hold(port, MAXIMUM_SESSIONS)

        controller = self.resume(port, token)  # takes the oldest waiter's slot at once
        self.assertTrue(held[0].closed_within(1.0), "the oldest waiting connection stayed")
        self.assert_open(held[1:], "a younger waiting connection")

        # The cap stays: with the controller and seven waiters in, each newcomer closes the
        # oldest waiter, never the controller.
        newcomers = self.hold(port, 2)
        self.assertTrue(held[1].closed_within(1.0) and held[2].closed_within(1.0),
                        "newcomers were not admitted in place of the oldest waiters")
        self.assert_open(held[3:] + newcomers, "a waiting connection")
        self.assert_still_reading(controller)
        self.assert_serving(receiver, token)


class SilentPeerTest(ReceiverTestCase):
    def test_timeouts_close_silent_peers_and_heartbeats_keep_a_session(self):
        receiver, port, token = self.paired_receiver()
        other_home = fresh_data_home()
        self.addCleanup(shutil_rmtree, other_home)
        # One receiver runs per session: the second one runs in a session of its own.
        other_session = PrivateSessionBus()
        self.addCleanup(other_session.stop)
        other, other_port, other_token = self.paired_receiver(data_home=other_home,
                                                              extra_env=other_session.env)

        # All five run side by side, so the test takes one authentication timeout.
        raw = RawConnection(port)
        self.addCleanup(raw.close)
        stalled = RawConnection(port)
        self.addCleanup(stalled.close)
        stalled.begin_handshake()
        quiet_started = time.monotonic()
        quiet = self.controller(Controller.trusted, port, token)  # TLS, then no line at all
        silent = self.resume(port, token)
        silent_started = time.monotonic()
        beating = self.resume(other_port, other_token)
        beating_started = time.monotonic()

        closed = {}
        next_beat = beating_started + HEARTBEAT_INTERVAL
        deadline = raw.opened + AUTHENTICATION_TIMEOUT + 3.0
        while time.monotonic() < deadline and len(closed) < 4:
            now = time.monotonic()
            if now >= next_beat:
                beating.send(message("heartbeat"))
                next_beat += HEARTBEAT_INTERVAL
            if "raw" not in closed and raw.closed_within(0.01):
                closed["raw"] = time.monotonic() - raw.opened
            if "stalled" not in closed and stalled.closed_within(0.01):
                closed["stalled"] = time.monotonic() - stalled.opened
            if "quiet" not in closed and quiet.wait_closed(0.01):
                closed["quiet"] = time.monotonic() - quiet_started
            if "silent" not in closed and silent.wait_closed(0.01):
                closed["silent"] = time.monotonic() - silent_started
            if now - beating_started > WATCHDOG_TIMEOUT + 2.5:
                self.assertFalse(beating.wait_closed(0.01), "heartbeats did not keep the session")
            time.sleep(0.02)
        print(f"\n  closed after: {closed}; heartbeat session open after "
              f"{time.monotonic() - beating_started:.1f} s", file=sys.stderr)

        self.assertIn("raw", closed, "a peer without TLS was never closed")
        self.assertIn("stalled", closed, "a peer that stalled in its handshake was never closed")
        self.assertIn("quiet", closed, "a peer that never authenticated was never closed")
        self.assertIn("silent", closed, "a silent authorised peer was never closed")
        self.assertGreaterEqual(closed["raw"], FIRST_BYTES_TIMEOUT - 0.5)
        self.assertLessEqual(closed["raw"], FIRST_BYTES_TIMEOUT + 2.0)
        self.assertGreaterEqual(closed["stalled"], HANDSHAKE_TIMEOUT - 0.5)
        self.assertLessEqual(closed["stalled"], HANDSHAKE_TIMEOUT + 2.0)
        self.assertGreaterEqual(closed["quiet"], AUTHENTICATION_TIMEOUT - 0.5)
        self.assertLessEqual(closed["quiet"], AUTHENTICATION_TIMEOUT + 2.0)
        self.assertGreaterEqual(closed["silent"], WATCHDOG_TIMEOUT - 0.5)
        self.assertLessEqual(closed["silent"], WATCHDOG_TIMEOUT + 2.0)
        self.assert_still_reading(beating)
        self.assert_serving(receiver, token)
        self.assert_serving(other, other_token)


class IngressBudgetTest(ReceiverTestCase):
    def send_on_schedule(self, controller, schedule):
        """Sends (seconds after "ok", bytes) pairs, each as one write."""
        started = time.monotonic()
        for at, data in schedule:
            time.sleep(max(0.0, started + at - time.monotonic()))
            controller.send_bytes(data)

    def check_cases(self, cases):
        receiver, port, token = self.paired_receiver()
        for name, schedule, closes in cases:
            with self.subTest(name):
                controller = self.resume(port, token)
                self.send_on_schedule(controller, schedule)
                if closes:
                    self.assert_closes(controller, within=3.0)
                else:
                    self.assert_still_reading(controller)
                controller.close()
                self.assert_serving(receiver, token)

    def test_byte_budget_per_second(self):
        self.check_cases([
            ("262144 bytes in one second", [(FRESH_WINDOWS, flood_of(BYTES_PER_SECOND))], False),
            ("262145 bytes in one second", [(FRESH_WINDOWS, flood_of(BYTES_PER_SECOND + 1))], True),
        ])

    def test_message_and_line_budgets_per_second(self):
        # Authorised input meets the 360-message budget long before the 400-line one. The line
        # window starts at the resume line, the message window at the first message after it,
        # so lines sent 1.3 s and 1.95 s after "ok" share one line window but fall into two
        # message windows (0.6 s to 1.6 s, then from 1.95 s): that isolates the line budget.
        straddling = [(0.6, HEARTBEAT), (1.3, HEARTBEAT * 200)]
        self.check_cases([
            ("360 messages", [(FRESH_WINDOWS, HEARTBEAT * 360)], False),
            ("361 messages", [(FRESH_WINDOWS, HEARTBEAT * 361)], True),
            ("400 lines", straddling + [(1.95, HEARTBEAT * 200)], False),
            ("401 lines", straddling + [(1.95, HEARTBEAT * 201)], True),
        ])

    def test_longest_line(self):
        self.check_cases([
            ("2048 bytes", [(0.0, heartbeat_of_length(LONGEST_LINE) + b"\n")], False),
            ("2049 bytes", [(0.0, heartbeat_of_length(LONGEST_LINE + 1) + b"\n")], True),
        ])


class MalformedLineTest(ReceiverTestCase):
    def test_a_malformed_first_line_closes_without_a_reply(self):
        receiver, port, token = self.paired_receiver()
        resume = message("resume", token=token, deviceID=TEST_PHONE, deviceName="NAME")
        cases = [
            # Otherwise a good resume: answered "ok" if the decoder let the bad bytes through.
            ("invalid UTF-8", resume.encode().replace(b"NAME", b"\xc3\x28\xff")),
            ("1000 nested arrays", b"[" * 1000 + b"]" * 1000),
        ]
        for name, line in cases:
            with self.subTest(name):
                controller = self.controller(Controller.trusted, port, token)
                controller.send_bytes(line + b"\n")
                self.assert_closes(controller)
                self.assert_serving(receiver, token)

    def test_an_authorised_session_tolerates_two_malformed_lines(self):
        receiver, port, token = self.paired_receiver()
        controller = self.resume(port, token)
        controller.send_bytes(b'{"kind":"heartbeat","dx":0,"dy":0,"button":0,"x":"\xff"}\n')
        controller.send_bytes(b"[" * 1000 + b"]" * 1000 + b"\n")
        self.assertFalse(controller.wait_closed(0.7), "closed before the third malformed line")
        controller.send_bytes(b"not json\n")
        self.assert_closes(controller, within=3.0)
        self.assert_serving(receiver, token)


class PairingGuessTest(ReceiverTestCase):
    def fail_handshakes(self, port: int, count: int):
        for _ in range(count):
            guess = self.controller(Controller.pairing, port, WRONG_PIN)
            self.assert_closes(guess)  # the handshake fails
            guess.close()

    def test_twelve_wrong_pin_handshakes_close_the_window_and_a_new_window_counts_afresh(self):
        first, port, token = self.paired_receiver()
        first.stop()

        window = self.start_receiver("--open-pairing")
        port = window.port()
        self.fail_handshakes(port, FAILED_ATTEMPTS_THAT_BLOCK - 1)
        time.sleep(0.3)
        drain(window)
        self.assertNotIn("pairing closed", window.lines, "closed before the twelfth failure")
        self.fail_handshakes(port, 1)
        window.wait_for("pairing closed", timeout=5)
        rebuilt = window.port()  # the listener without the PIN's key
        _, reply = self.pair(rebuilt, device_id="0B6A2F44-1C7E-4E59-8D3A-5F2E7C9B1A04")
        self.assertTrue(reply is None, "the PIN still completed a handshake")
        self.assert_serving(window, token)
        window.stop()

        again = self.start_receiver("--open-pairing")
        port = again.port()
        self.fail_handshakes(port, FAILED_ATTEMPTS_THAT_BLOCK - 1)
        _, reply = self.pair(port, device_id="0B6A2F44-1C7E-4E59-8D3A-5F2E7C9B1A04")
        self.assertTrue(reply and reply.startswith("paired:"), reply)
        self.assert_serving(again, token)


if __name__ == "__main__":
    unittest.main(verbosity=2)
