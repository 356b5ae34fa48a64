# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""What the window and the status icon say about the receiver's readiness, read through AT-SPI
and the icon's bus properties: with no DNS-SD daemon the status panel warns that phones cannot
find the computer and the icon asks for attention; a daemon that starts makes both show the
name phones list. The daemon is a private avahi-daemon on a private system bus, so the one the
other tests share is never touched. And a setting that cannot be kept, under a config folder
mounted read-only in a mount namespace of the receiver's own, is said by the window and the
verb alike, and the toggle shows the value kept."""

import os
import re
import resource
import shlex
import shutil
import signal
import stat
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import pyatspi  # noqa: E402
from receiver_harness import RECEIVER, TEST_PIN, Receiver, set_pin  # noqa: E402
from test_core_dumps import built_with_address_sanitizer, core_pattern  # noqa: E402
from test_diagnostics import PrivateSystemBus, can_run_a_private_avahi  # noqa: E402
from test_status_icon import ITEM, ITEM_PATH, FakeTray  # noqa: E402
from test_window_end_to_end import (  # noqa: E402
    AccessibleWindowTestCase,
    Window,
    quit_receiver,
    setUpModule,
    start_options,
    tearDownModule,
    user_environment,
    visible_windows,
    wait_until,
)

__all__ = ["setUpModule", "tearDownModule"]  # the accessibility bus of the module

def namespaced_receiver(root: str, env: dict, port: int, unshare: list, setup: str) -> Receiver:
    """The headless receiver (file store, the X pointer, the test's port) started through
    `unshare` with these options, after the shell commands `setup` ran in the new namespaces;
    a window started later is a view of it."""
    wrapper = os.path.join(root, "receiver-in-namespace")
    inner = setup + ' && exec "$0" "$@"'
    with open(wrapper, "w") as file:
        file.write(f"#!/bin/sh\nexec unshare {shlex.join(unshare)} sh -c {shlex.quote(inner)} "
                   f'{shlex.quote(RECEIVER)} "$@"\n')
    os.chmod(wrapper, stat.S_IRWXU)
    return Receiver(wrapper, root, *start_options(port), extra_env=env)


def can_unshare() -> str:
    """Why the receiver cannot get namespaces of its own here, or an empty text."""
    if os.geteuid() != 0 or shutil.which("unshare") is None:
        return "private namespaces need root and unshare"
    if subprocess.run(["unshare", "--mount", "--uts", "true"],
                      capture_output=True).returncode != 0:
        return "no private mount and host name namespaces can be made here"
    return ""


NO_DAEMON_WARNING = ("The network discovery service (avahi-daemon) is not running. Start it with "
                     "“sudo systemctl enable --now avahi-daemon”; phones list this computer as "
                     "soon as it runs.")
# How soon both views follow a daemon that has started.
FOLLOW_SECONDS = float(os.environ.get("FOLLOW", "2.0"))


@unittest.skipIf(not os.environ.get("NIMBLETRACE_FAKE_TRAY"), "no fake tray built")
@unittest.skipIf(can_run_a_private_avahi() or can_unshare(),
                 can_run_a_private_avahi() or can_unshare())
class DiscoveryReadinessTest(AccessibleWindowTestCase):
    """The receiver runs under a host name of its own, so the DNS-SD daemons that share the
    loopback multicast find no other service of its name, as on a network of distinct
    computers (a clash would add a renaming round of probes)."""

    def setUp(self):
        super().setUp()
        self.system_bus = PrivateSystemBus()
        self.addCleanup(self.system_bus.stop)
        self.env = user_environment(self.root,
                                    {"DBUS_SYSTEM_BUS_ADDRESS": self.system_bus.address})
        self.tray = FakeTray(self.env)
        self.addCleanup(self.tray.stop)
        self.computer = f"readiness-{os.getpid()}"
        info = os.path.join(self.root, "machine-info")
        with open(info, "w") as file:
            file.write(f"PRETTY_HOSTNAME={self.computer}\n")
        receiver = namespaced_receiver(
            self.root, self.env, self.port, ["--uts", "--mount", "--propagation", "private"],
            f"hostname {self.computer} && {{ [ ! -e /etc/machine-info ] || "
            f"mount --bind {shlex.quote(info)} /etc/machine-info; }}")
        self.addCleanup(receiver.stop)
        receiver.port()
        self.window = Window(self.root, self.port, self.env)
        self.addCleanup(self.window.stop)
        self.item = self.tray.registered_service(timeout=20)

    def item_property(self, name: str) -> str:
        found = subprocess.run(
            ["gdbus", "call", "--session", "--dest", self.item, "--object-path", ITEM_PATH,
             "--method", "org.freedesktop.DBus.Properties.Get", ITEM, name],
            capture_output=True, text=True, env=self.env, timeout=30)
        self.assertEqual(found.returncode, 0, found.stderr)
        return found.stdout.strip()

    def advertised_name(self) -> str:
        status = subprocess.run([os.environ["NIMBLETRACE_RECEIVER"], "status"], env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=30)
        lines = [line for line in status.stdout.splitlines() if line.startswith("advertising ")]
        return lines[0][len("advertising "):] if lines else ""

    def avahi_answers(self) -> bool:
        state = subprocess.run(
            ["gdbus", "call", "--system", "--dest", "org.freedesktop.Avahi", "--object-path", "/",
             "--method", "org.freedesktop.Avahi.Server.GetState"], capture_output=True, text=True,
            timeout=10, env=dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.system_bus.address))
        return state.stdout.strip() == "(2,)"

    def test_no_daemon_warns_in_panel_and_icon_then_a_starting_daemon_shows_the_name(self):
        self.window.node("Phones cannot find this computer")
        self.window.node(NO_DAEMON_WARNING)
        wait_until(lambda: self.item_property("Status") == "(<'NeedsAttention'>,)",
                   what="the icon in its attention state")
        self.assertIn("Phones cannot find this computer: " + NO_DAEMON_WARNING,
                      self.item_property("ToolTip"))

        self.system_bus.start_avahi()
        wait_until(self.avahi_answers, timeout=20, what="the private avahi-daemon")
        ready = time.monotonic()
        line = wait_until(lambda: next((node.name for node in self.window.nodes()
                                        if node.name.startswith("Phones list this computer as ")),
                                       None), timeout=FOLLOW_SECONDS, what="the advertised name")
        wait_until(lambda: self.item_property("Status") == "(<'Active'>,)",
                   timeout=max(0.1, FOLLOW_SECONDS - (time.monotonic() - ready)),
                   what="the icon out of its attention state")
        self.assertEqual(self.advertised_name(), self.computer)
        self.assertEqual(line, f"Phones list this computer as “{self.computer}”.")
        self.assertIn(line, self.item_property("ToolTip"))
        self.assertEqual(self.window.nodes("Phones cannot find this computer"), [])


REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))
NOT_SAVED = "Could not save the scrolling setting: the preferences file cannot be written."


@unittest.skipIf(can_unshare(), can_unshare())
class SettingThatCannotBeKeptTest(AccessibleWindowTestCase):
    """Root is not stopped by a folder's mode, so the config folder is made read-only by a
    read-only bind mount that only the receiver's mount namespace sees."""

    def test_scrolling_refused_by_a_read_only_config_folder_in_the_window_and_the_verb(self):
        env = user_environment(self.root)
        # A first run writes what a receiver keeps (its identity, the store it chose).
        first = Receiver(RECEIVER, self.root, *start_options(self.port), extra_env=env)
        first.port()
        self.assertEqual(quit_receiver(env).returncode, 0)
        first.stop()
        config = os.path.join(env["XDG_CONFIG_HOME"], "nimbletrace")
        preferences = os.path.join(config, "receiver.ini")
        with open(preferences, "rb") as file:
            kept = file.read()
        receiver = namespaced_receiver(
            self.root, env, self.port, ["--mount", "--propagation", "private"],
            f"mount --bind {shlex.quote(config)} {shlex.quote(config)} && "
            f"mount -o remount,bind,ro {shlex.quote(config)} {shlex.quote(config)}")
        self.addCleanup(receiver.stop)
        receiver.port()

        verb = subprocess.run([RECEIVER, "scrolling", "on"], env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=30)
        self.assertEqual((verb.returncode, verb.stdout, verb.stderr.strip()), (1, "", NOT_SAVED))

        window = Window(self.root, self.port, env)
        self.addCleanup(window.stop)
        toggle = window.node("Invert incoming scrolling", pyatspi.ROLE_CHECK_BOX)
        window.click("Invert incoming scrolling", pyatspi.ROLE_CHECK_BOX)
        window.node(NOT_SAVED)
        self.assertFalse(toggle.getState().contains(pyatspi.STATE_CHECKED),
                         "the toggle shows the value kept")
        with open(preferences, "rb") as file:
            self.assertEqual(file.read(), kept)


class WindowIconTest(AccessibleWindowTestCase):
    def test_the_window_carries_the_application_icon_and_the_class_its_desktop_file_names(self):
        env = user_environment(self.root)
        self.addCleanup(quit_receiver, env)
        window = Window(self.root, self.port, env)
        self.addCleanup(window.stop)
        found = wait_until(lambda: visible_windows(window.process.pid), what="the X window")
        # The icon as numbers rather than xprop's drawing of it.
        properties = subprocess.run(
            ["xprop", "-id", str(found[0]), "-notype", "-f", "_NET_WM_ICON", "32c", " = $0+\n",
             "_NET_WM_ICON", "WM_CLASS"],
            capture_output=True, text=True, timeout=30).stdout
        # _NET_WM_ICON holds width, height, then the pixels of each size Qt drew.
        icon = re.search(r"_NET_WM_ICON = (\d+), (\d+), (.*)", properties)
        self.assertIsNotNone(icon, properties[:500])
        width, height = int(icon.group(1)), int(icon.group(2))
        self.assertGreaterEqual(min(width, height), 16, "an icon of a size a panel shows")
        pixels = icon.group(3).split(", ")[:width * height]
        self.assertGreater(len(set(pixels)), 2, "a picture, not a blank square")
        # X11 panels find the desktop file (and its Icon=) by the window's class.
        with open(os.path.join(REPOSITORY, "data", "application.desktop.in")) as file:
            wm_class = re.search(r"^StartupWMClass=(.*)$", file.read(), re.MULTILINE).group(1)
        self.assertIn(f'WM_CLASS = "{wm_class}", "{wm_class}"', properties)


@unittest.skipIf(core_pattern() not in ("core", "core.%p"), "cores do not go to the working folder")
@unittest.skipIf(RECEIVER and built_with_address_sanitizer(),
                 "AddressSanitizer takes the crash itself and writes no core")
class WindowSecretsTest(AccessibleWindowTestCase):
    def utf16(self, text: str) -> bytes:
        return text.encode("utf-16-le")

    def test_the_window_that_reveals_the_pin_writes_no_core_and_hides_it_again(self):
        """Hidden again, the PIN is nowhere in the window's memory, freed memory included."""
        env = user_environment(self.root)
        result = set_pin(RECEIVER, self.root, TEST_PIN, "--secret-store", "file", extra_env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.addCleanup(quit_receiver, env)
        folder = os.path.join(self.root, "cores")
        os.mkdir(folder)
        limits = resource.getrlimit(resource.RLIMIT_CORE)
        here = os.getcwd()
        # The window inherits both: no core size limit, and this folder to write one in.
        resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
        os.chdir(folder)
        try:
            window = Window(self.root, self.port, env)
        finally:
            os.chdir(here)
            resource.setrlimit(resource.RLIMIT_CORE, limits)
        self.addCleanup(window.stop)
        window.click("Reveal PIN")
        window.node("Hide PIN")
        self.assertEqual(window.node("Connection PIN").description, ", ".join(TEST_PIN))
        self.assertNotEqual(self.pin_copies(window.process.pid, TEST_PIN), [],
                            "the scan does not see the PIN even while it is shown")
        window.click("Hide PIN")
        window.node("Reveal PIN")
        self.assertEqual(window.node("Connection PIN").description, "Hidden")

        self.assertEqual(self.pin_copies(window.process.pid, TEST_PIN), [],
                         "the hidden PIN is still in the window's memory")

        window.process.send_signal(signal.SIGSEGV)
        self.assertEqual(window.process.wait(timeout=30), -signal.SIGSEGV)
        self.assertEqual(os.listdir(folder), [], "the window wrote a core")

    def pin_copies(self, pid: int, pin: str) -> list:
        """Where the window's writable memory holds the PIN as UTF-16 (Qt's own text form):
        the mappings' names and offsets."""
        needle = self.utf16(pin)
        found = []
        with open(f"/proc/{pid}/maps") as maps, open(f"/proc/{pid}/mem", "rb", 0) as memory:
            for line in maps:
                fields = line.split()
                if "w" not in fields[1]:
                    continue
                start, end = (int(part, 16) for part in fields[0].split("-"))
                try:
                    memory.seek(start)
                    data = memory.read(end - start)
                except (OSError, ValueError):
                    continue
                at = data.find(needle)
                while at >= 0:
                    found.append(f"{fields[5] if len(fields) > 5 else 'anonymous'}+{at:#x}")
                    at = data.find(needle, at + 1)
        return found


if __name__ == "__main__":
    unittest.main()
