"""Runs the headless receiver and plays a controller against it with `openssl s_client`, an
independent TLS 1.2 PSK peer. The keys and identities are derived here from first principles,
so these tests also check the receiver's derivation."""

import base64
import hashlib
import os
import select
import signal
import subprocess
import tempfile
import time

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
    """The headless receiver as a child process with private data and config folders."""

    def __init__(self, binary: str, data_home: str, *options: str):
        self.binary = binary
        self.data_home = data_home
        env = dict(os.environ)
        env["XDG_DATA_HOME"] = data_home
        env["XDG_CONFIG_HOME"] = os.path.join(data_home, "config")
        self.env = env
        self.process = subprocess.Popen(
            [binary, "--headless", *options],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            env=env,
        )
        self.out = LineReader(self.process.stdout)
        self.lines = []

    def next_line(self, timeout: float = 10.0) -> str:
        line = self.out.read_line(timeout)
        if line is None:
            raise AssertionError("receiver exited: " + self.process.stderr.read().decode())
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
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        rest = self.process.stdout.read().decode()
        self.lines.extend(line for line in rest.splitlines() if line)
        self.process.stdout.close()
        self.process.stderr.close()
        return self.process.returncode


def set_pin(binary: str, data_home: str, pin: str, *options: str):
    env = dict(os.environ)
    env["XDG_DATA_HOME"] = data_home
    return subprocess.run(
        [binary, "--set-pin", *options],
        input=pin + "\n",
        capture_output=True,
        text=True,
        env=env,
        timeout=30,
    )


class Controller:
    """One TLS connection from `openssl s_client`; lines go in on stdin, replies come out."""

    def __init__(self, port: int, identity: str, key: bytes):
        self.process = subprocess.Popen(
            [
                "openssl", "s_client", "-connect", f"127.0.0.1:{port}", "-tls1_2",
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


def message(kind: str, dx=0, dy=0, button=0, **strings) -> str:
    import json

    body = {"kind": kind, "dx": dx, "dy": dy, "button": button}
    body.update(strings)
    return json.dumps(body, separators=(",", ":"))


def pointer_location():
    out = subprocess.run(
        ["xdotool", "getmouselocation"], capture_output=True, text=True, timeout=10, check=True
    ).stdout
    fields = dict(part.split(":") for part in out.split() if ":" in part)
    return int(fields["x"]), int(fields["y"])


def move_pointer(x: int, y: int):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], timeout=10, check=True)


def fresh_data_home() -> str:
    return tempfile.mkdtemp(prefix="nimbletrace-e2e-")
