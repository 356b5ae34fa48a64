# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The session bus ends and a new one starts at the same address, as when a session's bus
daemon is restarted: the same receiver process owns its name again within 5 s and the verbs
reach it, and a second receiver started while the bus was away, or after it returned, is
refused by the instance lock in $XDG_RUNTIME_DIR; with the keyring store, the receiver survives
every restart whichever way it was started."""

import fcntl
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import (RECEIVER, PrivateSessionBus, ReceiverTestCase,  # noqa: E402
                              drain, message, stop_process)
from test_locked_keyring import PASSWORD, PrivateKeyringTestCase  # noqa: E402

RECLAIM_SECONDS = 5.0
SERVICE = "io.nimbletrace.Receiver"
ALREADY_RUNNING = "Nimbletrace Receiver is already running."


class BusRestartTest(ReceiverTestCase):
    def setUp(self):
        super().setUp()
        self.bus = self.use_private_bus()
        # As a session's own address reads: the path alone. With the first daemon's guid in it,
        # libdbus would rightly refuse the new daemon.
        self.extra_env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + self.bus.socket_path
        self.set_pin()

    def name_owner_pid(self):
        """The process that owns the receiver's name, or None while nobody does."""
        result = subprocess.run(
            ["gdbus", "call", "--address", self.bus.address, "--dest", "org.freedesktop.DBus",
             "--object-path", "/org/freedesktop/DBus",
             "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", SERVICE],
            capture_output=True, text=True, timeout=10)
        if result.returncode != 0:
            return None
        return int(result.stdout.strip().strip("(),").split()[-1])

    def assert_second_receiver_refused(self):
        second = self.start_receiver()
        self.assertEqual(second.process.wait(timeout=20), 1)
        self.assertEqual(second.process.stderr.read().decode().strip(), ALREADY_RUNNING)
        self.assertEqual(second.process.stdout.read(), b"", "the second receiver started")

    def test_the_same_receiver_owns_its_name_again_and_no_second_one_starts(self):
        receiver = self.start_receiver()
        receiver.port()
        pid = receiver.process.pid
        self.assertEqual(self.name_owner_pid(), pid)

        for round_number in range(2):  # the new connection is watched as the first was
            with self.subTest(restart=round_number + 1):
                self.bus.kill()
                self.assert_second_receiver_refused()  # while the bus is away
                self.assertEqual(receiver.process.poll(), None, "the receiver ended with its bus")

                self.bus.restart()
                restarted = time.monotonic()
                while self.name_owner_pid() != pid:
                    self.assertLess(time.monotonic() - restarted, RECLAIM_SECONDS,
                                    "the name was not owned again")
                    time.sleep(0.1)

                status = self.run_command("--status")
                self.assertEqual(status.returncode, 0, status.stderr)
                self.assertEqual(status.stdout.splitlines()[0], "status waiting")
                # Calls in, and the receiver's own signals out, both on the new connection.
                watch = subprocess.Popen(
                    ["gdbus", "monitor", "--address", self.bus.address, "--dest", SERVICE],
                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
                self.addCleanup(watch.kill)
                time.sleep(0.5)
                self.assertEqual(self.run_command("--open-pairing").returncode, 0)
                receiver.wait_for("pairing open")
                time.sleep(0.5)
                watch.kill()
                seen = watch.communicate(timeout=10)[0]
                self.assertIn("PairingWindowOpen", seen)
                self.assertEqual(self.run_command("--close-pairing").returncode, 0)
                receiver.wait_for("pairing closed")

                self.assert_second_receiver_refused()  # and once it is back
        self.assertEqual(receiver.stop(), 0)

    def test_a_receiver_whose_name_was_taken_meanwhile_gives_up_its_lock_and_says_so(self):
        errors = tempfile.TemporaryFile()
        self.addCleanup(errors.close)
        receiver = self.start_receiver(stderr=errors)
        receiver.port()
        lock_path = os.path.join(self.bus.folder, "io.nimbletrace.receiver.lock")

        receiver.process.send_signal(signal.SIGSTOP)  # away while another takes the name
        self.addCleanup(receiver.process.send_signal, signal.SIGCONT)
        self.bus.kill()
        self.bus.restart()
        other_runtime = tempfile.mkdtemp(prefix="nimbletrace-other-")
        self.addCleanup(shutil.rmtree, other_runtime, True)
        other = self.start_receiver(extra_env=dict(self.extra_env, XDG_RUNTIME_DIR=other_runtime))
        other.port()
        other_pid = other.process.pid
        self.assertEqual(self.name_owner_pid(), other_pid)
        receiver.process.send_signal(signal.SIGCONT)

        deadline = time.monotonic() + RECLAIM_SECONDS
        while not self.lock_is_free(lock_path):
            self.assertLess(time.monotonic() - deadline, 0, "the instance lock was kept")
            time.sleep(0.1)
        self.assertIsNone(receiver.process.poll(), "the receiver ended")
        self.assertEqual(self.name_owner_pid(), other_pid)
        errors.seek(0)
        self.assertIn("gives up its instance lock", errors.read().decode())

    @staticmethod
    def lock_is_free(path: str) -> bool:
        with open(path, "a") as file:
            try:
                fcntl.flock(file, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                return False
            fcntl.flock(file, fcntl.LOCK_UN)
            return True


SERVICE_FILE = os.path.join(os.path.dirname(os.path.abspath(RECEIVER)), "..", "..", "data",
                            "dbus", SERVICE + ".service")
OBJECT = "/io/nimbletrace/Receiver"
INTERFACE = "io.nimbletrace.Receiver1"
KEYRING_RECLAIM_SECONDS = 2.0
LISTENER_RETRY_GAP_START = 7.5  # seconds after the first failure; the next retry is at 15
RESTARTS = 3


class KeyringBusRestartTest(PrivateKeyringTestCase):
    """With the secrets in gnome-keyring, whose libsecret shares GLib's session connection: the
    bus killed and restarted at the same address three times, the same receiver owns its name
    within 2 s each time, a trusted controller keeps moving the pointer all along, and the
    receiver ends with status 0 after quit. Once started by `serve`, once by D-Bus activation
    from the built service file (whose bus hands it an address that names the first daemon)."""

    def use_private_bus(self, open_to_all_users: bool = False) -> PrivateSessionBus:
        status_file = os.path.join(self.data_home, "exit-status")
        wrapper = os.path.join(self.data_home, "bin")
        os.makedirs(wrapper)
        with open(os.path.join(wrapper, "nimbletrace-receiver"), "w") as file:
            file.write(f'#!/bin/sh\n"{os.path.abspath(RECEIVER)}" "$@" --pointer none\n'
                       f'echo $? >"{status_file}"\n')
        os.chmod(os.path.join(wrapper, "nimbletrace-receiver"), 0o755)
        services = os.path.join(self.data_home, "services")
        os.makedirs(services)
        with open(SERVICE_FILE) as built, open(os.path.join(services, SERVICE + ".service"),
                                              "w") as file:
            file.write(built.read().replace("@bindir@", wrapper))
        self.exit_status_file = status_file
        env = dict(os.environ, XDG_DATA_HOME=self.data_home, HOME=self.data_home, DISPLAY="",
                   XDG_CONFIG_HOME=os.path.join(self.data_home, "config"))
        bus = PrivateSessionBus(env=env, service_files=[os.path.join(services,
                                                                     SERVICE + ".service")])
        self.addCleanup(bus.stop)
        # Activated receivers take their lock in the session's runtime folder, as the test's do.
        env["XDG_RUNTIME_DIR"] = bus.folder
        bus.restart()
        bus.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus.socket_path
        self.extra_env.update(bus.env)
        return bus

    def restart_keyring(self, unlocked: bool = True):
        """gnome-keyring ends with its bus; the test's own is started again on the new one."""
        stop_process(self.keyring)
        self.start_keyring(unlocked)

    def name_owner_pid(self):
        return BusRestartTest.name_owner_pid(self)

    def receiver_property(self, name: str) -> int:
        """A number the receiver publishes; the call starts the receiver when none runs."""
        result = subprocess.run(
            ["gdbus", "call", "--address", self.bus.address, "--dest", SERVICE, "--object-path",
             OBJECT, "--method", "org.freedesktop.DBus.Properties.Get", INTERFACE, name],
            capture_output=True, text=True, timeout=20)
        self.assertEqual(result.returncode, 0, result.stderr)
        return int(result.stdout.strip().strip("(),<>").split()[-1].rstrip(">,)"))

    def input_count(self) -> int:
        return self.receiver_property("InputCount")

    def survive_restarts(self, pid: int, token: str, port: int):
        controller = self.resume(port, token)
        for round_number in range(RESTARTS):
            with self.subTest(restart=round_number + 1):
                self.bus.restart()
                restarted = time.monotonic()
                while self.name_owner_pid() != pid:
                    controller.send(message("move", dx=1, dy=0))
                    self.assertLess(time.monotonic() - restarted, KEYRING_RECLAIM_SECONDS,
                                    "the name was not owned again in time")
                    time.sleep(0.05)
                before = self.input_count()
                controller.send(message("move", dx=1, dy=0))
                deadline = time.monotonic() + 2
                while self.input_count() <= before:
                    self.assertLess(time.monotonic(), deadline, "the controller's moves stopped")
                    time.sleep(0.05)
                self.restart_keyring()
        controller.close()
        # A resume reads the accepted tokens from the keyring: libsecret is on the new bus too.
        self.resume(port, token).close()

    def test_a_served_receiver_survives_three_restarts(self):
        receiver, port, token = self.paired_receiver()
        self.survive_restarts(receiver.process.pid, token, port)
        self.assertEqual(self.run_command("quit").returncode, 0)
        self.assertEqual(receiver.process.wait(timeout=10), 0)

    def test_an_unlock_after_a_restart_is_noticed(self):
        receiver, _, token = self.paired_receiver()
        receiver.stop()
        self.assertEqual(self.driver("lock").returncode, 0)
        receiver = self.start_receiver()
        self.assertTrue(receiver.wait_for("status ").startswith("status failed"), receiver.lines)
        failed_at = time.monotonic()
        pid = receiver.process.pid

        self.bus.restart()
        restarted = time.monotonic()
        while self.name_owner_pid() != pid:
            self.assertLess(time.monotonic() - restarted, KEYRING_RECLAIM_SECONDS,
                            "the name was not owned again in time")
            time.sleep(0.05)
        self.restart_keyring(unlocked=False)
        self.wait_for_keyring(10)  # up, and the collection still locked
        # The listener's own retries (after 1, 3, 7 and 15 s) would read the keyring too: the
        # unlock comes well between two of them, so only the watcher can notice it in time.
        time.sleep(max(0.5, failed_at + LISTENER_RETRY_GAP_START - time.monotonic()))
        drain(receiver)
        self.assertFalse([line for line in receiver.lines if line.startswith("listening ")])

        self.assertEqual(self.driver("unlock", PASSWORD + "\n").returncode, 0)
        receiver.wait_for("listening ", timeout=2.0)
        self.assert_serving(receiver, token)
        self.assertEqual(receiver.stop(), 0)

    def test_an_activated_receiver_survives_three_restarts(self):
        receiver, _, token = self.paired_receiver()
        receiver.stop()
        deadline = time.monotonic() + 10
        while (port := self.receiver_property("ListeningPort")) == 0:  # the first call starts it
            self.assertLess(time.monotonic(), deadline, "the activated receiver did not listen")
            time.sleep(0.05)
        pid = self.name_owner_pid()
        self.assertIsNotNone(pid)
        self.survive_restarts(pid, token, port)
        self.assertEqual(self.run_command("quit").returncode, 0)
        deadline = time.monotonic() + 10
        while not os.path.exists(self.exit_status_file):
            self.assertLess(time.monotonic(), deadline, "the receiver did not end")
            time.sleep(0.05)
        with open(self.exit_status_file) as file:
            self.assertEqual(file.read().strip(), "0")


if __name__ == "__main__":
    unittest.main(verbosity=2)
