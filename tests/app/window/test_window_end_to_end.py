# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The real window under the private Xvfb of the test services, used as a person would: clicks
and keys through xdotool at the places the accessibility tree (AT-SPI, read with pyatspi)
gives for each control. A PIN is set, Add Device pressed, the project's controller pairs and
is shown connected and listed, the device is forgotten, and the controller's token then gets
"pair". The window is a view of the background receiver: closing it leaves the receiver
serving, a new window shows the same receiver, and --quit ends it. Another test reads the
window's labels through AT-SPI."""

import ctypes
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from receiver_harness import (  # noqa: E402
    CONTROLLER,
    RECEIVER,
    TEST_PIN as PIN,
    PrivateSessionBus,
    ReceiverTestCase,
    stop_process,
)
from test_pointer import LEFT, XPointer  # noqa: E402

DEVICE = "E2E Phone"
NOT_ANSWERING = "Nimbletrace Receiver is not answering"
AT_SPI_BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
SERVICE_FILES = os.path.join(os.environ["NIMBLETRACE_DATA_DIR"], "dbus")  # as the build wrote them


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


def user_environment(root: str, extra=None) -> dict:
    env = dict(os.environ)
    env.update({
        "XDG_DATA_HOME": os.path.join(root, "data"),
        "XDG_CONFIG_HOME": os.path.join(root, "config"),
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QT_QUICK_BACKEND": "software",
        "NIMBLETRACE_APPEARANCE": "light",
    })
    env.update(extra or {})
    return env


def start_options(port: int):
    return ["--secret-store", "file", "--pointer", "x11", "--port", str(port)]


class XWindowCloser:
    """Closes a top-level window as a window manager's close button does: the client message
    WM_PROTOCOLS with WM_DELETE_WINDOW, sent through libX11 (there is no window manager on
    the test display, and `xdotool windowclose` would destroy the window instead)."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                    ("pad", ctypes.c_long * 12)]

    CLIENT_MESSAGE = 33  # X.h

    def __init__(self):
        xlib = ctypes.CDLL("libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                    ctypes.c_void_p]
        xlib.XFlush.argtypes = [ctypes.c_void_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xlib = xlib

    def close(self, window: int):
        xlib = self.xlib
        display = xlib.XOpenDisplay(None)
        if not display:
            raise AssertionError("the test display cannot be opened")
        try:
            event = self.ClientMessage()
            event.type = self.CLIENT_MESSAGE
            event.window = window
            event.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
            event.format = 32
            event.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            event.data[1] = 0  # CurrentTime
            xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
            xlib.XFlush(display)
        finally:
            xlib.XCloseDisplay(display)


def visible_windows(pid: int) -> list:
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True, timeout=30)
    return [int(window) for window in found.stdout.split()]


def quit_receiver(env: dict) -> subprocess.CompletedProcess:
    return subprocess.run([RECEIVER, "--quit"], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=30)


class Window:
    """The window, a view of the background receiver (which it starts when none runs), and
    its node in the accessibility tree."""

    def __init__(self, root: str, port: int, env=None, log_name="window.log"):
        env = env or user_environment(root)
        self.log = open(os.path.join(root, log_name), "wb")
        self.process = subprocess.Popen(
            [RECEIVER, *start_options(port)],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.log)
        self.env = env
        self.port = port
        try:
            self.application = wait_until(self._find_application, what="the window in AT-SPI")
        except AssertionError:
            self.stop()
            raise

    def start_again(self):
        """A second start of the window, as from the desktop's launcher."""
        return subprocess.run(
            [RECEIVER, *start_options(self.port)],
            env=self.env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)

    def _find_application(self):
        if self.process.poll() is not None:
            self.log.flush()
            with open(self.log.name, encoding="utf-8", errors="replace") as log:
                raise AssertionError(f"the window exited with {self.process.returncode}: "
                                     + log.read())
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

    def close(self) -> int:
        """Closes the window as its close button does; the window program's exit status."""
        windows = wait_until(lambda: visible_windows(self.process.pid), what="the X window")
        XWindowCloser().close(windows[0])
        return self.process.wait(timeout=20)

    def stop(self):
        stop_process(self.process)
        self.log.close()


ACCESSIBILITY_BUS = None


def setUpModule():
    """The accessibility bus, on the private session bus of the test services: one for the
    whole module, since libatspi keeps to the first it reached."""
    global ACCESSIBILITY_BUS
    for variable in ("NIMBLETRACE_RECEIVER", "NIMBLETRACE_CONTROLLER", "DISPLAY",
                     "DBUS_SESSION_BUS_ADDRESS"):
        if not os.environ.get(variable):
            raise unittest.SkipTest(f"{variable} is not set: run under the test services")
    ACCESSIBILITY_BUS = subprocess.Popen([AT_SPI_BUS_LAUNCHER, "--launch-immediately"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)


def tearDownModule():
    if ACCESSIBILITY_BUS is not None:
        ACCESSIBILITY_BUS.terminate()
        ACCESSIBILITY_BUS.wait(timeout=10)


class AccessibleWindowTestCase(ReceiverTestCase):
    """Tests of the window read through AT-SPI, on the session bus of the test services."""

    def setUp(self):
        super().setUp()
        self.root = self.data_home
        self.port = free_port()
        self.token = os.path.join(self.root, "controller.token")

    def controller(self, command, **options):
        env = dict(os.environ, NIMBLETRACE_PIN=PIN, XDG_STATE_HOME=os.path.join(self.root, "state"))
        return subprocess.Popen(
            [CONTROLLER, command, "--host", "127.0.0.1", "--port", str(self.port),
             "--token-file", self.token, "--device-name", DEVICE, "--linger-ms", "500"],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **options)

    def start_background_receiver(self, env, *options: str):
        """The receiver alone, as the user service starts it; `options` after the usual."""
        receiver = subprocess.Popen([RECEIVER, "--headless", *start_options(self.port), *options],
                                    env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(stop_process, receiver)
        self.addCleanup(receiver.stdout.close)
        while not receiver.stdout.readline().startswith("listening "):
            self.assertIsNone(receiver.poll(), "the receiver ended before it listened")
        return receiver

    def set_pin_through_the_window(self, window=None):
        window = window or self.window
        window.node("Set up Connection PIN")
        window.click("New Connection PIN", pyatspi.ROLE_PASSWORD_TEXT)
        window.type(PIN)
        window.click("Confirm Connection PIN", pyatspi.ROLE_PASSWORD_TEXT)
        window.type(PIN)
        window.key("Return")
        window.node("Ready for trusted devices")

    def pair_from_the_window(self, window):
        window.click("Add a device")
        window.node("Add Device is open")
        pairing = self.controller("pair", stdin=subprocess.PIPE)
        self.addCleanup(lambda: pairing.poll() is None and pairing.kill())
        window.node("Connected")
        out, err = pairing.communicate(timeout=20)  # ends standard input: the session closes
        self.assertEqual((pairing.returncode, out), (0, "paired:\n"), err)
        window.node("Ready for trusted devices")


class WindowEndToEndTest(AccessibleWindowTestCase):
    def setUp(self):
        super().setUp()
        env = user_environment(self.root)
        # The window starts the background receiver, which outlives it.
        self.addCleanup(quit_receiver, env)
        self.window = Window(self.root, self.port, env)
        self.addCleanup(self.window.stop)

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

    def test_the_pin_is_on_the_bus_only_as_the_argument_that_saves_it(self):
        """Everything on the session bus while the PIN is set in the window, revealed, and a
        device pairs with it: the window reads the PIN it reveals from the secret store, and
        the receiver tells its change without the PIN."""
        log = os.path.join(self.root, "bus.log")
        with open(log, "wb") as output:
            monitor = subprocess.Popen(["dbus-monitor", "--session"], stdout=output,
                                       stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: monitor.poll() is None and monitor.kill())
        time.sleep(0.5)
        self.set_pin_through_the_window()
        pin = self.window.node("Connection PIN")
        self.window.click("Reveal PIN")
        wait_until(lambda: pin.description == ", ".join(PIN), what="the revealed PIN")
        self.window.click("Hide PIN")
        self.pair_from_the_window(self.window)
        time.sleep(0.5)
        monitor.terminate()
        monitor.wait(timeout=10)
        with open(log, encoding="utf-8", errors="replace") as file:
            messages = re.split(r"\n(?=\S)", file.read())
        # Each caller's user is asked of the bus daemon once, however many calls it makes.
        asked = [re.search(r'string "(:[^"]+)"', message).group(1) for message in messages
                 if message.startswith("method call ") and "member=GetConnectionUnixUser" in message
                 and "destination=org.freedesktop.DBus" in message]
        calls = [re.search(r"sender=(\S+)", message).group(1) for message in messages
                 if message.startswith("method call ") and
                 "interface=io.nimbletrace.Receiver1;" in message]
        self.assertGreater(len(calls), len(set(calls)), "no caller called twice")
        self.assertEqual(len(asked), len(set(asked)), asked)
        carrying = [message.splitlines()[0] for message in messages if PIN in message]
        # The search sees the arguments: it finds the PIN where it is meant to be.
        self.assertTrue(carrying, "the monitor saw no SaveConnectionPIN")
        for header in carrying:
            self.assertTrue(header.startswith("method call ") and
                            header.endswith("member=SaveConnectionPIN"), header)

    def test_a_stopped_receiver_is_not_answering_and_the_window_recovers_when_it_answers(self):
        self.set_pin_through_the_window()
        owner = subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID",
             "io.nimbletrace.Receiver"], capture_output=True, text=True, timeout=30, check=True)
        receiver = int(re.search(r"uint32 (\d+)", owner.stdout).group(1))
        os.kill(receiver, signal.SIGSTOP)
        self.addCleanup(os.kill, receiver, signal.SIGCONT)

        started = time.monotonic()
        self.window.click("Add a device")
        self.window.node(NOT_ANSWERING, pyatspi.ROLE_LABEL, timeout=5)
        self.assertLess(time.monotonic() - started, 2.5, "the window waited on the receiver")
        # Never the reason a receiver that answers would give.
        self.assertFalse(self.window.nodes("Set a valid Connection PIN before adding a device."))

        os.kill(receiver, signal.SIGCONT)
        # The call it had left unanswered is done now; the window shows it and works on.
        self.window.node("Add Device is open")
        # The message leaves the view (the announcement's alert keeps its last words).
        wait_until(lambda: not self.window.nodes(NOT_ANSWERING, pyatspi.ROLE_LABEL),
                   what="the not-answering message to go")
        self.window.click("Close pairing")
        self.window.node("Ready for trusted devices")
        self.window.click("Add a device")
        self.window.node("Add Device is open")

    def test_a_second_start_shows_the_running_window_and_exits(self):
        self.window.node("Set up Connection PIN")
        second = self.window.start_again()
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIsNone(self.window.process.poll(), "the running receiver goes on")
        self.window.node("Set up Connection PIN")

    def test_at_twice_the_scale_the_first_size_fits_the_screen(self):
        self.window.stop()
        window = Window(self.root, free_port(),
                        user_environment(self.root, {"QT_SCALE_FACTOR": "2"}))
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


class BackgroundReceiverTest(AccessibleWindowTestCase):
    """The receiver runs first, as the user service or autostart starts it; windows come and
    go in front of it."""

    def moves_the_pointer(self, controller, x: XPointer):
        start = x.location()
        controller.stdin.write("move 40 30\n")
        controller.stdin.flush()
        wait_until(lambda: x.location() == (start[0] + 40, start[1] + 30),
                   what="the pointer to move 40, 30")

    def test_the_window_comes_and_goes_and_the_receiver_stays_until_it_quits(self):
        env = user_environment(self.root)
        self.addCleanup(quit_receiver, env)
        receiver = self.start_background_receiver(env)
        x = XPointer(os.environ["DISPLAY"])

        window = Window(self.root, self.port, env)
        self.addCleanup(window.stop)
        self.set_pin_through_the_window(window)
        self.pair_from_the_window(window)
        self.assertEqual(window.close(), 0, "the closed window's exit status")
        self.assertIsNone(receiver.poll(), "closing the window ended the receiver")

        resume = self.controller("resume", stdin=subprocess.PIPE)
        self.addCleanup(lambda: resume.poll() is None and resume.kill())
        self.moves_the_pointer(resume, x)

        again = Window(self.root, self.port, env, "window-again.log")
        self.addCleanup(again.stop)
        again.node(f"Forget {DEVICE}")
        again.node("Connected now")
        again.node(f"{DEVICE} is controlling this computer over your local network.")
        resume.stdin.write("down left\n")
        resume.stdin.flush()
        wait_until(lambda: x.pressed() == {LEFT}, what="the left button to be pressed")

        quitting = quit_receiver(env)
        self.assertEqual(quitting.returncode, 0, quitting.stderr)
        self.assertEqual(receiver.wait(timeout=10), 0)
        self.assertEqual(x.pressed(), set(), "a button stayed pressed")
        self.assertEqual(again.process.wait(timeout=20), 0, "the window outlived the receiver")
        resume.communicate(timeout=20)


class BusActivatedWindowTest(ReceiverTestCase):
    """No receiver runs, and the session bus can start both programs, as an installation's
    D-Bus service files let it: the window start has the bus start the receiver, and shows
    it. On a private bus, so the names are this test's alone (and without AT-SPI there)."""

    def built_service_files(self) -> list:
        """The project's two D-Bus service files, naming the programs of this build."""
        bindir = os.path.dirname(os.path.abspath(RECEIVER))
        folder = os.path.join(self.data_home, "services")
        os.mkdir(folder)
        written = []
        for name in ("io.nimbletrace.Receiver.service", "io.nimbletrace.receiver.service"):
            with open(os.path.join(SERVICE_FILES, name), encoding="utf-8") as source:
                text = source.read().replace("@bindir@", bindir)
            written.append(os.path.join(folder, name))
            with open(written[-1], "w", encoding="utf-8") as target:
                target.write(text)
        return written

    def test_a_window_start_has_the_bus_start_the_receiver_and_closing_leaves_it(self):
        receiver = os.path.abspath(RECEIVER)
        env = user_environment(self.data_home)
        bus = PrivateSessionBus(service_files=self.built_service_files(), env=env)
        self.addCleanup(bus.stop)
        env.update(bus.env)
        self.addCleanup(quit_receiver, env)
        log = os.path.join(self.data_home, "window.log")
        with open(log, "wb") as errors:
            window = subprocess.Popen([RECEIVER], env=env, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.DEVNULL, stderr=errors)
        self.addCleanup(stop_process, window)
        windows = wait_until(lambda: window.poll() is None and visible_windows(window.pid),
                             what="the window")
        status = subprocess.run([RECEIVER, "--status"], env=env, capture_output=True, text=True,
                                timeout=30)
        self.assertEqual(status.returncode, 0, status.stderr)
        self.assertRegex(status.stdout, r"(?m)^listening \d+$")
        owner = bus_owner(env, "io.nimbletrace.Receiver")
        self.assertEqual(os.readlink(f"/proc/{owner}/exe"), os.path.realpath(receiver))
        self.assertNotEqual(owner, window.pid)
        self.assertEqual(bus_owner(env, "io.nimbletrace.receiver"), window.pid)

        XWindowCloser().close(windows[0])
        self.assertEqual(window.wait(timeout=20), 0)
        self.assertTrue(os.path.exists(f"/proc/{owner}"), "closing the window ended the receiver")
        quitting = quit_receiver(env)
        self.assertEqual(quitting.returncode, 0, quitting.stderr)

        # As the desktop launches the entry: gio activates the desktop ID on the bus. (GLib
        # loads only an entry whose program is on PATH, though it starts it over D-Bus.)
        entry = os.path.join(SERVICE_FILES, "..", "io.nimbletrace.receiver.desktop")
        path = os.path.dirname(os.path.abspath(RECEIVER)) + os.pathsep + env["PATH"]
        with tempfile.TemporaryFile() as output:
            launched = subprocess.run(["gio", "launch", os.path.realpath(entry)],
                                      env=dict(env, PATH=path), stdin=subprocess.DEVNULL,
                                      stdout=output, stderr=output, timeout=60)
            output.seek(0)
            self.assertEqual(launched.returncode, 0, output.read())
        launched_window = wait_until(lambda: bus_owner(env, "io.nimbletrace.receiver") > 0 and
                                     bus_owner(env, "io.nimbletrace.receiver"),
                                     what="the launched window's name")
        self.addCleanup(lambda: os.path.exists(f"/proc/{launched_window}") and
                        os.kill(launched_window, 15))
        wait_until(lambda: visible_windows(launched_window), what="the launched window")
        self.assertGreater(bus_owner(env, "io.nimbletrace.Receiver"), 0)


class ActivateTest(ReceiverTestCase):
    def test_activate_on_the_background_receiver_opens_the_window(self):
        """As the status icon's "Open Nimbletrace Receiver" does."""
        env = user_environment(self.data_home)
        bus = PrivateSessionBus(env=env)
        self.addCleanup(bus.stop)
        env.update(bus.env)
        self.addCleanup(quit_receiver, env)
        receiver = subprocess.Popen([RECEIVER, "--headless", *start_options(free_port())],
                                    env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        self.addCleanup(stop_process, receiver)
        wait_until(lambda: bus_owner(env, "io.nimbletrace.Receiver") == receiver.pid,
                   what="the receiver on the bus")
        called = subprocess.run(["busctl", "--user", "call", "io.nimbletrace.Receiver",
                                 "/io/nimbletrace/Receiver", "io.nimbletrace.Receiver1",
                                 "Activate"], env=env, capture_output=True, text=True, timeout=30)
        self.assertEqual(called.returncode, 0, called.stderr)
        window = wait_until(lambda: bus_owner(env, "io.nimbletrace.receiver") > 0 and
                            bus_owner(env, "io.nimbletrace.receiver"), what="the window's name")
        self.addCleanup(lambda: os.path.exists(f"/proc/{window}") and os.kill(window, 15))
        wait_until(lambda: visible_windows(window), what="the window")
        self.assertIsNone(receiver.poll())


def bus_owner(env: dict, name: str) -> int:
    result = subprocess.run(["busctl", "--user", "call", "org.freedesktop.DBus",
                             "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "GetConnectionUnixProcessID", "s", name],
                            env=env, capture_output=True, text=True, timeout=30)
    return int(result.stdout.split()[1]) if result.returncode == 0 else -1


class NoDisplayTest(ReceiverTestCase):
    def test_without_a_display_the_window_start_says_what_to_use_instead(self):
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update({"XDG_DATA_HOME": os.path.join(self.data_home, "data"),
                    "XDG_CONFIG_HOME": os.path.join(self.data_home, "config")})
        result = subprocess.run([RECEIVER, "--secret-store", "file"], env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=30)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertIn("the window needs a display", result.stderr)
        self.assertIn("'nimbletrace-receiver serve'", result.stderr)
        self.assertIn(" status,", result.stderr)

    def test_a_display_that_does_not_answer_gets_one_line_and_exit_1(self):
        for variable in ("DISPLAY", "WAYLAND_DISPLAY"):
            with self.subTest(variable):
                env = {key: value for key, value in os.environ.items()
                       if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
                env[variable] = ":77" if variable == "DISPLAY" else "wayland-nowhere"
                result = subprocess.run([RECEIVER], env=env, stdin=subprocess.DEVNULL,
                                        capture_output=True, text=True, timeout=30)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn("does not answer", result.stderr)
                self.assertNotIn("Reinstalling", result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
