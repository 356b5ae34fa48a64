# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The receiver's pointer on real X servers, driven over real TLS: buttons a controller leaves
pressed are released when its connection drops or the receiver stops, and an X server that
restarts under a running receiver gets the pointer back, while the pointer permission read
over D-Bus says whether the server is there."""

import ctypes
import json
import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import ReceiverTestCase, message  # noqa: E402

BUS_NAME = "io.nimbletrace.Receiver"
BUS_OBJECT = ("/io/nimbletrace/Receiver", "io.nimbletrace.Receiver1")
LEFT, MIDDLE, RIGHT = 1, 2, 3
BUTTON_MASKS = {LEFT: 1 << 8, MIDDLE: 1 << 9, RIGHT: 1 << 10}  # Button1Mask... in X.h


class XPointer:
    """Reads the pointer of an X display through libX11, as any other client of the display
    sees it. Connects for each read only, so no connection of the test outlives a server it
    stops (Xlib would end the test on a lost connection)."""

    _xlib = None

    def __init__(self, display_name: str):
        self.display_name = display_name.encode()
        if XPointer._xlib is None:
            xlib = ctypes.CDLL("libX11.so.6")
            xlib.XOpenDisplay.restype = ctypes.c_void_p
            xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
            xlib.XDefaultRootWindow.restype = ctypes.c_ulong
            xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
            xlib.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
            xlib.XQueryPointer.argtypes += [ctypes.POINTER(ctypes.c_ulong)] * 2
            xlib.XQueryPointer.argtypes += [ctypes.POINTER(ctypes.c_int)] * 4
            xlib.XQueryPointer.argtypes += [ctypes.POINTER(ctypes.c_uint)]
            xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
            XPointer._xlib = xlib

    def read(self):
        """(x, y, set of pressed buttons), or None when the display cannot be reached."""
        xlib = XPointer._xlib
        display = xlib.XOpenDisplay(self.display_name)
        if not display:
            return None
        try:
            windows = [ctypes.c_ulong() for _ in range(2)]
            coordinates = [ctypes.c_int() for _ in range(4)]
            mask = ctypes.c_uint()
            xlib.XQueryPointer(display, xlib.XDefaultRootWindow(display),
                               *[ctypes.byref(value) for value in windows + coordinates],
                               ctypes.byref(mask))
        finally:
            xlib.XCloseDisplay(display)
        pressed = {button for button, bit in BUTTON_MASKS.items() if mask.value & bit}
        return coordinates[0].value, coordinates[1].value, pressed

    def location(self):
        state = self.read()
        return state and state[:2]

    def pressed(self):
        state = self.read()
        return state and state[2]

    def wait_for(self, what, expected, timeout: float = 5.0):
        """Polls `what` (location or pressed) until it answers `expected`; its last answer."""
        deadline = time.monotonic() + timeout
        while (answer := what()) != expected and time.monotonic() < deadline:
            time.sleep(0.05)
        return answer


class PrivateXvfb:
    """An X server of the test's own that it can stop and start again on the same display."""

    def __init__(self):
        self.process = None
        self.display_name = None
        self.start()

    def start(self):
        reader, writer = os.pipe()
        # -noreset: without it the server resets whenever its last client leaves, which the
        # test's short-lived connections would make it do while the receiver reconnects.
        command = ["Xvfb", "-displayfd", str(writer), "-screen", "0", "640x480x24",
                   "-nolisten", "tcp", "-noreset"]
        if self.display_name:
            command.insert(1, self.display_name)
        self.process = subprocess.Popen(command, pass_fds=(writer,), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(writer)
        with os.fdopen(reader, "rb") as numbers:
            number = numbers.readline().strip().decode()  # written once it takes clients
        if not number:
            self.stop()
            raise AssertionError("Xvfb did not start")
        self.display_name = ":" + number

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)


class ButtonReleaseTest(ReceiverTestCase):
    pointer = "x11"

    def setUp(self):
        super().setUp()
        self.use_private_bus()
        self.x = XPointer(os.environ["DISPLAY"])
        self.receiver, port, token = self.paired_receiver()
        self.controller = self.resume(port, token)

    def press_left_then_right(self):
        self.controller.send(message("mouseDown", button=0))
        self.controller.send(message("mouseDown", button=1))
        self.assertEqual(self.x.wait_for(self.x.pressed, {LEFT, RIGHT}), {LEFT, RIGHT},
                         "the presses never reached the X server")

    def test_a_dropped_connection_releases_both_buttons(self):
        self.press_left_then_right()
        self.controller.close()  # kills the TLS peer: the receiver sees the connection drop
        self.assertEqual(self.x.wait_for(self.x.pressed, set()), set(), "a button stayed pressed")
        self.receiver.wait_for("status waiting")

    def test_stopping_the_receiver_releases_both_buttons(self):
        self.press_left_then_right()
        self.assertEqual(self.receiver.stop(), 0)
        self.assertEqual(self.x.pressed(), set(), "a button stayed pressed")

    def test_quitting_the_receiver_releases_both_buttons_and_ends_it(self):
        self.press_left_then_right()
        result = self.run_command("--quit")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), "Nimbletrace Receiver has quit.")
        self.assertEqual(self.receiver.process.wait(timeout=10), 0)
        self.assertEqual(self.x.pressed(), set(), "a button stayed pressed")
        self.assertTrue(self.controller.wait_closed(), "the session outlived the receiver")


class XServerRestartTest(ReceiverTestCase):
    pointer = "x11"

    def pointer_permission(self, bus) -> bool:
        """Has the receiver read its pointer permission again, then reads it, over D-Bus."""
        busctl = ["busctl", f"--address={bus.address}", "--json=short"]
        for command in (["call", BUS_NAME, *BUS_OBJECT, "RefreshPointerPermission"],
                        ["get-property", BUS_NAME, *BUS_OBJECT, "HasPointerPermission"]):
            answer = subprocess.run(busctl + command, capture_output=True, text=True, timeout=30)
            self.assertEqual(answer.returncode, 0, answer.stderr)
        return json.loads(answer.stdout)["data"]

    def assert_moves(self, controller, x: XPointer, message_text: str = ""):
        start = x.location()
        controller.send(message("move", dx=7, dy=-4))
        expected = (start[0] + 7, start[1] - 4)
        self.assertEqual(x.wait_for(x.location, expected), expected, message_text)

    def assert_moves_again(self, controller, x: XPointer, timeout: float = 5.0):
        """Moves as a user would, again and again until the pointer follows, then checks that a
        move goes exactly as far as sent."""
        deadline = time.monotonic() + timeout
        start = x.location()
        while x.location() == start:
            self.assertLess(time.monotonic(), deadline, "the pointer did not move after the restart")
            controller.send(message("move", dx=1, dy=1))
            time.sleep(0.1)
        self.assert_moves(controller, x)

    def test_the_pointer_and_its_permission_follow_an_x_server_that_restarts(self):
        server = PrivateXvfb()
        self.addCleanup(server.stop)
        bus = self.use_private_bus()
        self.extra_env["DISPLAY"] = server.display_name
        x = XPointer(server.display_name)
        receiver, port, token = self.paired_receiver()
        controller = self.resume(port, token)
        self.assert_moves(controller, x)

        # Nobody reads the permission: the next events find the new server by themselves.
        server.stop()
        controller.send(message("move", dx=10, dy=5))  # goes nowhere
        server.start()
        self.assert_moves_again(controller, x)

        # The permission read says what is true at the time; input posts only while granted.
        server.stop()
        self.assertFalse(self.pointer_permission(bus), "granted while the X server is down")
        lost = receiver.wait_for("pointer ")
        self.assertTrue(lost.startswith("pointer unavailable display lost"), lost)
        self.assertIn(lost, self.run_command("--status").stdout.splitlines())
        server.start()
        self.assertTrue(self.pointer_permission(bus), "denied although the X server is back")
        self.assertEqual(receiver.wait_for("pointer "), "pointer ready")
        self.assert_moves(controller, x, "the pointer did not move after the permission read")
        self.assertIsNone(receiver.process.poll(), "the receiver ended with the X server")

    # An X server that accepts connections but does not answer (stopped) never holds the
    # receiver; the pointer is taken as soon as the server answers, and after a restart it is
    # ready again as soon as the display is back, with no input to find it.

    def test_a_server_stopped_at_start_is_waited_for_without_holding_the_receiver(self):
        server = PrivateXvfb()
        self.addCleanup(server.stop)
        self.use_private_bus()
        self.extra_env["DISPLAY"] = server.display_name
        x = XPointer(server.display_name)
        receiver, _, token = self.paired_receiver()
        receiver.stop()

        server.process.send_signal(signal.SIGSTOP)
        self.addCleanup(server.process.send_signal, signal.SIGCONT)
        started = time.monotonic()
        receiver = self.start_receiver()
        port = receiver.port()
        status = self.run_command("--status")
        self.assertLess(time.monotonic() - started, 2.0, "status took too long")
        self.assertEqual(status.returncode, 0, status.stderr)
        self.assertIn("pointer unavailable display not answering", status.stdout.splitlines())

        server.process.send_signal(signal.SIGCONT)
        resumed = time.monotonic()
        receiver.wait_for("pointer ready", timeout=1.0)
        self.assertLess(time.monotonic() - resumed, 1.0)
        self.assert_moves(self.resume(port, token), x)

    def test_after_a_restart_the_pointer_is_ready_before_any_input(self):
        server = PrivateXvfb()
        self.addCleanup(server.stop)
        self.use_private_bus()
        self.extra_env["DISPLAY"] = server.display_name
        receiver = self.start_receiver()
        receiver.wait_for("pointer ready")

        server.stop()
        self.assertTrue(receiver.wait_for("pointer ").startswith("pointer unavailable display lost"))
        server.start()
        restarted = time.monotonic()
        self.assertEqual(receiver.wait_for("pointer ", timeout=2.0), "pointer ready")
        self.assertLess(time.monotonic() - restarted, 1.0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
