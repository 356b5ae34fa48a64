# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The background receiver's desktop notifications, against a fake notification server (and,
for the pointer, a fake desktop portal that can refuse and then grant its consent) on a session
bus of the test's own, watched whole by dbus-monitor."""

import json
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import (  # noqa: E402
    RECORDS_ITEM,
    TEST_PIN,
    WRONG_PIN,
    Controller,
    LineReader,
    PrivateSessionBus,
    ReceiverTestCase,
    latest_port,
    message,
    secret_item_path,
    stop_process,
)

HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_SERVER = os.path.join(HERE, "fake-notification-server.py")
FAKE_PORTAL = os.path.join(HERE, "..", "adapters", "pointer", "portal",
                           "fake-remote-desktop-portal.py")
FAILED_ATTEMPTS_THAT_BLOCK = 12
OTHER_PHONE = "0B6A2F44-1C7E-4E59-8D3A-5F2E7C9B1A04"
POINTER_SUMMARY = "Nimbletrace Receiver cannot move the pointer"
PAIRED_SUMMARY = "Test Phone is now trusted"
CLOSED_SUMMARY = "Pairing closed after too many failed attempts"
NOT_STORED_SUMMARY = "Pairing failed: the device could not be stored"
THIRD_PHONE = "5C1D7E2B-9A3F-4B6C-8E1D-2F4A6C8E0B13"


class NotificationServer:
    """The fake server as a child process, and the calls it was sent."""

    def __init__(self, env):
        self.process = subprocess.Popen(["/usr/bin/python3", FAKE_SERVER], env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.out = LineReader(self.process.stdout)
        self.calls = []
        self.wait_for(lambda call: call["call"] == "ready")

    def wait_for(self, matches, timeout: float = 10.0) -> dict:
        for call in self.calls:
            if matches(call):
                return call
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                line = self.out.read_line(max(0.01, deadline - time.monotonic()))
            except TimeoutError:
                break
            if line is None:
                break
            self.calls.append(json.loads(line))
            if matches(self.calls[-1]):
                return self.calls[-1]
        raise AssertionError(f"no such call; the server had: {self.calls}")

    def notified(self, summary: str, timeout: float = 10.0) -> dict:
        return self.wait_for(lambda call: call.get("summary") == summary, timeout)

    def settle(self, seconds: float = 0.5):
        """Reads what arrives for a while."""
        try:
            self.wait_for(lambda call: False, seconds)
        except AssertionError:
            pass  # nothing matches: it read until the time was up

    def stop(self):
        stop_process(self.process)


class NotificationTestCase(ReceiverTestCase):
    pointer = "none"

    def setUp(self):
        super().setUp()
        self.bus = self.use_private_bus()
        self.bus_env = dict(os.environ, **self.bus.env)
        self.monitor = subprocess.Popen(["dbus-monitor", "--address", self.bus.address],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(stop_process, self.monitor)

    def start_server(self) -> NotificationServer:
        server = NotificationServer(self.bus_env)
        self.addCleanup(server.stop)
        return server

    def bus_call(self, destination, path, method, *arguments):
        result = subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={destination}",
                                 path, method, *arguments], env=self.bus_env,
                                capture_output=True, text=True, timeout=10)
        self.assertEqual(result.returncode, 0, result.stderr)

    def monitored(self) -> str:
        """Everything the bus carried so far."""
        time.sleep(0.3)
        self.monitor.terminate()
        return self.monitor.communicate(timeout=10)[0].decode(errors="replace")

    def fail_handshakes(self, port: int, count: int):
        for _ in range(count):
            guess = self.controller(Controller.pairing, port, WRONG_PIN)
            self.assert_closes(guess)
            guess.close()


class PointerNotificationTest(NotificationTestCase):
    pointer = "portal"

    portal = ("org.freedesktop.portal.Desktop", "/io/nimbletrace/test/FakePortal")

    def start_refusing_portal(self):
        """The fake portal, refusing its dialog until told otherwise."""
        fake_portal = subprocess.Popen(["/usr/bin/python3", FAKE_PORTAL], env=self.bus_env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop_process, fake_portal)
        deadline = time.monotonic() + 10
        while subprocess.run(["dbus-send", "--session", "--print-reply",
                              f"--dest={self.portal[0]}", self.portal[1],
                              "io.nimbletrace.test.FakePortal.SetConsent", "boolean:false"],
                             env=self.bus_env, capture_output=True).returncode != 0:
            self.assertLess(time.monotonic(), deadline, "the fake portal did not start")
            time.sleep(0.05)

    def test_the_pointer_notification_asks_and_goes_when_the_pointer_can_move(self):
        self.start_refusing_portal()
        portal = self.portal
        server = self.start_server()
        receiver, port, token = self.paired_receiver()

        paired = server.notified(PAIRED_SUMMARY)
        self.assertEqual((paired["app_name"], paired["icon"], paired["hints"]),
                         ("Nimbletrace Receiver", "io.nimbletrace.receiver",
                          {"desktop-entry": "io.nimbletrace.receiver"}))

        phone = self.resume(port, token)  # the dialog it asks is refused
        phone.send(message("move", dx=3, dy=3))
        pointer = server.notified(POINTER_SUMMARY)
        self.assertIn("Test Phone", pointer["body"])
        self.assertEqual(pointer["actions"], ["allow-cursor-control", "Allow cursor control"])
        phone.send(message("move", dx=3, dy=3))
        server.settle()
        self.assertEqual([call.get("summary") for call in server.calls].count(POINTER_SUMMARY),
                         1, "told more than once in one controller session")

        self.bus_call(*portal, "io.nimbletrace.test.FakePortal.SetConsent", "boolean:true")
        self.bus_call("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                      "io.nimbletrace.test.Notifications.InvokeAction",
                      f"uint32:{pointer['id']}", "string:allow-cursor-control")
        self.assertEqual(receiver.wait_for("pointer ready"), "pointer ready")
        server.wait_for(lambda call: call == {"call": "CloseNotification", "id": pointer["id"]})

        carried = self.monitored()
        self.assertIn(POINTER_SUMMARY, carried, "the monitor saw nothing: the search is broken")
        self.assertNotIn(TEST_PIN, carried)
        self.assertNotIn(token, carried)


    def test_a_new_server_is_told_what_still_holds_and_not_what_happened(self):
        self.start_refusing_portal()
        first_server = self.start_server()
        _, port, token = self.paired_receiver()
        first_server.notified(PAIRED_SUMMARY)
        phone = self.resume(port, token)
        phone.send(message("move", dx=3, dy=3))
        first_server.notified(POINTER_SUMMARY)

        first_server.stop()  # the desktop's shell restarts
        server = self.start_server()
        pointer = server.notified(POINTER_SUMMARY)
        self.assertEqual(pointer["replaces_id"], 0, "it replaced one the new server never had")
        server.settle()
        self.assertNotIn(PAIRED_SUMMARY, [call.get("summary") for call in server.calls])


class PairingNotificationTest(NotificationTestCase):
    def test_a_window_closed_by_failed_attempts_says_so(self):
        server = self.start_server()
        self.set_pin()
        receiver = self.start_receiver("--open-pairing")
        self.fail_handshakes(receiver.port(), FAILED_ATTEMPTS_THAT_BLOCK)
        receiver.wait_for("pairing closed")
        closed = server.notified(CLOSED_SUMMARY)
        self.assertNotIn(TEST_PIN, closed["body"])
        self.assertNotIn(WRONG_PIN, self.monitored())

    def test_a_second_pairing_replaces_the_first_ones_notification(self):
        server = self.start_server()
        receiver, _, _ = self.paired_receiver()
        first = server.notified(PAIRED_SUMMARY)
        self.assertEqual(first["replaces_id"], 0)
        self.assertEqual(self.run_command("pair", "open").returncode, 0)
        controller, reply = self.pair(latest_port(receiver), device_id=OTHER_PHONE)
        self.assertTrue(reply and reply.startswith("paired:"), reply)
        second = server.wait_for(lambda call: call.get("summary") == PAIRED_SUMMARY
                                 and call is not first)
        self.assertEqual(second["replaces_id"], first["id"])

    def test_a_device_that_could_not_be_stored_is_told_until_the_window_closes(self):
        server = self.start_server()
        self.set_pin()
        # More than the receiver ever writes: read as damaged, so no pairing can be stored.
        with open(secret_item_path(self.data_home, RECORDS_ITEM), "wb") as file:
            file.write(b"[" + b" " * (600 * 1024) + b"]")
        receiver = self.start_receiver("--open-pairing")
        port = receiver.port()
        notices = []
        for attempt in range(2):
            controller, reply = self.pair(port)
            self.assertIsNone(reply, f"attempt {attempt + 1} was answered")
            receiver.wait_for("pairing failed: the device could not be stored (")
            controller.close()
            notices.append(server.wait_for(lambda call: call.get("summary") == NOT_STORED_SUMMARY
                                           and call not in notices))
        self.assertIn("(the stored trusted devices are damaged", notices[0]["body"])
        self.assertEqual(notices[1]["replaces_id"], notices[0]["id"], "a second one beside it")

        self.assertEqual(self.run_command("--close-pairing").returncode, 0)
        receiver.wait_for("pairing closed")
        server.wait_for(lambda call: call == {"call": "CloseNotification",
                                              "id": notices[0]["id"]})
        self.assertNotIn(TEST_PIN, self.monitored())

    def test_nothing_is_sent_when_turned_off(self):
        preferences = os.path.join(self.data_home, "config", "nimbletrace")
        for way, options, preference in (("option", ["--no-notifications"], None),
                                         ("preference", [], "false")):
            with self.subTest(way=way):
                server = self.start_server()
                if preference is not None:
                    os.makedirs(preferences, exist_ok=True)
                    with open(os.path.join(preferences, "receiver.ini"), "a") as file:
                        file.write(f"[General]\nreceiver.notifications={preference}\n")
                self.set_pin()
                receiver = self.start_receiver("--open-pairing", *options)
                controller, reply = self.pair(receiver.port())
                self.assertTrue(reply and reply.startswith("paired:"), reply)
                receiver.wait_for("pairing closed")
                server.settle(1.0)
                self.assertEqual([call["call"] for call in server.calls], ["ready"])
                receiver.stop()
                server.stop()

    def test_no_server_is_started_to_show_one(self):
        marker = os.path.join(self.data_home, "server-was-started")
        bus = PrivateSessionBus(activates={
            "org.freedesktop.Notifications": ["/usr/bin/touch", marker]})
        self.addCleanup(bus.stop)
        self.extra_env.update(bus.env)
        receiver, _, _ = self.paired_receiver()
        receiver.stop()
        self.assertFalse(os.path.exists(marker), "a notification server was activated")


class BusRestartNotificationTest(NotificationTestCase):
    def test_notifications_go_to_the_server_on_the_restarted_bus(self):
        # The path alone, as a session's own address reads: with the first daemon's guid in it,
        # libdbus would rightly refuse the new one.
        address = "unix:path=" + self.bus.socket_path
        self.extra_env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.bus_env["DBUS_SESSION_BUS_ADDRESS"] = address
        first_server = self.start_server()
        receiver, _, _ = self.paired_receiver()
        first_server.notified(PAIRED_SUMMARY)

        self.bus.kill()
        self.bus.restart()
        server = self.start_server()  # the desktop's server, back with its bus
        deadline = time.monotonic() + 5
        while self.run_command("pair", "open").returncode != 0:
            self.assertLess(time.monotonic(), deadline, "the receiver did not own its name again")
            time.sleep(0.1)
        notices = []
        for phone in (OTHER_PHONE, THIRD_PHONE):
            if notices:
                self.assertEqual(self.run_command("pair", "open").returncode, 0)
            controller, reply = self.pair(latest_port(receiver), device_id=phone)
            self.assertTrue(reply and reply.startswith("paired:"), reply)
            controller.close()
            notices.append(server.wait_for(lambda call: call.get("summary") == PAIRED_SUMMARY
                                           and call not in notices))
        self.assertEqual(notices[0]["replaces_id"], 0, "it replaced one the new server never had")
        self.assertEqual(notices[1]["replaces_id"], notices[0]["id"],
                         "the new server's answer was not read")


if __name__ == "__main__":
    unittest.main()
