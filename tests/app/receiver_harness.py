# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""Runs the headless receiver and plays a controller against it with tls_psk_client, an
independent TLS 1.2 PSK peer (mbed TLS's own sockets and random generator, none of the
receiver's TLS code) that takes `openssl s_client`'s arguments. The keys and identities are
derived here from first principles, so these tests also check the receiver's derivation."""

import base64
import hashlib
import json
import os
import select
import shutil
import shlex
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from controller_lines import message  # noqa: E402,F401  (the suites import it from here)

PAIRING_LABEL = b"tarnwick-pin-key-v2:"
PAIRING_IDENTITY = "tarnwick-pair-v2"
TRUST_PREFIX = "tarnwick-trust-v2:"


def pairing_key(pin: str) -> bytes:
    return hashlib.sha256(PAIRING_LABEL + pin.encode()).digest()


def trust_key(token: str) -> bytes:
    return base64.b64decode(token, validate=True)


def trust_identity(token: str) -> str:
    digest = hashlib.sha256(trust_key(token)).digest()
    return TRUST_PREFIX + base64.b64encode(digest).decode()


class LineReader:
    """Reads whole lines from a pipe with a deadline, never blocking past it."""

    def __init__(self, stream):
        self.stream = stream
        self.buffer = b""
        self.closed = False

    def read_line(self, timeout: float):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buffer:
            if self.closed:
                return None
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise TimeoutError(f"no line within {timeout} s (have {self.buffer!r})")
            ready, _, _ = select.select([self.stream], [], [], remaining)
            if ready:
                chunk = os.read(self.stream.fileno(), 65536)
                if not chunk:
                    self.closed = True
                self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode()

    def wait_closed(self, timeout: float) -> bool:
        deadline = time.monotonic() + timeout
        while not self.closed:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return False
            ready, _, _ = select.select([self.stream], [], [], remaining)
            if ready:
                chunk = os.read(self.stream.fileno(), 65536)
                if not chunk:
                    self.closed = True
                self.buffer += chunk
        return True


class Receiver:
    """The headless receiver as a child process with private data and config folders.
    extra_env overrides more of its environment; stderr may be a file to keep what it wrote."""

    def __init__(self, binary: str, data_home: str, *options: str, extra_env=None,
                 stderr=subprocess.PIPE, **popen_options):
        self.binary = binary
        self.data_home = data_home
        env = dict(os.environ)
        env["XDG_DATA_HOME"] = data_home
        env["XDG_CONFIG_HOME"] = os.path.join(data_home, "config")
        env.update(extra_env or {})
        self.env = env
        self.process = subprocess.Popen(
            [binary, "--headless", *options],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=stderr,
            env=env,
            **popen_options,
        )
        self.out = LineReader(self.process.stdout)
        self.lines = []

    def next_line(self, timeout: float = 10.0) -> str:
        line = self.out.read_line(timeout)
        if line is None:
            errors = self.process.stderr.read().decode() if self.process.stderr else ""
            raise AssertionError("receiver exited: " + errors)
        self.lines.append(line)
        return line

    def wait_for(self, prefix: str, timeout: float = 10.0) -> str:
        deadline = time.monotonic() + timeout
        while True:
            line = self.next_line(max(0.01, deadline - time.monotonic()))
            if line.startswith(prefix):
                return line

    def port(self) -> int:
        return int(self.wait_for("listening ").split()[1])

    def stop(self) -> int:
        if self.process.stdout.closed:
            return self.process.returncode
        stop_process(self.process)
        rest = (self.out.buffer + self.process.stdout.read()).decode()
        self.out.buffer = b""
        self.lines.extend(line for line in rest.splitlines() if line)
        self.process.stdout.close()
        if self.process.stderr:
            self.process.stderr.close()
        return self.process.returncode


def stop_process(process: subprocess.Popen, timeout: float = 10.0):
    """SIGTERM, as a desktop session ends a program; SIGKILL if it is still there after
    `timeout`."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def set_pin(binary: str, data_home: str, pin: str, *options: str, extra_env=None):
    """Runs --set-pin with the same private data and config folders as Receiver."""
    env = dict(os.environ)
    env["XDG_DATA_HOME"] = data_home
    env["XDG_CONFIG_HOME"] = os.path.join(data_home, "config")
    env.update(extra_env or {})
    return subprocess.run(
        [binary, "--set-pin", *options],
        input=pin + "\n",
        capture_output=True,
        text=True,
        env=env,
        timeout=30,
    )


class Controller:
    """One TLS connection from tls_psk_client; lines go in on stdin, replies come out."""

    def __init__(self, port: int, identity: str, key: bytes):
        if not TLS_CLIENT:
            raise RuntimeError("run through ctest (missing: NIMBLETRACE_TLS_CLIENT)")
        self.process = subprocess.Popen(
            [
                TLS_CLIENT, "-connect", f"127.0.0.1:{port}", "-tls1_2",
                "-cipher", "DHE-PSK-AES128-GCM-SHA256", "-psk_identity", identity,
                "-psk", key.hex(), "-quiet",
            ],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
        )
        self.out = LineReader(self.process.stdout)

    @classmethod
    def pairing(cls, port: int, pin: str):
        return cls(port, PAIRING_IDENTITY, pairing_key(pin))

    @classmethod
    def trusted(cls, port: int, token: str):
        return cls(port, trust_identity(token), trust_key(token))

    def send(self, line: str):
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()

    def send_bytes(self, data: bytes, timeout: float = 10.0) -> bool:
        """Writes raw bytes as fast as the peer takes them; False when the connection closed
        before all were taken. Raises TimeoutError rather than hang on a peer that stops
        reading without closing."""
        self.process.stdin.flush()
        fd = self.process.stdin.fileno()
        deadline = time.monotonic() + timeout
        view = memoryview(data)
        os.set_blocking(fd, False)
        try:
            while view:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise TimeoutError(f"{len(view)} bytes not taken within {timeout} s")
                select.select([], [fd], [], remaining)
                try:
                    view = view[os.write(fd, view):]
                except BlockingIOError:
                    pass
                except BrokenPipeError:
                    return False
            return True
        finally:
            os.set_blocking(fd, True)

    def read_line(self, timeout: float = 10.0):
        return self.out.read_line(timeout)

    def wait_closed(self, timeout: float = 10.0) -> bool:
        return self.out.wait_closed(timeout)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        for stream in (self.process.stdin, self.process.stdout):
            try:
                stream.close()
            except BrokenPipeError:
                pass


def pointer_location():
    out = subprocess.run(
        ["xdotool", "getmouselocation"], capture_output=True, text=True, timeout=10, check=True
    ).stdout
    fields = dict(part.split(":") for part in out.split() if ":" in part)
    return int(fields["x"]), int(fields["y"])


def move_pointer(x: int, y: int):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], timeout=10, check=True)


# Debian's session bus limits, which the private buses take so that they carry what a desktop's
# bus carries.
SESSION_BUS_LIMITS = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "scripts",
                                                  "lib", "session-bus-limits.conf"))


def fresh_data_home() -> str:
    return tempfile.mkdtemp(prefix="nimbletrace-e2e-")


class PrivateSessionBus:
    """A session bus of its own, so a test's receiver owns io.nimbletrace.Receiver (and the
    instance lock in the session's runtime folder) without meeting another test's. open_to_all_users lets every local user connect (the socket and
    the bus policy allow it), for tests of the receiver's own check of its callers. activates
    maps a bus name to the command line the bus starts for a call to that name, and
    service_files are more such files to copy as they are; started programs get env as their
    environment."""

    def __init__(self, open_to_all_users: bool = False, activates=None, env=None,
                 service_files=()):
        self.folder = tempfile.mkdtemp(prefix="nimbletrace-bus-")
        socket_path = os.path.join(self.folder, "bus")
        any_user = '<allow user="*"/>' if open_to_all_users else ""
        services = os.path.join(self.folder, "services")
        os.mkdir(services)
        for name, command in (activates or {}).items():
            with open(os.path.join(services, name + ".service"), "w") as file:
                file.write(f"[D-BUS Service]\nName={name}\nExec={shlex.join(command)}\n")
        for path in service_files:
            shutil.copy(path, services)
        config = os.path.join(self.folder, "bus.conf")
        with open(config, "w") as file:
            file.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket_path}</listen>
  <auth>EXTERNAL</auth>
  <include>{SESSION_BUS_LIMITS}</include>
  <servicedir>{services}</servicedir>
  <policy context="default">
    {any_user}
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""")
        self.config = config
        self.socket_path = socket_path
        self.daemon_env = env
        self.start_daemon()
        if open_to_all_users:
            os.chmod(self.folder, 0o755)
            os.chmod(socket_path, 0o777)
        # A session of its own: its runtime folder holds the bus socket, as $XDG_RUNTIME_DIR/bus
        # does, and the receiver's instance lock.
        self.env = {"DBUS_SESSION_BUS_ADDRESS": self.address, "XDG_RUNTIME_DIR": self.folder}

    def start_daemon(self):
        self.process = subprocess.Popen(
            ["dbus-daemon", "--config-file", self.config, "--nofork", "--print-address"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            env=self.daemon_env)
        self.address = LineReader(self.process.stdout).read_line(10.0).strip()

    def kill(self):
        """Ends the bus daemon at once, as a crash would; its socket file stays behind."""
        self.process.kill()
        self.process.wait(timeout=10)
        self.process.stdout.close()

    def restart(self):
        """A new bus daemon at the same socket path, so the same address reaches it."""
        if self.process.poll() is None:
            self.kill()
        if os.path.exists(self.socket_path):
            os.remove(self.socket_path)
        self.start_daemon()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        if not self.process.stdout.closed:
            self.process.stdout.close()
        shutil.rmtree(self.folder, ignore_errors=True)



# Shared by the abuse, fault and secret-leak tests.

RECEIVER = os.environ.get("NIMBLETRACE_RECEIVER", "")
CONTROLLER = os.environ.get("NIMBLETRACE_CONTROLLER", "")
TLS_CLIENT = os.environ.get("NIMBLETRACE_TLS_CLIENT", "")
TEST_PIN = "48201937"
WRONG_PIN = "73914682"
TEST_PHONE = "6F1C1E0A-6B1D-4C43-9F3F-3D2E5A7B8C9D"

APPLICATION_ID = "io.nimbletrace.receiver"
TRUSTED_DEVICES_SERVICE = APPLICATION_ID + ".receiver.trusted-devices"
RECORDS_ITEM = (TRUSTED_DEVICES_SERVICE, "records-v2")
REVOKED_ITEM = (TRUSTED_DEVICES_SERVICE, "revoked-recovery-v1")
PIN_ITEM = (APPLICATION_ID + ".receiver.connection-pin", "native-pairing-pin")
IDENTITY_ITEM = (APPLICATION_ID + ".receiver.identity", "receiver-id")


def require_environment(*variables: str):
    """Fails clearly, instead of passing vacuously, outside the test services."""
    missing = [name for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS") if not os.environ.get(name)]
    for name in ("NIMBLETRACE_RECEIVER", *variables):
        path = os.environ.get(name, "")
        if not path or not os.access(path, os.X_OK):
            missing.append(name)
    if missing:
        raise RuntimeError("run through scripts/test or ctest (missing: "
                           + ", ".join(missing) + ")")


def drain(receiver: Receiver):
    """Takes in every line the receiver has printed so far, without waiting for more."""
    try:
        while (line := receiver.out.read_line(0.05)) is not None:
            receiver.lines.append(line)
    except TimeoutError:
        pass


def latest_port(receiver: Receiver) -> int:
    """The port of the receiver's newest listener (each rebuild may get a new one)."""
    drain(receiver)
    ports = [int(line.split()[1]) for line in receiver.lines if line.startswith("listening ")]
    if not ports:
        return receiver.port()
    return ports[-1]


def secret_folder(data_home: str) -> str:
    return os.path.join(data_home, APPLICATION_ID)


def secret_item_path(data_home: str, item) -> str:
    """The file backend's file for one (service, account) item: the SHA-256 of both texts, each
    after its length as eight big-endian bytes."""
    encoded = b"".join(len(text.encode()).to_bytes(8, "big") + text.encode() for text in item)
    return os.path.join(secret_folder(data_home), hashlib.sha256(encoded).hexdigest() + ".secret")


def read_item(data_home: str, item):
    """The item's bytes, or None when it does not exist."""
    try:
        with open(secret_item_path(data_home, item), "rb") as file:
            return file.read()
    except FileNotFoundError:
        return None


def stored_records(data_home: str) -> list:
    """The trusted device records as the file backend holds them; an AssertionError when the
    item exists but is not a complete records list (a torn or half-written item)."""
    data = read_item(data_home, RECORDS_ITEM)
    if data is None:
        return []
    try:
        records = json.loads(data.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as error:
        raise AssertionError(f"records item does not decode: {error}") from None
    required = {"id": str, "name": str, "createdAt": (int, float), "token": str}
    if not isinstance(records, list) or not all(
        isinstance(record, dict)
        and all(isinstance(record.get(key), kind) for key, kind in required.items())
        for record in records
    ):
        raise AssertionError("records item is not a list of complete records")
    return records


def stored_revoked_tokens(data_home: str) -> set:
    """The tokens on the revoked list; an AssertionError when the item does not decode."""
    data = read_item(data_home, REVOKED_ITEM)
    if data is None:
        return set()
    try:
        entries = json.loads(data.decode("utf-8"))
        return {entry["token"] for entry in entries if isinstance(entry["expiresAt"], (int, float))}
    except (UnicodeDecodeError, ValueError, TypeError, KeyError) as error:
        raise AssertionError(f"revoked list does not decode: {error!r}") from None


class Frozen:
    """Sets the immutable flag on a file or folder for a with-block: no process, root included,
    can then replace or remove the file, or create or remove entries in the folder. Setting the
    flag needs root (CAP_LINUX_IMMUTABLE); elsewhere the test is skipped."""

    def __init__(self, path: str):
        self.path = path

    def __enter__(self):
        result = subprocess.run(["chattr", "+i", self.path], capture_output=True, text=True,
                                timeout=10)
        if result.returncode != 0:
            if os.geteuid() != 0:
                raise unittest.SkipTest("making a file immutable needs root: "
                                        + result.stderr.strip())
            raise AssertionError("chattr +i failed: " + result.stderr.strip())
        return self

    def __exit__(self, *exception):
        subprocess.run(["chattr", "-i", self.path], capture_output=True, timeout=10, check=True)
        return False


class RawConnection:
    """A plain TCP connection to the receiver that never completes TLS, from `source` (another
    loopback address) when given."""

    # The first byte of a TLS record that carries a handshake message: the receiver takes it as
    # the start of a handshake and waits for the rest.
    HANDSHAKE_RECORD_TYPE = b"\x16"

    def __init__(self, port: int, source: str = None):
        self.socket = socket.create_connection(
            ("127.0.0.1", port), timeout=5, source_address=(source, 0) if source else None)
        self.opened = time.monotonic()
        self.closed_at = None

    def begin_handshake(self):
        """Sends the first byte of a ClientHello, and nothing after it."""
        self.socket.sendall(self.HANDSHAKE_RECORD_TYPE)

    def closed_within(self, timeout: float) -> bool:
        """Whether the receiver closes the connection within timeout seconds."""
        if self.closed_at is not None:
            return True
        ready, _, _ = select.select([self.socket], [], [], timeout)
        if not ready:
            return False
        try:
            data = self.socket.recv(4096)
        except (ConnectionResetError, TimeoutError):
            data = b""
        if data:
            raise AssertionError(f"the receiver sent {len(data)} bytes to a peer without TLS")
        self.closed_at = time.monotonic()
        return True

    def close(self):
        self.socket.close()


class ReceiverTestCase(unittest.TestCase):
    """A fresh data folder per test, and every receiver and controller it starts cleaned up."""

    store = "file"
    pointer = "none"
    # Programs the suite needs besides the receiver, by environment variable.
    required_programs = ()

    def setUp(self):
        require_environment(*self.required_programs)
        self.data_home = fresh_data_home()
        self.addCleanup(shutil_rmtree, self.data_home)
        self.receivers = []
        self.controllers = []
        self.extra_env = {}  # for every receiver and command the test runs

    def tearDown(self):
        for controller in self.controllers:
            controller.close()
        for receiver in self.receivers:
            receiver.stop()

    def use_private_bus(self, open_to_all_users: bool = False) -> PrivateSessionBus:
        """Runs this test's receivers and commands on a session bus of their own."""
        bus = PrivateSessionBus(open_to_all_users)
        self.addCleanup(bus.stop)
        self.extra_env.update(bus.env)
        return bus

    def set_pin(self, pin: str = TEST_PIN, data_home: str = None, extra_env=None):
        result = set_pin(RECEIVER, data_home or self.data_home, pin, "--secret-store", self.store,
                         extra_env=self.extra_env if extra_env is None else extra_env)
        self.assertEqual(result.returncode, 0, result.stderr)

    def run_command(self, *arguments: str, input_text: str = "") -> subprocess.CompletedProcess:
        """The receiver executable run once (a verb such as --status), as the test's user."""
        env = dict(os.environ, XDG_DATA_HOME=self.data_home,
                   XDG_CONFIG_HOME=os.path.join(self.data_home, "config"))
        env.update(self.extra_env)
        return subprocess.run([RECEIVER, *arguments], input=input_text, capture_output=True,
                              text=True, env=env, timeout=60)

    def start_receiver(self, *options: str, data_home: str = None, extra_env=None,
                       **popen_options) -> Receiver:
        """extra_env replaces the test's own (for a receiver on a session bus of its own);
        popen_options go to subprocess.Popen (a working folder, a preexec_fn)."""
        receiver = Receiver(RECEIVER, data_home or self.data_home, "--secret-store", self.store,
                            "--pointer", self.pointer, *options,
                            extra_env=self.extra_env if extra_env is None else extra_env,
                            **popen_options)
        self.receivers.append(receiver)
        return receiver

    def controller(self, make, *args) -> Controller:
        controller = make(*args)
        self.controllers.append(controller)
        return controller

    def pair(self, port: int, device_id: str = TEST_PHONE, pin: str = TEST_PIN):
        """A pairing connection that sent its pair message, and the receiver's first reply."""
        controller = self.controller(Controller.pairing, port, pin)
        controller.send(message("pair", code=pin, deviceID=device_id, deviceName="Test Phone"))
        return controller, controller.read_line()

    def paired_receiver(self, data_home: str = None, extra_env=None):
        """A running receiver with one trusted device: (receiver, its current port, token)."""
        self.set_pin(data_home=data_home, extra_env=extra_env)
        receiver = self.start_receiver("--open-pairing", data_home=data_home, extra_env=extra_env)
        controller, reply = self.pair(receiver.port())
        self.assertTrue(reply and reply.startswith("paired:"), reply)
        controller.close()
        receiver.wait_for("pairing closed")
        return receiver, receiver.port(), reply[len("paired:"):]

    def resume(self, port: int, token: str) -> Controller:
        """An authorised trusted connection."""
        controller = self.controller(Controller.trusted, port, token)
        controller.send(message("resume", token=token, deviceID=TEST_PHONE))
        self.assertEqual(controller.read_line(), "ok")
        return controller

    def assert_serving(self, receiver: Receiver, token: str):
        """The receiver still takes a trusted device on its current listener."""
        self.resume(latest_port(receiver), token).close()

    def assert_closes(self, controller: Controller, within: float = 5.0):
        self.assertTrue(controller.wait_closed(within), f"still open after {within} s")
        self.assertNotIn(b"\n", controller.out.buffer, "a reply was sent before closing")

    def assert_still_reading(self, controller: Controller):
        """The session stays open for a second (long enough for fresh budget windows) and still
        acts on what it reads: an invalid message closes it."""
        self.assertFalse(controller.wait_closed(1.1), "the session was closed")
        controller.send(message("move", dx=20000))
        self.assertTrue(controller.wait_closed(5.0), "the session no longer acts on its input")


def shutil_rmtree(path: str):
    shutil.rmtree(path, ignore_errors=True)
