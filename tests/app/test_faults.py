# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""Faults around the real file secret store: writes that fail during pairing, and the receiver or
a store operation killed with SIGKILL part-way. Nothing may be half-written, no trusted token
lost, and no forgotten token accepted again."""

import base64
import os
import random
import signal
import subprocess
import sys
import time
import unittest
from collections import Counter
from datetime import datetime, timezone

sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import (  # noqa: E402
    IDENTITY_ITEM,
    PIN_ITEM,
    RECORDS_ITEM,
    TEST_PIN,
    Controller,
    Frozen,
    LineReader,
    ReceiverTestCase,
    drain,
    fresh_data_home,
    message,
    read_item,
    secret_folder,
    secret_item_path,
    shutil_rmtree,
    stored_records,
    stored_revoked_tokens,
    trust_identity,
)

DRIVER = os.environ.get("NIMBLETRACE_TRUST_DRIVER", "")
KILLS = 30
DEVICES = 6
# Seeded so that a failing run can be repeated; each run still spreads its kills.
SEED = int(os.environ.get("NIMBLETRACE_FAULT_SEED", str(int(time.time()))))


def device_id(number: int) -> str:
    return f"6F1C1E0A-6B1D-4C43-9F3F-{number:012X}"


def kill_outcome(identities: set, entries: dict) -> str:
    """Where a kill landed, as the store shows it."""
    revoked = len(identities & entries["revoked"])
    state = ("none revoked" if revoked == 0
             else "all revoked" if revoked == len(identities) else "some revoked")
    return state + (", still accepted" if identities & entries["accepted"] else ", gone")


def report_outcomes(outcomes: Counter, span: float):
    print(f"\n  kills within {span * 1000:.1f} ms (seed {SEED}): {dict(outcomes)}", file=sys.stderr)


def kill(process: subprocess.Popen):
    process.send_signal(signal.SIGKILL)
    process.wait(timeout=10)


class PairingStoreFailureTest(ReceiverTestCase):
    def test_a_pairing_that_cannot_be_saved_is_refused_and_the_window_stays_open(self):
        cases = [
            ("the records file cannot be replaced",
             lambda home: secret_item_path(home, RECORDS_ITEM)),
            ("no file can be made in the store folder", secret_folder),
        ]
        for name, frozen_path in cases:
            with self.subTest(name):
                home = fresh_data_home()
                self.addCleanup(shutil_rmtree, home)
                first, _, token = self.paired_receiver(data_home=home)
                first.stop()
                receiver = self.start_receiver("--open-pairing", data_home=home)
                port = receiver.port()
                before = read_item(home, RECORDS_ITEM)

                with Frozen(frozen_path(home)):
                    _, reply = self.pair(port, device_id=device_id(2))
                    # Failure messages never show a reply or an item: they hold tokens.
                    self.assertTrue(reply is None, "paired although the record was not saved")
                    self.assertTrue(read_item(home, RECORDS_ITEM) == before, "records changed")
                    leftovers = [entry for entry in os.listdir(secret_folder(home))
                                 if entry.startswith(".tmp-")]
                    self.assertEqual(leftovers, [], "a temporary file was left behind")

                drain(receiver)
                self.assertNotIn("pairing closed", receiver.lines)
                # The same window, still open, pairs the device once the store can write.
                _, reply = self.pair(port, device_id=device_id(2))
                self.assertTrue(reply and reply.startswith("paired:"), reply)
                # The pairing rebuilt the listener: wait for the new one rather than race it.
                receiver.wait_for("pairing closed")
                self.resume(receiver.port(), token).close()
                receiver.stop()  # one receiver per user: the next case starts its own


class StoredDatesTest(ReceiverTestCase):
    def test_dates_are_seconds_from_2001_by_the_wall_clock(self):
        reference = datetime(2001, 1, 1, tzinfo=timezone.utc).timestamp()
        before = time.time()
        self.paired_receiver()
        after = time.time()
        (record,) = stored_records(self.data_home)
        for key in ("createdAt", "lastSeenAt"):
            self.assertGreaterEqual(record[key], before - reference - 1, key)
            self.assertLessEqual(record[key], after - reference + 1, key)


class UnreadableStoreAtStartTest(ReceiverTestCase):
    def test_the_receiver_says_so_waits_replaces_nothing_and_listens_once_readable(self):
        first, _, token = self.paired_receiver()
        first.stop()
        identity = read_item(self.data_home, IDENTITY_ITEM)
        folder = secret_folder(self.data_home)
        os.rename(folder, folder + ".aside")
        with open(folder, "w") as blocker:  # the store cannot be read, yet is not empty
            blocker.write("in the way")

        receiver = self.start_receiver()
        self.assertEqual(receiver.wait_for("status "), "status failed Nimbletrace Receiver could not "
                         "read its keyring. Unlock it; the receiver tries again by itself.")
        self.assertFalse(receiver.out.wait_closed(2.0), "the receiver did not keep running")
        drain(receiver)
        self.assertFalse([line for line in receiver.lines if line.startswith("listening")])

        os.remove(folder)
        os.rename(folder + ".aside", folder)
        self.assertTrue(read_item(self.data_home, IDENTITY_ITEM) == identity,
                        "the identity was replaced")
        # The retries find it readable: the same receiver serves the device, unrestarted.
        receiver.wait_for("listening", timeout=5)
        self.assert_serving(receiver, token)
        self.assertTrue(read_item(self.data_home, IDENTITY_ITEM) == identity)


class KillDuringPairingTest(ReceiverTestCase):
    def pair_and_kill(self, device: int, kill_after=None):
        """Starts a pairing and kills the receiver kill_after seconds later (or, without
        kill_after, once it replied); the token if the controller received one, and the seconds
        from connecting to the reply."""
        receiver = self.start_receiver("--open-pairing")
        port = receiver.port()
        started = time.monotonic()
        controller = self.controller(Controller.pairing, port, TEST_PIN)
        controller.send(message("pair", code=TEST_PIN, deviceID=device_id(device)))
        if kill_after is not None:
            time.sleep(kill_after)
            kill(receiver.process)
        try:
            reply = controller.read_line(timeout=5)
        except TimeoutError:
            reply = None
        elapsed = time.monotonic() - started
        controller.close()
        receiver.stop()
        token = reply[len("paired:"):] if reply and reply.startswith("paired:") else None
        return token, elapsed

    def test_every_token_received_before_a_kill_resumes_after_a_restart(self):
        self.set_pin()
        token, elapsed = self.pair_and_kill(0)
        self.assertIsNotNone(token)
        received = [token]
        # The kills spread over the time a whole pairing takes, connection set-up included.
        span = 1.5 * elapsed
        chance = random.Random(SEED)
        outcomes = Counter()
        for device in range(1, KILLS + 1):
            token, _ = self.pair_and_kill(device, chance.uniform(0.0, span))
            records = stored_records(self.data_home)
            stored = {record["token"] for record in records}
            saved = device_id(device).lower() in {record.get("controllerID") for record in records}
            outcomes["answered" if token else "saved, not answered" if saved else "not saved"] += 1
            if token:
                received.append(token)
            lost = len(set(received) - stored)
            self.assertEqual(lost, 0, f"received tokens were lost (seed {SEED})")
            self.assertTrue(read_item(self.data_home, PIN_ITEM) == TEST_PIN.encode(),
                            "the PIN item changed")
        report_outcomes(outcomes, span)

        receiver = self.start_receiver()
        port = receiver.port()
        for token in received:
            self.resume(port, token).close()


class KillDuringForgettingTest(ReceiverTestCase):
    """The trusted device store's forgetting, in a driver process killed part-way."""

    required_programs = ("NIMBLETRACE_TRUST_DRIVER",)

    def setUp(self):
        super().setUp()
        self.env = dict(os.environ, XDG_DATA_HOME=self.data_home)
        self.chance = random.Random(SEED)
        self.next_device = 0

    def driver(self, *arguments: str, input_text: str = "") -> subprocess.CompletedProcess:
        return subprocess.run([DRIVER, *arguments], input=input_text, capture_output=True,
                              text=True, env=self.env, timeout=30)

    def seed_devices(self, count: int) -> dict:
        """Registers new devices; their tokens by record id."""
        texts = [base64.b64encode(os.urandom(32)).decode() for _ in range(count)]
        lines = []
        for text in texts:
            self.next_device += 1
            lines.append(f"{text} {device_id(self.next_device)}\n")
        result = self.driver("register", input_text="".join(lines))
        self.assertEqual(result.returncode, 0, result.stderr)
        by_identity = {trust_identity(text): text for text in texts}
        return {record_id: by_identity[identity]
                for record_id, identity in self.report()["record"] if identity in by_identity}

    def report(self) -> dict:
        """What the store holds, read with the store's own decoding, plus a raw check that the
        items are whole."""
        stored_records(self.data_home)
        stored_revoked_tokens(self.data_home)
        result = self.driver("report")
        self.assertEqual(result.returncode, 0, result.stderr)
        entries = {"record": [], "accepted": set(), "revoked": set()}
        for line in result.stdout.splitlines():
            kind, *fields = line.split(" ")
            if kind == "record":
                entries["record"].append(tuple(fields))
            else:
                entries[kind].add(fields[0])
        return entries

    def accepted(self) -> set:
        return self.report()["accepted"]

    def start_operation(self, *arguments: str) -> subprocess.Popen:
        """Starts a forgetting operation in the driver, ready to go."""
        process = subprocess.Popen([DRIVER, *arguments], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, env=self.env)
        self.addCleanup(process.stdout.close)
        self.addCleanup(process.stdin.close)
        self.addCleanup(lambda: process.poll() is not None or kill(process))
        ready = LineReader(process.stdout).read_line(timeout=10)
        self.assertEqual(ready, "ready")
        return process

    def run_killed(self, *arguments: str, span: float):
        """Runs a forgetting operation and kills it at a random instant within span seconds of
        its start."""
        process = self.start_operation(*arguments)
        process.stdin.write(b"go\n")
        process.stdin.flush()
        time.sleep(self.chance.uniform(0.0, span))
        kill(process)

    def time_operation(self, *arguments: str) -> float:
        """Runs an operation to its end and answers how long it took."""
        process = self.start_operation(*arguments)
        started = time.monotonic()
        process.stdin.write(b"go\n")
        process.stdin.flush()
        self.assertEqual(process.wait(timeout=30), 0)
        return time.monotonic() - started

    def test_killed_forget_all_keeps_all_or_nothing_and_never_brings_a_token_back(self):
        identities = {trust_identity(token) for token in self.seed_devices(DEVICES).values()}
        span = 1.5 * self.time_operation("forget-all")
        self.assertEqual(self.accepted(), set())
        forgotten = identities
        outcomes = Counter()
        for _ in range(KILLS):
            identities = {trust_identity(token) for token in self.seed_devices(DEVICES).values()}
            self.run_killed("forget-all", span=span)
            entries = self.report()
            # The records go in one step, after every token is on the revoked list.
            self.assertIn(entries["accepted"], (identities, set()), f"seed {SEED}")
            if not entries["accepted"]:
                self.assertLessEqual(identities, entries["revoked"], "forgotten but not revoked")
            outcomes[kill_outcome(identities, entries)] += 1
            self.assertFalse(forgotten & entries["accepted"], f"a token came back (seed {SEED})")
            self.time_operation("forget-all")  # trying again finishes the job
            self.assertEqual(self.accepted(), set())
            forgotten |= identities
        report_outcomes(outcomes, span)

    def test_killed_forget_of_one_device_loses_no_other_device_and_never_brings_one_back(self):
        devices = self.seed_devices(KILLS)
        ids = sorted(devices)
        span = 1.5 * self.time_operation("forget", ids[0])
        forgotten = {trust_identity(devices[ids[0]])}
        outcomes = Counter()
        for record_id in ids[1:]:
            self.run_killed("forget", record_id, span=span)
            entries = self.report()
            accepted = entries["accepted"]
            target = trust_identity(devices[record_id])
            outcomes[kill_outcome({target}, entries)] += 1
            others = {trust_identity(devices[other]) for other in ids} - forgotten - {target}
            self.assertLessEqual(others, accepted, f"another device's token was lost (seed {SEED})")
            self.assertFalse(forgotten & accepted, f"a forgotten token came back (seed {SEED})")
            if target in accepted:
                self.time_operation("forget", record_id)  # trying again finishes the job
            self.assertNotIn(target, self.accepted())
            forgotten.add(target)
        report_outcomes(outcomes, span)


if __name__ == "__main__":
    unittest.main(verbosity=2)
