# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The headless receiver's status icon against a tray of its own: a fake StatusNotifierWatcher
with a host on a private session bus. The item registers (also with a watcher that comes later
or restarts), follows the status as the reference controller pairs and connects, and its menu,
called through com.canonical.dbusmenu by gdbus, adds a device, opens the window and quits."""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import (  # noqa: E402
    CONTROLLER,
    TEST_PIN,
    LineReader,
    RECEIVER,
    Receiver,
    ReceiverTestCase,
    drain,
    latest_port,
    stop_process,
)
from test_bus_interface import UNPRIVILEGED, BusMonitor  # noqa: E402

FAKE_TRAY = os.environ.get("NIMBLETRACE_FAKE_TRAY", "")
ITEM_PATH = "/StatusNotifierItem"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
RECEIVER_NAME = "io.nimbletrace.Receiver"
OPEN, ADD_DEVICE, QUIT = 1, 2, 3
ICON = "io.nimbletrace.receiver-{}-symbolic"


class FakeTray:
    """The fake watcher and host; its lines say what a desktop's tray would have seen."""

    def __init__(self, env: dict):
        self.process = subprocess.Popen([FAKE_TRAY], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        self.out = LineReader(self.process.stdout)
        self.lines = []
        first = self.out.read_line(10)
        if first != "ready":
            raise AssertionError("the fake tray did not start: " + repr(first)
                                 + self.process.stderr.read().decode())

    def next_line(self, timeout: float = 10.0) -> str:
        line = self.out.read_line(timeout)
        if line is None:
            raise AssertionError("the fake tray exited")
        self.lines.append(line)
        return line

    def wait_for(self, line: str, timeout: float = 10.0) -> list:
        """The lines up to and with `line`."""
        start = len(self.lines)
        deadline = time.monotonic() + timeout
        while self.next_line(max(0.01, deadline - time.monotonic())) != line:
            pass
        return self.lines[start:]

    def quiet_lines(self, quiet_for: float = 0.5) -> list:
        """The lines that come until none has come for quiet_for seconds."""
        start = len(self.lines)
        try:
            while True:
                self.next_line(quiet_for)
        except TimeoutError:
            return self.lines[start:]

    def registered_service(self, timeout: float = 10.0) -> str:
        line = self.next_line(timeout)
        found = re.fullmatch(r"registered (:\S+) " + ITEM_PATH, line)
        if not found:
            raise AssertionError("expected a registration, got " + line)
        return found.group(1)

    def stop(self):
        stop_process(self.process)
        for stream in (self.process.stdout, self.process.stderr):
            stream.close()


class StatusIconTest(ReceiverTestCase):
    required_programs = ("NIMBLETRACE_FAKE_TRAY", "NIMBLETRACE_CONTROLLER")

    def setUp(self):
        super().setUp()
        self.bus = self.use_private_bus(open_to_all_users=True)
        self.env = dict(os.environ, **self.bus.env)

    def tray(self) -> FakeTray:
        tray = FakeTray(self.env)
        self.addCleanup(tray.stop)
        return tray

    def gdbus(self, service: str, path: str, method: str, *arguments: str, as_user=None):
        command = ["gdbus", "call", "--session", "--dest", service, "--object-path", path,
                   "--method", method, *arguments]
        if as_user:
            command = ["setpriv", f"--reuid={as_user[0]}", f"--regid={as_user[1]}",
                       "--clear-groups", *command]
        return subprocess.run(command, capture_output=True, text=True, env=self.env, timeout=30)

    def item_property(self, service: str, name: str) -> str:
        result = self.gdbus(service, ITEM_PATH, "org.freedesktop.DBus.Properties.Get", ITEM, name)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def click(self, service: str, item: int, as_user=None):
        return self.gdbus(service, "/MenuBar", MENU + ".Event", str(item), "clicked", "<0>", "0",
                          as_user=as_user)

    def assert_shows(self, service: str, icon: str, headline: str, status: str = "Active",
                     discovery: str = None):
        """discovery: the tooltip's second line, the name phones list; None when the test does
        not wait for the DNS-SD daemon, which may or may not have answered yet."""
        self.assertEqual(self.item_property(service, "IconName"), f"(<'{ICON.format(icon)}'>,)")
        self.assertEqual(self.item_property(service, "Title"),
                         f"(<'Nimbletrace Receiver: {headline}'>,)")
        tool_tip = (f"(<('{ICON.format(icon)}', @a(iiay) [], 'Nimbletrace Receiver', "
                    f"'{headline}")
        found = self.item_property(service, "ToolTip")
        if discovery is None:
            self.assertRegex(found, "^" + re.escape(tool_tip) + r"(\\n[^']*)?'\)>,\)$")
        else:
            self.assertEqual(found, f"{tool_tip}\\n{discovery}')>,)")
        self.assertEqual(self.item_property(service, "Status"), f"(<'{status}'>,)")

    def controller_command(self, *arguments: str):
        """The reference controller's command line and environment, with the test's PIN."""
        env = dict(self.env, NIMBLETRACE_PIN=TEST_PIN,
                   XDG_STATE_HOME=os.path.join(self.data_home, "controller-state"))
        return [CONTROLLER, *arguments], env

    def wait_for_icon(self, service: str, icon: str, timeout: float = 10.0):
        deadline = time.monotonic() + timeout
        while self.item_property(service, "IconName") != f"(<'{ICON.format(icon)}'>,)":
            self.assertLess(time.monotonic(), deadline, "the icon never showed " + icon)
            time.sleep(0.05)

    def test_the_item_follows_the_status_and_its_menu_adds_a_device_and_quits(self):
        self.set_pin()
        tray = self.tray()
        receiver = self.start_receiver()
        receiver.port()
        service = tray.registered_service()

        for name, expected in {"Category": "'ApplicationStatus'",
                               "Id": "'io.nimbletrace.receiver'", "ItemIsMenu": "false",
                               "Menu": "objectpath '/MenuBar'",
                               "IconPixmap": "@a(iiay) []"}.items():
            with self.subTest(name):
                self.assertEqual(self.item_property(service, name), f"(<{expected}>,)")
        self.assert_shows(service, "waiting", "Ready for trusted devices")
        layout = self.gdbus(service, "/MenuBar", MENU + ".GetLayout", "0", "--", "-1", "[]")
        self.assertEqual(layout.returncode, 0, layout.stderr)
        self.assertEqual(re.findall(r"'label': <'([^']*)'>", layout.stdout),
                         ["Open Nimbletrace Receiver", "Add a device", "Quit"])

        # The test services' DNS-SD daemon answers: the tooltip's second line names the
        # computer as phones list it.
        advertised = receiver.wait_for("advertising ")
        self.assertFalse(advertised.startswith("advertising unavailable"), advertised)
        discovery = f"Phones list this computer as “{advertised[len('advertising '):]}”."
        tray.quiet_lines()  # the start's own changes
        self.assertEqual(self.click(service, ADD_DEVICE).returncode, 0)
        receiver.wait_for("pairing open")
        # The status itself stays waiting: no NewStatus.
        self.assertEqual(sorted(tray.quiet_lines()), [
            "NewIcon " + ICON.format("pairing"),
            "NewTitle Nimbletrace Receiver: Add Device is open",
            "NewToolTip Add Device is open | " + discovery])
        self.assert_shows(service, "pairing", "Add Device is open", discovery=discovery)

        token_file = os.path.join(self.data_home, "controller.token")
        command, env = self.controller_command("pair", "--port", str(latest_port(receiver)),
                                               "--token-file",
                                               token_file, "--linger-ms", "0")
        paired = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=30)
        self.assertEqual((paired.returncode, paired.stdout), (0, "paired:\n"), paired.stderr)
        receiver.wait_for("pairing closed")
        self.wait_for_icon(service, "waiting")
        tray.quiet_lines()

        # A resumed session held open by its standard input: connected until it ends.
        command, env = self.controller_command("resume", "--port", str(latest_port(receiver)),
                                               "--token-file", token_file)
        session = subprocess.Popen(command, env=env, stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(session.wait)
        self.addCleanup(session.kill)
        receiver.wait_for("status connected ")
        self.assertEqual(sorted(tray.quiet_lines()), [
            "NewIcon " + ICON.format("connected"),
            "NewTitle Nimbletrace Receiver: Connected",
            "NewToolTip Connected | " + discovery])
        self.assert_shows(service, "connected", "Connected", discovery=discovery)
        # Input changes nothing the icon shows, so the tray hears nothing.
        session.stdin.write(b"move 3 4\nmove 1 1\n")
        session.stdin.flush()
        self.assertEqual(tray.quiet_lines(), [])

        session.stdin.close()
        receiver.wait_for("status waiting")
        self.assertIn("NewIcon " + ICON.format("waiting"), tray.quiet_lines())

        # Another user's Quit is refused; the receiver's own user's is done, and answered.
        if os.geteuid() == 0:
            refused = self.click(service, QUIT, as_user=UNPRIVILEGED)
            self.assertIn("AccessDenied", refused.stderr)
            self.assertIsNone(receiver.process.poll())
        quit_call = self.click(service, QUIT)
        self.assertEqual(quit_call.returncode, 0, quit_call.stderr)
        self.assertEqual(receiver.process.wait(timeout=10), 0)

    def test_the_window_opens_from_the_icon_and_from_add_a_device_without_a_pin(self):
        tray = self.tray()
        receiver = self.start_receiver()
        receiver.port()
        service = tray.registered_service()
        self.assert_shows(service, "waiting", "Set up Connection PIN")
        starts = {
            "activating the icon": (ITEM_PATH, ITEM + ".Activate", "0", "0"),
            "Open": ("/MenuBar", MENU + ".Event", str(OPEN), "clicked", "<0>", "0"),
            "Add a device without a PIN": ("/MenuBar", MENU + ".Event", str(ADD_DEVICE),
                                           "clicked", "<0>", "0"),
        }
        for name, (path, method, *arguments) in starts.items():
            with self.subTest(name):
                monitor = BusMonitor(self.bus.address)
                self.addCleanup(monitor.stop)
                result = self.gdbus(service, path, method, *arguments)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assert_application_started(monitor)
        drain(receiver)
        self.assertNotIn("pairing open", receiver.lines)

    def assert_application_started(self, monitor: BusMonitor):
        """A new program, the application's start, came to the receiver by its name (as a
        window asks the receiver for what it shows); it is ended before the next start."""
        messages = monitor.collect_until(
            lambda m: m.get("type") == "method_call" and m.get("destination") == RECEIVER_NAME,
            timeout=15)
        sender = next(m["sender"] for m in messages if m.get("destination") == RECEIVER_NAME)
        pid = self.gdbus("org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus.GetConnectionUnixProcessID", sender)
        found = re.search(r"uint32 (\d+)", pid.stdout)
        try:
            if found:
                os.kill(int(found.group(1)), signal.SIGTERM)
                # It ends as on any SIGTERM, letting go of its name, before the next start.
                deadline = time.monotonic() + 10
                while os.path.exists(f"/proc/{found.group(1)}") and time.monotonic() < deadline:
                    time.sleep(0.05)
        except ProcessLookupError:
            pass  # it showed the window it found and is gone

    def test_without_a_tray_nothing_is_said_and_a_tray_that_comes_later_or_restarts_gets_the_item(
            self):
        with tempfile.TemporaryFile() as errors:
            receiver = Receiver(RECEIVER, self.data_home, "--secret-store", self.store,
                                "--pointer", self.pointer, extra_env=self.extra_env,
                                stderr=errors)
            self.receivers.append(receiver)
            receiver.port()
            # Long enough for the registration to have been tried and found no watcher.
            time.sleep(0.5)
            tray = self.tray()
            service = tray.registered_service()
            self.assert_shows(service, "waiting", "Set up Connection PIN")
            tray.stop()
            restarted = self.tray()
            self.assertEqual(restarted.registered_service(), service)
            self.assertEqual(receiver.stop(), 0)
            errors.seek(0)
            self.assertEqual(errors.read().decode(), "")

    def test_no_status_icon_means_no_item(self):
        tray = self.tray()
        receiver = self.start_receiver("--no-status-icon")
        receiver.port()
        self.assertEqual(tray.quiet_lines(1.0), [])
        owner = self.gdbus("org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus.GetNameOwner", RECEIVER_NAME)
        service = re.search(r"'(:[^']+)'", owner.stdout).group(1)
        result = self.gdbus(service, ITEM_PATH, "org.freedesktop.DBus.Properties.Get", ITEM,
                            "IconName")
        self.assertNotEqual(result.returncode, 0)


if __name__ == "__main__":
    unittest.main()
