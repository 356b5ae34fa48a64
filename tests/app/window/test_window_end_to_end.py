# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The real window under the private Xvfb of the test services, used as a person would: clicks
and keys through xdotool at the places the accessibility tree (AT-SPI, read with pyatspi)
gives for each control. A PIN is set, Add Device pressed, the project's controller pairs and
is shown connected and listed, the device is forgotten, and the controller's token then gets
"pair". A second test reads the window's labels through AT-SPI."""

import os
import subprocess
import sys
import time
import unittest

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from receiver_harness import (  # noqa: E402
    CONTROLLER,
    RECEIVER,
    TEST_PIN as PIN,
    ReceiverTestCase,
    stop_process,
)

DEVICE = "E2E Phone"
AT_SPI_BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def free_port() -> int:
    import socket
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_until(condition, timeout=15.0, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.1)


def walk(node, depth=0):
    """Every showing node under `node`, depth first."""
    if node is None or depth > 60:
        return
    yield node
    try:
        children = list(node)
    except Exception:
        return
    for child in children:
        try:
            showing = child.getState().contains(pyatspi.STATE_SHOWING)
        except Exception:
            continue
        if showing:
            yield from walk(child, depth + 1)


class Window:
    """The receiver with its window, and its node in the accessibility tree."""

    def __init__(self, root: str, port: int, extra_env=None):
        env = dict(os.environ, **(extra_env or {}))
        env.update({
            "XDG_DATA_HOME": os.path.join(root, "data"),
            "XDG_CONFIG_HOME": os.path.join(root, "config"),
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_QUICK_BACKEND": "software",
            "NIMBLETRACE_APPEARANCE": "light",
        })
        self.log = open(os.path.join(root, "receiver.log"), "wb")
        self.process = subprocess.Popen(
            [RECEIVER, "--secret-store", "file", "--pointer", "x11", "--port", str(port)],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.log)
        self.env = env
        self.port = port
        self.application = wait_until(self._find_application, what="the window in AT-SPI")

    def start_again(self):
        """A second start of the window, as from the desktop's launcher."""
        return subprocess.run(
            [RECEIVER, "--secret-store", "file", "--pointer", "x11", "--port", str(self.port)],
            env=self.env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)

    def _find_application(self):
        if self.process.poll() is not None:
            raise AssertionError("the receiver exited with " + str(self.process.returncode))
        desktop = pyatspi.Registry.getDesktop(0)
        for application in desktop:
            if application is not None and application.name == os.path.basename(RECEIVER):
                if application.childCount > 0:
                    return application
        return None

    def nodes(self, name=None, role=None, within=None):
        """Showing nodes with this name and role. Qt withholds the name of a password field,
        so for those the label is matched against the description."""
        found = []
        for node in walk(within or self.application):
            try:
                label = node.description if node.getRole() == pyatspi.ROLE_PASSWORD_TEXT \
                    else node.name
                if (name is None or label == name) and (role is None or node.getRole() == role):
                    found.append(node)
            except Exception:
                continue
        return found

    def node(self, name, role=None, timeout=15.0, within=None):
        return wait_until(lambda: next(iter(self.nodes(name, role, within)), None), timeout,
                          f"a node named {name!r}")

    def click(self, name, role=pyatspi.ROLE_PUSH_BUTTON, within=None):
        extents = self.node(name, role, within=within).queryComponent().getExtents(
            pyatspi.DESKTOP_COORDS)
        x, y = extents.x + extents.width // 2, extents.y + extents.height // 2
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)

    def key(self, name):
        subprocess.run(["xdotool", "key", name], check=True)

    def stop(self):
        stop_process(self.process)
        self.log.close()


class WindowEndToEndTest(ReceiverTestCase):
    @classmethod
    def setUpClass(cls):
        for variable in ("NIMBLETRACE_RECEIVER", "NIMBLETRACE_CONTROLLER", "DISPLAY",
                         "DBUS_SESSION_BUS_ADDRESS"):
            if not os.environ.get(variable):
                raise unittest.SkipTest(f"{variable} is not set: run under the test services")
        # The accessibility bus, on the private session bus of the test services.
        cls.bus = subprocess.Popen([AT_SPI_BUS_LAUNCHER, "--launch-immediately"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)

    @classmethod
    def tearDownClass(cls):
        cls.bus.terminate()
        cls.bus.wait(timeout=10)

    def setUp(self):
        super().setUp()
        self.root = self.data_home
        self.port = free_port()
        self.token = os.path.join(self.root, "controller.token")
        self.window = Window(self.root, self.port)
        self.addCleanup(self.window.stop)

    def controller(self, command, **options):
        env = dict(os.environ, NIMBLETRACE_PIN=PIN, XDG_STATE_HOME=os.path.join(self.root, "state"))
        return subprocess.Popen(
            [CONTROLLER, command, "--host", "127.0.0.1", "--port", str(self.port),
             "--token-file", self.token, "--device-name", DEVICE, "--linger-ms", "500"],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **options)

    def set_pin_through_the_window(self):
        self.window.node("Set up Connection PIN")
        self.window.click("New Connection PIN", pyatspi.ROLE_PASSWORD_TEXT)
        self.window.type(PIN)
        self.window.click("Confirm Connection PIN", pyatspi.ROLE_PASSWORD_TEXT)
        self.window.type(PIN)
        self.window.key("Return")
        self.window.node("Ready for trusted devices")

    def test_pair_see_connected_and_listed_forget_then_token_gets_pair(self):
        self.set_pin_through_the_window()
        self.window.click("Add a device")
        self.window.node("Add Device is open")

        pairing = self.controller("pair", stdin=subprocess.PIPE)
        self.addCleanup(lambda: pairing.poll() is None and pairing.kill())
        self.window.node("Connected")
        self.window.node(f"{DEVICE} is controlling this computer over your local network.")
        self.window.node("Connected now")
        self.window.node(f"Forget {DEVICE}")
        out, err = pairing.communicate(timeout=20)  # ends standard input: the session closes
        self.assertEqual((pairing.returncode, out), (0, "paired:\n"), err)
        self.window.node("Ready for trusted devices")

        self.window.click(f"Forget {DEVICE}")
        dialog = self.window.node("Forget this device?", pyatspi.ROLE_DIALOG)
        self.window.click(f"Forget {DEVICE}", within=dialog)
        self.window.node("No trusted devices yet")

        resume = self.controller("resume", stdin=subprocess.DEVNULL)
        out, err = resume.communicate(timeout=20)
        self.assertEqual(out, "pair\n", err)

    def test_a_second_start_shows_the_running_window_and_exits(self):
        self.window.node("Set up Connection PIN")
        second = self.window.start_again()
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIsNone(self.window.process.poll(), "the running receiver goes on")
        self.window.node("Set up Connection PIN")

    def test_at_twice_the_scale_the_first_size_fits_the_screen(self):
        self.window.stop()
        window = Window(self.root, free_port(), {"QT_SCALE_FACTOR": "2"})
        self.addCleanup(window.stop)
        screen = subprocess.run(["xdotool", "getdisplaygeometry"], check=True,
                                capture_output=True, text=True).stdout.split()
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                                str(window.process.pid)],
                               check=True, capture_output=True, text=True, timeout=20).stdout
        shown = subprocess.run(["xdotool", "getwindowgeometry", "--shell", found.split()[0]],
                               check=True, capture_output=True, text=True).stdout
        geometry = dict(line.split("=") for line in shown.split())
        # Its ideal size, 980 x 760 at 2x, is larger than the test display in both directions.
        self.assertLessEqual(int(geometry["X"]) + int(geometry["WIDTH"]), int(screen[0]))
        self.assertLessEqual(int(geometry["Y"]) + int(geometry["HEIGHT"]), int(screen[1]))

    def test_accessibility_tree_carries_the_labels(self):
        self.window.node("Nimbletrace Receiver controls")
        self.window.node("New Connection PIN", pyatspi.ROLE_PASSWORD_TEXT)
        self.window.node("Confirm Connection PIN", pyatspi.ROLE_PASSWORD_TEXT)
        self.set_pin_through_the_window()

        pin = self.window.node("Connection PIN")
        self.assertEqual(pin.description, "Hidden")
        self.window.click("Reveal PIN")
        wait_until(lambda: pin.description == ", ".join(PIN), what="the spoken PIN")
        self.window.click("Hide PIN")

        self.window.click("Add a device")
        countdown = self.window.node("Pairing window time remaining")
        self.assertRegex(countdown.description, r"^Closes in \d+ seconds$")

        forget_all = self.window.node("Forget all devices")
        self.assertEqual(forget_all.description, "Requires every device to pair again")

        # Masked, the PIN's digits are nowhere in the tree: names, descriptions or text.
        for node in self.window.nodes():
            texts = [node.name or "", node.description or ""]
            try:
                text = node.queryText()
                texts.append(text.getText(0, text.characterCount))
            except NotImplementedError:
                pass
            for value in texts:
                self.assertNotIn(PIN, value.replace(", ", ""), f"{node.getRoleName()}: {value!r}")


class NoDisplayTest(ReceiverTestCase):
    def test_without_a_display_the_receiver_runs_headless_and_says_so(self):
        root = self.data_home
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update({"XDG_DATA_HOME": os.path.join(root, "data"),
                    "XDG_CONFIG_HOME": os.path.join(root, "config")})
        receiver = subprocess.Popen([RECEIVER, "--secret-store", "file"], env=env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, text=True)
        try:
            lines = [receiver.stdout.readline() for _ in range(3)]
            self.assertEqual(lines[0], "pointer none no display (neither WAYLAND_DISPLAY nor "
                             "DISPLAY is set)\n")
            self.assertTrue(any(line.startswith("listening ") for line in lines), lines)
        finally:
            stop_process(receiver)
            errors = receiver.stderr.read()
            receiver.stdout.close()
            receiver.stderr.close()
        self.assertEqual(receiver.returncode, 0, errors)
        self.assertIn("no display is available", errors)
        self.assertIn("running without a window", errors)


if __name__ == "__main__":
    unittest.main(verbosity=2)
