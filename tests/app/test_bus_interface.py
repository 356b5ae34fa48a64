# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The receiver's D-Bus interface as independent clients see it: gdbus and busctl on a private
session bus, against the headless receiver with tls_psk_client as the controller."""

import base64
import json
import os
import re
import subprocess
import sys
import time
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import (  # noqa: E402
    RECEIVER,
    TEST_PIN,
    PrivateSessionBus,
    LineReader,
    ReceiverTestCase,
    message,
    latest_port,
    pairing_key,
)

SERVICE = "io.nimbletrace.Receiver"
OBJECT = "/io/nimbletrace/Receiver"
INTERFACE = "io.nimbletrace.Receiver1"
PROPERTIES = "org.freedesktop.DBus.Properties"
UNPRIVILEGED = ("65534", "65534")  # nobody, nogroup

EXPECTED_PROPERTIES = {
    "Status": ("s", "read"),
    "StatusMessage": ("s", "read"),
    "ConnectedDeviceID": ("s", "read"),
    "ConnectedDeviceName": ("s", "read"),
    "ListeningPort": ("q", "read"),
    "PairingWindowOpen": ("b", "read"),
    "PairingWindowEndsAt": ("x", "read"),
    "HasValidConnectionPIN": ("b", "read"),
    "InputCount": ("x", "read"),
    "HasPointerPermission": ("b", "read"),
    "PointerState": ("s", "read"),
    "AdvertisingState": ("s", "read"),
    "AdvertisedName": ("s", "read"),
    "SecretsReadable": ("b", "read"),
    "SecretStore": ("s", "read"),
    "InvertIncomingScrolling": ("b", "readwrite"),
    "KeepsSecretsInKeyring": ("b", "read"),
    "TrustedDevices": ("a(ssxx)", "read"),
}
EXPECTED_METHODS = {
    "Start": [],
    "OpenPairingWindow": [("out", "b")],
    "ClosePairingWindow": [],
    "SaveConnectionPIN": [("in", "s"), ("out", "b")],
    "ForgetDevice": [("in", "s"), ("out", "b")],
    "ForgetAllDevices": [("out", "b")],
    "RequestPointerPermission": [],
    "RefreshPointerPermission": [],
    "Activate": [],
    "Quit": [],
}
EXPECTED_SIGNALS = {"ConnectionPINChanged", "SessionAuthenticated", "SessionEnded"}
INTERFACE_XML = os.path.join(os.path.dirname(__file__), "..", "..", "data", "dbus",
                             INTERFACE + ".xml")


def texts_in(value):
    """Every string in a busctl JSON value, and the hex of every byte array."""
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for key, item in value.items():
            yield key
            yield from texts_in(item)
    elif isinstance(value, list):
        if value and all(isinstance(item, int) and 0 <= item < 256 for item in value):
            yield bytes(value).hex()
        for item in value:
            yield from texts_in(item)


class BusMonitor:
    """`busctl monitor`: every message on the bus, as JSON, from the moment it is ready."""

    def __init__(self, address: str):
        # Line-buffered, so a message is readable as soon as busctl has seen it.
        self.process = subprocess.Popen(
            ["stdbuf", "-oL", "busctl", f"--address={address}", "monitor", "--json=short"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.out = LineReader(self.process.stdout)
        ready = LineReader(self.process.stderr).read_line(10)
        if not ready.startswith("Monitoring"):
            raise AssertionError("busctl monitor did not start: " + ready)
        self.messages = []

    def collect(self, quiet_for: float = 0.5) -> list:
        """The messages so far, once none has come for quiet_for seconds."""
        try:
            while (line := self.out.read_line(quiet_for)) is not None:
                self.messages.append(json.loads(line))
        except TimeoutError:
            pass
        return self.messages

    def collect_until(self, seen, timeout: float = 10.0) -> list:
        """The messages up to the first for which seen(message) is true. The bus passes
        messages on in the order it routes them, so every earlier message is in."""
        deadline = time.monotonic() + timeout
        while not any(seen(m) for m in self.messages):
            line = self.out.read_line(max(0.01, deadline - time.monotonic()))
            if line is None:
                raise AssertionError("busctl monitor ended")
            self.messages.append(json.loads(line))
        return self.messages

    def stop(self):
        self.process.kill()
        self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()


class BusInterfaceTest(ReceiverTestCase):
    def setUp(self):
        super().setUp()
        self.bus = self.use_private_bus(open_to_all_users=True)

    def tool(self, *command: str, as_user=None) -> subprocess.CompletedProcess:
        if as_user:
            command = ("setpriv", f"--reuid={as_user[0]}", f"--regid={as_user[1]}",
                       "--clear-groups", *command)
        env = dict(os.environ, **self.bus.env)
        return subprocess.run(command, capture_output=True, text=True, env=env, timeout=30)

    def busctl(self, *arguments: str):
        """A busctl call's JSON answer."""
        result = self.tool("busctl", f"--address={self.bus.address}", "--json=short",
                           *arguments)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout) if result.stdout.strip() else None

    def call(self, method: str, *signature_and_arguments: str):
        return self.busctl("call", SERVICE, OBJECT, INTERFACE, method, *signature_and_arguments)

    def properties(self) -> dict:
        return self.busctl("call", SERVICE, OBJECT, PROPERTIES, "GetAll", "s", INTERFACE)["data"][0]

    def set_scrolling(self, value: str):
        self.busctl("set-property", SERVICE, OBJECT, INTERFACE, "InvertIncomingScrolling", "b",
                    value)

    def running_receiver(self):
        self.set_pin()
        receiver = self.start_receiver()
        receiver.port()
        return receiver

    def monitor(self) -> BusMonitor:
        monitor = BusMonitor(self.bus.address)
        self.addCleanup(monitor.stop)
        return monitor

    def test_introspection_shows_every_property_and_method_with_its_signature(self):
        self.running_receiver()
        result = self.tool("gdbus", "introspect", "--session", "--xml", "--dest", SERVICE,
                           "--object-path", OBJECT)
        self.assertEqual(result.returncode, 0, result.stderr)
        interface = ElementTree.fromstring(result.stdout).find(f"interface[@name='{INTERFACE}']")
        self.assertIsNotNone(interface, result.stdout)
        properties = {node.get("name"): (node.get("type"), node.get("access"))
                      for node in interface.findall("property")}
        methods = {node.get("name"): [(arg.get("direction"), arg.get("type"))
                                      for arg in node.findall("arg")]
                   for node in interface.findall("method")}
        self.assertEqual(properties, EXPECTED_PROPERTIES)
        self.assertEqual(methods, EXPECTED_METHODS)
        self.assertEqual({node.get("name") for node in interface.findall("signal")},
                         EXPECTED_SIGNALS)
        self.assertEqual(set(self.properties()), set(EXPECTED_PROPERTIES))
        # The installed definition, which the window's proxy is generated from, says the same.
        defined = ElementTree.parse(INTERFACE_XML).getroot().find(f"interface[@name='{INTERFACE}']")
        self.assertEqual(ElementTree.tostring(defined, encoding="unicode").split(),
                         ElementTree.tostring(interface, encoding="unicode").split())

    def test_a_message_over_64_kib_is_refused_and_the_receiver_answers_on(self):
        self.running_receiver()
        monitor_free = self.tool("busctl", f"--address={self.bus.address}", "call", SERVICE,
                                 OBJECT, INTERFACE, "ForgetDevice", "s", "x" * (65 * 1024))
        self.assertNotEqual(monitor_free.returncode, 0)
        self.assertIn("64 KiB", monitor_free.stderr)
        self.assertEqual(self.properties()["HasValidConnectionPIN"]["data"], True)

    def test_help_leaves_the_interface_to_the_manual_page(self):
        """The reference is written once, in the manual page, which packaging.ManualPagesMatchHelp
        holds to the definition this test class holds to the running receiver."""
        result = subprocess.run([RECEIVER, "--help"], capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("D-Bus session", result.stdout)
        self.assertIn("manual page", result.stdout)
        listed = set(re.findall(r"\b[A-Z][a-z]+[A-Z][A-Za-z]+\b", result.stdout))
        self.assertEqual(listed & (set(EXPECTED_PROPERTIES) | set(EXPECTED_METHODS)), set())

    def test_properties_changed_comes_once_per_real_change_and_never_for_an_unchanged_value(self):
        self.running_receiver()
        monitor = self.monitor()
        model = self.properties()
        steps = [
            ("scrolling on", lambda: self.set_scrolling("true")),
            ("scrolling on again", lambda: self.set_scrolling("true")),
            ("scrolling off", lambda: self.set_scrolling("false")),
            ("open the pairing window", lambda: self.call("OpenPairingWindow")),
            ("open it again", lambda: self.call("OpenPairingWindow")),
            ("close it", lambda: self.call("ClosePairingWindow")),
            ("close it again", lambda: self.call("ClosePairingWindow")),
            ("refresh the permission", lambda: self.call("RefreshPointerPermission")),
            ("a PIN that breaks the rules", lambda: self.call("SaveConnectionPIN", "s", "1234")),
        ]
        for _, step in steps:
            step()
            time.sleep(0.05)  # a re-opened window ends at a later millisecond
        # A rebuilt listener reports its port when it is ready, a moment after the call that
        # rebuilt it: signals are taken in until the model catches up with the receiver.
        changes = []
        deadline = time.monotonic() + 10
        while True:
            messages = monitor.collect()
            new = [m["payload"]["data"][1] for m in messages
                   if m.get("member") == "PropertiesChanged" and m.get("path") == OBJECT]
            for changed in new[len(changes):]:
                for name, value in changed.items():
                    self.assertNotEqual(model[name], value, f"{name} signalled without a change")
                    model[name] = value
            changes = new
            if model == self.properties() or time.monotonic() > deadline:
                break
        self.assertEqual(model, self.properties(), "a change was not signalled")

        def signalled(name):
            return [changed[name]["data"] for changed in changes if name in changed]

        self.assertEqual(signalled("InvertIncomingScrolling"), [True, False])
        self.assertEqual(signalled("PairingWindowOpen"), [True, False])
        ends = signalled("PairingWindowEndsAt")
        self.assertEqual(len(ends), 3)
        self.assertTrue(0 < ends[0] < ends[1] and ends[2] == 0, ends)

    def test_bad_arguments_get_a_clear_error_and_the_receiver_keeps_answering(self):
        self.running_receiver()
        cases = [
            ("a device ID that is not a UUID", f"{INTERFACE}.ForgetDevice", ["string:phone"],
             "InvalidArgs", "UUID"),
            ("a number for a device ID", f"{INTERFACE}.ForgetDevice", ["uint32:7"],
             "InvalidArgs", "device ID"),
            ("no PIN", f"{INTERFACE}.SaveConnectionPIN", [], "InvalidArgs", "PIN"),
            ("an argument too many", f"{INTERFACE}.OpenPairingWindow", ["string:now"],
             "InvalidArgs", "no arguments"),
            ("an unknown method", f"{INTERFACE}.Explode", [], "UnknownMethod", "Explode"),
            ("text for the scrolling setting", f"{PROPERTIES}.Set",
             [f"string:{INTERFACE}", "string:InvertIncomingScrolling", "variant:string:yes"],
             "InvalidArgs", "boolean"),
            ("writing a read-only property", f"{PROPERTIES}.Set",
             [f"string:{INTERFACE}", "string:Status", "variant:string:connected"],
             "PropertyReadOnly", "read-only"),
            ("an unknown property", f"{PROPERTIES}.Get", [f"string:{INTERFACE}", "string:Token"],
             "UnknownProperty", "Token"),
            ("another interface's properties", f"{PROPERTIES}.GetAll", ["string:org.example.X"],
             "UnknownInterface", "org.example.X"),
        ]
        for name, method, arguments, error, text in cases:
            with self.subTest(name):
                result = self.tool("dbus-send", "--session", "--print-reply", f"--dest={SERVICE}",
                                   OBJECT, method, *arguments)
                self.assertNotEqual(result.returncode, 0, result.stdout)
                self.assertIn(f"org.freedesktop.DBus.Error.{error}", result.stderr)
                self.assertIn(text, result.stderr)
        unknown = "0B6A2F44-1C7E-4E59-8D3A-5F2E7C9B1A04"
        self.assertEqual(self.call("ForgetDevice", "s", unknown)["data"], [False])
        self.assertEqual(self.properties()["Status"]["data"], "waiting")

    def test_a_caller_of_another_user_is_refused(self):
        if os.geteuid() != 0:
            raise unittest.SkipTest("running a client as another user needs root")
        self.running_receiver()
        self.call("OpenPairingWindow")
        # The other user reaches the bus itself: the refusal is the receiver's.
        reached = self.tool("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                            "--object-path", "/org/freedesktop/DBus", "--method",
                            "org.freedesktop.DBus.GetId", as_user=UNPRIVILEGED)
        self.assertEqual(reached.returncode, 0, reached.stderr)
        calls = {
            "a method": [f"{INTERFACE}.ClosePairingWindow"],
            "a property read": [f"{PROPERTIES}.Get", INTERFACE, "Status"],
            "a property write": [f"{PROPERTIES}.Set", INTERFACE, "InvertIncomingScrolling",
                                 "<true>"],
            "forgetting": [f"{INTERFACE}.ForgetAllDevices"],
        }
        for name, method in calls.items():
            with self.subTest(name):
                result = self.tool("gdbus", "call", "--session", "--dest", SERVICE,
                                   "--object-path", OBJECT, "--method", *method,
                                   as_user=UNPRIVILEGED)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("AccessDenied", result.stderr)
        values = self.properties()
        self.assertTrue(values["PairingWindowOpen"]["data"])
        self.assertFalse(values["InvertIncomingScrolling"]["data"])

    def test_trusted_devices_show_when_a_device_paired_and_when_it_was_last_seen(self):
        receiver = self.running_receiver()
        self.call("OpenPairingWindow")
        paired_after = time.time() * 1000
        controller, reply = self.pair(latest_port(receiver))
        self.assertTrue(reply and reply.startswith("paired:"), reply)
        record_id = receiver.wait_for("status connected ").split()[2]
        controller.close()
        receiver.wait_for("status waiting")
        self.resume(latest_port(receiver), reply[len("paired:"):]).close()
        receiver.wait_for("status waiting")
        resumed_by = time.time() * 1000
        devices = self.properties()["TrustedDevices"]["data"]
        self.assertEqual(len(devices), 1)
        device_id, name, created, last_seen = devices[0]
        self.assertEqual((device_id, name), (record_id, "Test Phone"))
        self.assertTrue(paired_after - 1000 <= created <= last_seen <= resumed_by + 1000,
                        (paired_after, created, last_seen, resumed_by))

    def test_no_secret_in_any_answer_or_signal_during_a_pairing(self):
        receiver = self.running_receiver()
        monitor = self.monitor()
        self.assertEqual(self.call("SaveConnectionPIN", "s", TEST_PIN)["data"], [True])
        self.assertEqual(self.call("OpenPairingWindow")["data"], [True])
        receiver.wait_for("pairing open")
        controller, reply = self.pair(latest_port(receiver))
        self.assertTrue(reply and reply.startswith("paired:"), reply)
        token = reply[len("paired:"):]
        controller.send(message("move", dx=3, dy=4))
        receiver.wait_for("pairing closed")
        controller.close()
        self.resume(latest_port(receiver), token).close()
        receiver.wait_for("status waiting")
        self.properties()
        self.busctl("get-property", SERVICE, OBJECT, INTERFACE, "TrustedDevices")

        owner = self.busctl("call", "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "GetNameOwner", "s", SERVICE)["data"][0]
        messages = monitor.collect_until(
            lambda m: m.get("sender") == "org.freedesktop.DBus"
            and m.get("type") == "method_return" and m["payload"]["data"] == [owner])
        key = base64.b64decode(token)
        secrets = {
            "PIN": TEST_PIN,
            "token": token,
            "token bytes": key.hex(),
            "PIN key": pairing_key(TEST_PIN).hex(),
            "PIN key in Base64": base64.b64encode(pairing_key(TEST_PIN)).decode(),
        }

        def texts(sent_by_receiver: bool):
            return "\n".join(text for m in messages if (m.get("sender") == owner)
                             == sent_by_receiver for text in texts_in(m.get("payload")))

        # The search sees message bodies: it finds the PIN in the call that carried it, and
        # the paired device in what the receiver sent.
        self.assertIn(TEST_PIN, texts(sent_by_receiver=False))
        self.assertIn("Test Phone", texts(sent_by_receiver=True))
        sent = texts(sent_by_receiver=True)
        self.assertEqual([name for name, form in secrets.items() if form in sent], [])


class BusActivationTest(ReceiverTestCase):
    """The bus starts the receiver for a call to its name, and that very call is answered: the
    bus hands it over as soon as the name is owned, so the object must already be there."""

    def activation_bus(self) -> PrivateSessionBus:
        log = os.path.join(self.data_home, "activated.log")
        command = ["/bin/sh", "-c", 'exec "$0" "$@" >>"$NIMBLETRACE_TEST_LOG" 2>&1',
                   os.path.abspath(RECEIVER), "--headless", "--secret-store", self.store, "--pointer", self.pointer]
        env = dict(os.environ, XDG_DATA_HOME=self.data_home,
                   XDG_CONFIG_HOME=os.path.join(self.data_home, "config"),
                   NIMBLETRACE_TEST_LOG=log)
        bus = PrivateSessionBus(activates={SERVICE: command}, env=env)
        self.addCleanup(bus.stop)
        self.extra_env.update(bus.env)
        self.addCleanup(self.stop_activated, bus)
        return bus

    def stop_activated(self, bus: PrivateSessionBus):
        pid = self.bus_call(bus, "GetConnectionUnixProcessID", SERVICE)
        if pid.returncode == 0:
            os.kill(int(pid.stdout.split()[1]), 15)
            time.sleep(0.5)

    def bus_call(self, bus, method, name):
        return subprocess.run(["busctl", f"--address={bus.address}", "call",
                               "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", method, "s", name],
                              capture_output=True, text=True, timeout=30)

    def test_the_call_that_starts_the_receiver_is_answered(self):
        self.set_pin()
        bus = self.activation_bus()
        for _ in range(3):
            result = subprocess.run(
                ["busctl", f"--address={bus.address}", "--json=short", "call", SERVICE, OBJECT,
                 PROPERTIES, "Get", "ss", INTERFACE, "HasValidConnectionPIN"],
                capture_output=True, text=True, timeout=30)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(json.loads(result.stdout)["data"][0]["data"], True)
            # Each round starts a fresh receiver.
            self.stop_activated(bus)
            deadline = time.monotonic() + 10
            while self.bus_call(bus, "NameHasOwner", SERVICE).stdout.strip() != "b false":
                self.assertLess(time.monotonic(), deadline, "the receiver did not stop")
                time.sleep(0.05)


if __name__ == "__main__":
    unittest.main(verbosity=2)
