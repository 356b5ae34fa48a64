# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The real window over a receiver whose gnome-keyring is locked while it serves, read and
clicked through AT-SPI: the pairing panel shows the locked state, the devices panel says the
devices are kept in the locked keyring, and "Unlock keyring" asks the Secret Service to unlock
(its Unlock call seen on a bus monitor); after the unlock the device list is back. The keyring,
its session bus and the accessibility bus are the test's own, so it runs itself again inside
them."""

import os
import subprocess
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from receiver_harness import (  # noqa: E402
    RECEIVER,
    TEST_PIN,
    Controller,
    PrivateSessionBus,
    message,
    set_pin,
    stop_process,
)

INSIDE = "NIMBLETRACE_LOCKED_WINDOW_INSIDE"
PASSWORD = "nimbletrace-locked-window-test"
KEYRING_DRIVER = os.environ.get("NIMBLETRACE_KEYRING_DRIVER", "")
DEVICE = "Locked Phone"
DEVICE_ID = "3C1D2E4F-5A6B-4C7D-8E9F-0A1B2C3D4E5F"
LOCKED_DEVICES = ("The trusted devices are kept in the locked keyring. Unlock it to see or "
                  "change them.")
LOCKED_PIN = ("The keyring is locked. The Connection PIN and trusted devices come back once it "
              "is unlocked.")


def driver(command: str, input_text: str = "") -> int:
    return subprocess.run([KEYRING_DRIVER, command], input=input_text, capture_output=True,
                          text=True, timeout=20).returncode


class LockedKeyringWindowTest(unittest.TestCase):
    def setUp(self):
        import test_window_end_to_end as window_test
        self.window_test = window_test
        # The window and its receiver keep their secrets in the keyring.
        window_test.start_options = lambda port: ["--secret-store", "secret-service",
                                                  "--pointer", "none", "--port", str(port)]
        self.root = os.environ["NIMBLETRACE_LOCKED_WINDOW_ROOT"]
        self.env = window_test.user_environment(self.root)
        self.port = window_test.free_port()

    def start_receiver(self):
        receiver = subprocess.Popen(
            [RECEIVER, "--headless", "--open-pairing",
             *self.window_test.start_options(self.port)],
            env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(stop_process, receiver)
        self.addCleanup(receiver.stdout.close)
        while not receiver.stdout.readline().startswith("listening "):
            self.assertIsNone(receiver.poll(), "the receiver ended before it listened")
        return receiver

    def command(self, *arguments: str, input_text: str = "") -> subprocess.CompletedProcess:
        return subprocess.run([RECEIVER, *arguments], input=input_text, capture_output=True,
                              text=True, env=self.env, timeout=60)

    def test_the_window_shows_the_locked_keyring_and_asks_the_service_to_unlock_it(self):
        result = set_pin(RECEIVER, self.env["XDG_DATA_HOME"], TEST_PIN, "--secret-store",
                         "secret-service", extra_env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.start_receiver()
        pairing = Controller.pairing(self.port, TEST_PIN)
        self.addCleanup(pairing.close)
        pairing.send(message("pair", code=TEST_PIN, deviceID=DEVICE_ID, deviceName=DEVICE))
        self.assertTrue((pairing.read_line() or "").startswith("paired:"))
        pairing.close()

        self.assertEqual(driver("lock"), 0)
        self.assertEqual(self.command("pair", "open").returncode, 1)  # the receiver sees it
        window = self.window_test.Window(self.root, self.port, self.env)
        self.addCleanup(window.stop)
        window.node(LOCKED_PIN)
        window.node(LOCKED_DEVICES)

        monitor = subprocess.Popen(
            ["dbus-monitor", "--session",
             "type='method_call',interface='org.freedesktop.Secret.Service',member='Unlock'"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=self.env)
        self.addCleanup(stop_process, monitor)
        time.sleep(0.3)  # the monitor's match is in place
        window.click("Unlock keyring")
        time.sleep(1.0)
        stop_process(monitor)
        seen = monitor.stdout.read()
        monitor.stdout.close()
        self.assertIn(" member=Unlock", seen, "no Unlock on the bus")

        # The service's prompt cannot show here; the password goes in as a person would type
        # it into that prompt.
        self.assertEqual(driver("unlock", PASSWORD + "\n"), 0)
        window.node(f"Forget {DEVICE}")
        self.window_test.wait_until(lambda: not window.nodes(LOCKED_DEVICES),
                                    what="the locked text to go")
        self.assertEqual(self.command("quit").returncode, 0)


def run_inside_a_session_of_its_own() -> int:
    """A session bus with an unlocked gnome-keyring and an accessibility bus, for the test."""
    root = tempfile.mkdtemp(prefix="nimbletrace-locked-window-")
    bus = PrivateSessionBus()
    processes = []
    try:
        env = dict(os.environ, **bus.env, XDG_DATA_HOME=os.path.join(root, "data"),
                   HOME=root)
        keyring = subprocess.Popen(
            ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        processes.append(keyring)
        keyring.stdin.write(PASSWORD.encode())
        keyring.stdin.close()
        deadline = time.monotonic() + 30
        while subprocess.run([KEYRING_DRIVER, "modified"], capture_output=True,
                             env=env).returncode != 0:
            if time.monotonic() > deadline:
                print("gnome-keyring did not come up", file=sys.stderr)
                return 1
            time.sleep(0.1)
        processes.append(subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env))
        time.sleep(0.5)
        inside = dict(env, **{INSIDE: "1", "NIMBLETRACE_LOCKED_WINDOW_ROOT": root})
        return subprocess.run([sys.executable, __file__], env=inside, timeout=240).returncode
    finally:
        for process in reversed(processes):
            stop_process(process)
        bus.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    if os.environ.get(INSIDE):
        # pyatspi finds the accessibility bus through the session bus it first reaches.
        import test_window_end_to_end  # noqa: F401  (the window helpers, with pyatspi)
        unittest.main(verbosity=2)
    else:
        sys.exit(run_inside_a_session_of_its_own())
