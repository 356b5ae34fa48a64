# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""Floods from many addresses at once (wrong-key handshakes, idle TCP, a ClientHello and
nothing more) cannot keep a trusted controller out: it resumes at least 9 times in 10 while
every connection slot is wanted, and an authorised controller's stream of 120 moves a second
loses nothing. The flooding addresses are 127.0.0.2-127.0.0.17 and, in a network namespace of
the test's own where one can be made, eight IPv6 addresses of one host."""

import base64
import os
import secrets
import socket
import statistics
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import (  # noqa: E402
    TEST_PHONE,
    TLS_CLIENT,
    Controller,
    ReceiverTestCase,
    message,
    trust_identity,
)

RESUMES = 10
RESUMES_THAT_MUST_SUCCEED = 9
RESUME_TIMEOUT = 5.0
MOVES_PER_SECOND = 120
STREAM_SECONDS = 2.0
IPV4_FLOODERS = [f"127.0.0.{host}" for host in range(2, 18)]
IPV6_FLOODERS = [f"fd00::{host}" for host in range(2, 10)]
IN_NAMESPACE = "NIMBLETRACE_ABUSE_IN_NAMESPACE"


def client_hello() -> bytes:
    """A TLS 1.2 ClientHello offering the receiver's one suite: the receiver answers it and
    then waits for a key exchange that never comes."""
    body = (b"\x03\x03" + secrets.token_bytes(32) + b"\x00"  # version, random, no session
            + b"\x00\x02\x00\xaa" + b"\x01\x00")  # DHE-PSK-AES128-GCM-SHA256; no compression
    handshake = b"\x01" + len(body).to_bytes(3, "big") + body
    return b"\x16\x03\x01" + len(handshake).to_bytes(2, "big") + handshake


def wait_until_closed(connection: socket.socket, stopping: threading.Event):
    connection.settimeout(0.2)
    while not stopping.is_set():
        try:
            if not connection.recv(65536):
                return
        except socket.timeout:
            continue
        except OSError:
            return


class Flood:
    """`per_address` connections from each address, each opened again as soon as it ends:
    `kind` is "wrong-key" (a full handshake under a key the receiver does not hold), "idle"
    (TCP only) or "hello" (a ClientHello, then silence). Meanwhile the receiver's output is
    read as it comes, as a terminal or the journal would: it prints a line for each refused
    attempt, and a pipe left unread would fill and stall it, which no flood should stand for."""

    def __init__(self, port: int, addresses, per_address: int, kind: str, receiver):
        self.port = port
        self.kind = kind
        self.stopping = threading.Event()
        self.attempts = 0
        self.errors = []
        self.threads = [threading.Thread(target=self.run, args=(address,), daemon=True)
                        for address in addresses for _ in range(per_address)]
        self.threads.append(threading.Thread(target=self.read_output, args=(receiver,),
                                             daemon=True))
        for thread in self.threads:
            thread.start()

    def run(self, address: str):
        try:
            while not self.stopping.is_set():
                self.attempts += 1
                if self.kind == "wrong-key":
                    self.wrong_key_handshake(address)
                else:
                    self.raw_connection(address)
        except Exception as error:  # noqa: BLE001  (reported by the test, not lost in a thread)
            self.errors.append(f"{address}: {error!r}")

    def read_output(self, receiver):
        while not self.stopping.is_set():
            try:
                line = receiver.out.read_line(0.1)
            except TimeoutError:
                continue
            if line is None:
                return
            receiver.lines.append(line)

    def wrong_key_handshake(self, address: str):
        token = base64.b64encode(secrets.token_bytes(32)).decode()
        target = "[::1]" if ":" in address else "127.0.0.1"
        subprocess.run([TLS_CLIENT, "-connect", f"{target}:{self.port}", "-bind", address,
                        "-psk_identity", trust_identity(token), "-psk", secrets.token_hex(32),
                        "-quiet"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)

    def raw_connection(self, address: str):
        family = socket.AF_INET6 if ":" in address else socket.AF_INET
        target = "::1" if family == socket.AF_INET6 else "127.0.0.1"
        with socket.socket(family, socket.SOCK_STREAM) as connection:
            connection.bind((address, 0))
            connection.connect((target, self.port))
            if self.kind == "hello":
                connection.sendall(client_hello())
            wait_until_closed(connection, self.stopping)

    def stop(self):
        self.stopping.set()
        for thread in self.threads:
            thread.join(timeout=35)


class AddressFloodTest(ReceiverTestCase):
    required_programs = ("NIMBLETRACE_TLS_CLIENT",)

    def setUp(self):
        super().setUp()
        self.use_private_bus()
        self.receiver, self.port, self.token = self.paired_receiver()

    def resume_once(self) -> float:
        """Seconds the trusted controller took to resume, or None when it was kept out."""
        started = time.monotonic()
        controller = Controller.trusted(self.port, self.token)
        try:
            controller.send(message("resume", token=self.token, deviceID=TEST_PHONE))
            reply = controller.read_line(timeout=RESUME_TIMEOUT)
        except BrokenPipeError:
            reply = None
        finally:
            controller.close()
        return time.monotonic() - started if reply == "ok" else None

    def flood_while_resuming(self, addresses, per_address: int, kind: str):
        flood = Flood(self.port, addresses, per_address, kind, self.receiver)
        self.addCleanup(flood.stop)
        time.sleep(0.5)  # every slot wanted before the first resume
        times = []
        for _ in range(RESUMES):
            times.append(self.resume_once())
            time.sleep(0.1)
        flood.stop()
        succeeded = [seconds for seconds in times if seconds is not None]
        row = f"{len(addresses)} x {per_address} {kind}"
        print(f"\n  {row}: {len(succeeded)} of {RESUMES} resumes, median "
              f"{statistics.median(succeeded) * 1000:.0f} ms; {flood.attempts} flood connections"
              if succeeded else f"\n  {row}: no resume", file=sys.stderr)
        self.assertEqual(flood.errors, [])
        self.assertGreater(flood.attempts, len(addresses) * per_address, "the flood never cycled")
        self.assertGreaterEqual(len(succeeded), RESUMES_THAT_MUST_SUCCEED, row)

    def input_count(self) -> int:
        out = subprocess.run(
            ["gdbus", "call", "--session", "--dest", "io.nimbletrace.Receiver", "--object-path",
             "/io/nimbletrace/Receiver", "--method", "org.freedesktop.DBus.Properties.Get",
             "io.nimbletrace.Receiver1", "InputCount"],
            capture_output=True, text=True, timeout=10, check=True,
            env=dict(os.environ, **self.extra_env)).stdout
        return int(out.strip("()<>,\n ").split()[-1])

    def test_a_trusted_controller_resumes_through_every_flood(self):
        rows = [(IPV4_FLOODERS[:7], 3, "wrong-key"), (IPV4_FLOODERS[:8], 1, "wrong-key"),
                (IPV4_FLOODERS, 1, "wrong-key"), (IPV4_FLOODERS[:8], 2, "idle"),
                (IPV4_FLOODERS[:8], 4, "hello")]
        for addresses, per_address, kind in rows:
            with self.subTest(f"{len(addresses)} x {per_address} {kind}"):
                self.flood_while_resuming(addresses, per_address, kind)

    def test_an_authorised_stream_loses_nothing_during_a_flood(self):
        flood = Flood(self.port, IPV4_FLOODERS, 1, "wrong-key", self.receiver)
        self.addCleanup(flood.stop)
        controller = self.resume(self.port, self.token)
        moves = int(MOVES_PER_SECOND * STREAM_SECONDS)
        started = time.monotonic()
        for sent in range(moves):
            time.sleep(max(0.0, started + sent / MOVES_PER_SECOND - time.monotonic()))
            controller.send(message("move", dx=1, dy=-1))
        deadline = time.monotonic() + 5
        while self.input_count() < moves and time.monotonic() < deadline:
            time.sleep(0.1)
        flood.stop()
        self.assertEqual(self.input_count(), moves, "moves were lost")
        self.assertFalse(controller.wait_closed(0.1), "the stream's session was closed")


def make_ipv6_flooders() -> bool:
    commands = [["ip", "link", "set", "lo", "up"]] + [
        ["ip", "-6", "addr", "add", f"{address}/128", "dev", "lo", "nodad"]
        for address in IPV6_FLOODERS]
    return all(subprocess.run(command, capture_output=True).returncode == 0
               for command in commands)


class IPv6AddressFloodTest(AddressFloodTest):
    """One host with eight IPv6 addresses, in a network namespace made for the test: the test
    runs itself again inside it."""

    def setUp(self):
        if os.environ.get(IN_NAMESPACE):
            if not make_ipv6_flooders():
                self.fail("the IPv6 addresses could not be made in the namespace")
            super().setUp()
        else:
            ReceiverTestCase.setUp(self)

    def test_a_trusted_controller_resumes_through_a_flood_from_one_host(self):
        if os.environ.get(IN_NAMESPACE):
            for per_address, kind in ((1, "wrong-key"), (2, "idle"), (4, "hello")):
                with self.subTest(f"{len(IPV6_FLOODERS)} IPv6 x {per_address} {kind}"):
                    self.flood_while_resuming(IPV6_FLOODERS, per_address, kind)
            return
        if subprocess.run(["unshare", "--net", "true"], capture_output=True).returncode != 0:
            self.skipTest("no network namespace can be made here")
        name = f"{type(self).__name__}.{self._testMethodName}"
        run = subprocess.run(["unshare", "--net", sys.executable, __file__, name],
                             env=dict(os.environ, **{IN_NAMESPACE: "1"}),
                             capture_output=True, text=True, timeout=120)
        sys.stderr.write(run.stderr)
        self.assertEqual(run.returncode, 0, run.stderr[-2000:])

    # Run only in the namespace, where this class's own test runs it.
    test_a_trusted_controller_resumes_through_every_flood = None
    test_an_authorised_stream_loses_nothing_during_a_flood = None


if __name__ == "__main__":
    unittest.main(verbosity=2)
