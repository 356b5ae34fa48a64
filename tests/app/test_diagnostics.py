# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""What the receiver says when something stands between the phone and the pointer: a pointer
that cannot move, a DNS-SD daemon that does not answer (and then does), a wrong PIN and an
unknown token. Each leaves its own line on standard output and on --status, and no line holds
the PIN or a token."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from receiver_harness import (RECEIVER, TEST_PIN, WRONG_PIN, Controller, LineReader,
                              ReceiverTestCase, latest_port, message, stop_process)

PAIRING_REFUSED = "pairing attempt refused (wrong PIN or window closed)"
RESUME_REFUSED = "resume refused (unknown or revoked device)"
# Shaped like a real token (32 bytes): the TLS library takes keys of at most 32 bytes.
UNKNOWN_TOKEN = "Ym9ndXMtdG9rZW4tbm8tcmVjZWl2ZXItaXNzdWVkISE="


class PointerStateTest(ReceiverTestCase):
    pointer = "auto"

    def setUp(self):
        super().setUp()
        self.use_private_bus()

    def test_a_pointer_that_cannot_move_says_why_on_its_line_and_in_status(self):
        rows = [
            ("no display", {"DISPLAY": "", "WAYLAND_DISPLAY": ""},
             "pointer unavailable backend none: no display"),
            ("unreachable display", {"DISPLAY": ":917", "WAYLAND_DISPLAY": ""},
             "pointer unavailable backend none: the X display does not open"),
        ]
        for name, environment, expected in rows:
            with self.subTest(name):
                self.extra_env.update(environment)
                receiver = self.start_receiver()
                self.assertTrue(receiver.wait_for("pointer unavailable").startswith(expected),
                                receiver.lines)
                receiver.port()
                status = self.run_command("--status")
                self.assertEqual(status.returncode, 0, status.stderr)
                self.assertTrue([line for line in status.stdout.splitlines()
                                 if line.startswith(expected)], status.stdout)
                # Nothing can be asked of a backend that is not there: the verb says why.
                asked = self.run_command("--request-pointer-permission")
                self.assertEqual(asked.returncode, 0, asked.stderr)
                self.assertTrue(asked.stdout.startswith(expected), asked.stdout)
                receiver.stop()


class DiagnosticsByAreaTest(ReceiverTestCase):
    """The developers' diagnostics on standard error, one logging category per area: off by
    default, on by QT_LOGGING_RULES or --verbose, and the event lines the same either way."""

    pointer = "portal"  # the private bus has no portal: its diagnostics say what went wrong

    def setUp(self):
        super().setUp()
        self.use_private_bus()
        self.set_pin()  # so that a PIN in a diagnostic would be found

    def run_until_listening(self, *options, rules=None):
        """The event lines up to the listener, and what the receiver wrote on standard error."""
        errors = open(os.path.join(self.data_home, "stderr.log"), "w+b")
        self.addCleanup(errors.close)
        env = dict(self.extra_env)
        env.pop("QT_LOGGING_RULES", None)
        if rules is not None:
            env["QT_LOGGING_RULES"] = rules
        receiver = self.start_receiver(*options, extra_env=env, stderr=errors)
        receiver.port()
        time.sleep(0.5)  # the portal's first answers
        receiver.stop()
        errors.seek(0)
        diagnostics = [line for line in errors.read().decode().splitlines()
                       if line.startswith("nimbletrace.")]
        event_lines = [line for line in receiver.lines if not line.startswith("connection ")]
        return [line for line in event_lines if not line.startswith("listening ")], diagnostics

    def test_each_area_is_off_by_default_and_on_when_asked(self):
        quiet_lines, quiet = self.run_until_listening()
        self.assertEqual(quiet, [], "diagnostics without being asked")

        lines, portal_only = self.run_until_listening(rules="nimbletrace.portal.debug=true")
        self.assertTrue(portal_only, "the portal said nothing")
        self.assertTrue(all(line.startswith("nimbletrace.portal: ") for line in portal_only),
                        portal_only)
        self.assertEqual(lines, quiet_lines, "the event lines changed")

        _, everything = self.run_until_listening("--verbose")
        areas = {line.split(":", 1)[0] for line in everything}
        self.assertLessEqual({"nimbletrace.portal", "nimbletrace.transport"}, areas, everything)
        self.assertFalse([line for line in everything if TEST_PIN in line])

        _, overridden = self.run_until_listening("--verbose", rules="nimbletrace.*.debug=false")
        self.assertEqual(overridden, [], "QT_LOGGING_RULES does not win over --verbose")


class RefusalLinesTest(ReceiverTestCase):
    def setUp(self):
        super().setUp()
        self.use_private_bus()

    def test_a_wrong_pin_and_an_unknown_token_each_leave_their_line_without_a_secret(self):
        self.set_pin()
        receiver = self.start_receiver("--open-pairing", "--verbose")
        port = receiver.port()
        watch = subprocess.Popen([RECEIVER, "--watch", "--verbose"], stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, env=dict(os.environ, **self.extra_env))
        self.addCleanup(stop_process, watch)
        watched = LineReader(watch.stdout)
        self.assertTrue(watched.read_line(10).startswith("listening "))
        wrong = self.controller(Controller.pairing, port, WRONG_PIN)
        wrong.send(message("pair", code=WRONG_PIN, deviceID="A0000000-0000-4000-8000-000000000001"))
        self.assertTrue(wrong.wait_closed(10))
        receiver.wait_for(PAIRING_REFUSED)

        unknown = self.controller(Controller.trusted, latest_port(receiver), UNKNOWN_TOKEN)
        unknown.send(message("resume", token=UNKNOWN_TOKEN))
        self.assertTrue(unknown.wait_closed(10))
        receiver.wait_for(RESUME_REFUSED)

        controller, reply = self.pair(latest_port(receiver))
        self.assertTrue(reply.startswith("paired:"), reply)
        token = reply[len("paired:"):]
        receiver.wait_for("connection ")  # --verbose: the peer and its handshake time
        # --pointer none: the input is counted, and one line says why it goes nowhere.
        for _ in range(3):
            controller.send(message("move", dx=1, dy=1))
        self.assertEqual(receiver.wait_for("input "), "input counted but not posted: pointer "
                         "unavailable backend none: as asked (--pointer none)")
        controller.close()
        receiver.stop()
        self.assertEqual(watch.wait(timeout=10), 1)  # the receiver went away
        watch_lines = []
        while (line := watched.read_line(5)) is not None:
            watch_lines.append(line)
        watch.stdout.close()
        # --watch tells the same refusals, and with --verbose the connections too.
        self.assertIn(PAIRING_REFUSED, watch_lines)
        self.assertIn(RESUME_REFUSED, watch_lines)
        self.assertTrue([line for line in watch_lines if line.startswith("connection ")],
                        watch_lines)
        self.assertEqual(len([line for line in receiver.lines if line.startswith("input ")]), 1,
                         "said more than once for one connection")
        everything = "\n".join(receiver.lines + watch_lines)
        for secret in (TEST_PIN, WRONG_PIN, UNKNOWN_TOKEN, token):
            self.assertNotIn(secret, everything)
        self.assertTrue([line for line in receiver.lines
                         if line.startswith("connection 127.0.0.1") and " ms" in line],
                        receiver.lines)


def avahi_escaped(label: str) -> str:
    """A name as avahi-browse -p prints it: "." and "\\" after a backslash, and everything but
    letters, digits, "-" and "_" as a backslash and its three-digit decimal code."""
    return "".join("\\" + c if c in ".\\" else c if c.isalnum() or c in "-_"
                   else "\\%03d" % ord(c) for c in label)


REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def avahi_config(folder: str) -> str:
    """The shared daemon's loopback configuration, with a host name of its own and no address
    records: the shared daemon already holds 127.0.0.1's, and contesting them would rename hosts
    under the other tests."""
    with open(os.path.join(REPOSITORY, "tests", "support", "avahi-loopback.conf")) as file:
        shared = file.read()
    config = shared.replace("[server]\n", "[server]\nhost-name=nimbletrace-diagnostics\n", 1)
    config = config.replace("publish-addresses=yes", "publish-addresses=no")
    assert config != shared and "publish-addresses=no" in config
    path = os.path.join(folder, "avahi.conf")
    with open(path, "w") as file:
        file.write(config)
    return path


class PrivateSystemBus:
    """A system-like bus of its own, on which this test starts and stops its own avahi-daemon;
    the daemon that the other tests share is never touched."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="nimbletrace-system-bus-")
        socket_path = os.path.join(self.folder, "system_bus_socket")
        config = os.path.join(self.folder, "bus.conf")
        with open(config, "w") as file:
            file.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket_path}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""")
        self.process = subprocess.Popen(
            ["dbus-daemon", "--config-file", config, "--nofork", "--print-address"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.address = LineReader(self.process.stdout).read_line(10.0).strip()
        self.avahi = None

    def start_avahi(self):
        """avahi-daemon on this bus, in a mount namespace of its own so its pid file and socket
        under /run/avahi-daemon do not meet the shared daemon's."""
        command = ("mount -t tmpfs tmpfs /run/avahi-daemon && exec avahi-daemon -f "
                   f"{avahi_config(self.folder)} --no-drop-root --no-chroot --no-rlimits")
        self.avahi = subprocess.Popen(
            ["unshare", "--mount", "--propagation", "private", "sh", "-c", command],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.address))

    def browse(self) -> str:
        # Not resolved: this daemon publishes no address for its host.
        return subprocess.run(["avahi-browse", "-pt", "_nimbletrace._tcp"], capture_output=True,
                              text=True, timeout=20,
                              env=dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.address)).stdout

    def stop(self):
        if self.avahi:
            stop_process(self.avahi)
        stop_process(self.process)
        self.process.stdout.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def can_run_a_private_avahi() -> str:
    """Why this machine cannot run a second avahi-daemon, or an empty text."""
    for program in ("avahi-daemon", "avahi-browse", "unshare", "dbus-daemon"):
        if shutil.which(program) is None:
            return f"{program} is not installed"
    if os.geteuid() != 0 or not os.path.isdir("/run/avahi-daemon"):
        return "a private avahi-daemon needs root and /run/avahi-daemon (a private mount there)"
    if subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode != 0:
        return "no private mount namespace can be made here"
    return ""


@unittest.skipIf(can_run_a_private_avahi(), can_run_a_private_avahi())
class AdvertisingStateTest(ReceiverTestCase):
    def setUp(self):
        super().setUp()
        self.use_private_bus()
        self.system_bus = PrivateSystemBus()
        self.addCleanup(self.system_bus.stop)
        self.extra_env["DBUS_SYSTEM_BUS_ADDRESS"] = self.system_bus.address

    def test_no_daemon_is_said_with_the_remedy_and_the_daemon_s_return_is_said_too(self):
        receiver = self.start_receiver()
        line = receiver.wait_for("advertising ")
        self.assertTrue(line.startswith("advertising unavailable no Avahi daemon answers"), line)
        self.assertIn("avahi-daemon", line)
        receiver.port()
        status = self.run_command("--status").stdout.splitlines()
        self.assertIn(line, status)

        self.system_bus.start_avahi()
        advertised = receiver.wait_for("advertising ", timeout=20)
        self.assertFalse(advertised.startswith("advertising unavailable"), advertised)
        name = advertised[len("advertising "):]
        deadline = time.monotonic() + 10
        while avahi_escaped(name) not in (browsed := self.system_bus.browse()):
            self.assertLess(time.monotonic(), deadline, f"{name} never browsable: {browsed}")
            time.sleep(0.2)
        self.assertIn(advertised, self.run_command("--status").stdout.splitlines())


if __name__ == "__main__":
    unittest.main()
