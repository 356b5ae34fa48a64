# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The real window used through AT-SPI alone, as a screen reader or a voice-control tool uses
it: each control's accessible action does what a click does, which the test reads from the
receiver over D-Bus or from disk; and in every state of the window, every focusable control
has a name and a role, and says truly whether it can be used."""

import os
import subprocess
import sys
import unittest

import pyatspi

sys.path.insert(0, os.path.dirname(__file__))
from test_window_end_to_end import (  # noqa: E402,F401  (the module's fixtures run here too)
    CONTROLLER,
    DEVICE,
    PIN,
    AccessibleWindowTestCase,
    Window,
    quit_receiver,
    setUpModule,
    tearDownModule,
    user_environment,
    wait_until,
)

RECEIVER_BUS = ("io.nimbletrace.Receiver", "/io/nimbletrace/Receiver", "io.nimbletrace.Receiver1")
AUTOSTART_ENTRY = os.path.join("config", "autostart", "io.nimbletrace.receiver.desktop")
CONTROL_ROLES = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_PASSWORD_TEXT,
                 pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_ENTRY)


def actions_of(node) -> list:
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def act(node, name: str):
    """Runs the accessible action `name` of `node`, as an assistive technology does."""
    names = actions_of(node)
    if name not in names:
        raise AssertionError(f"{node.name!r} offers no {name!r} action, only {names}")
    node.queryAction().doAction(names.index(name))


def every_node(node, depth=0):
    """Every node under `node`, shown or not (Qt marks a control scrolled out of the window
    as not showing)."""
    if node is None or depth > 60:
        return
    yield node
    for child in list(node):
        yield from every_node(child, depth + 1)


def label_of(node) -> str:
    # Qt withholds the name of a password field; its label is the description.
    return node.description if node.getRole() == pyatspi.ROLE_PASSWORD_TEXT else node.name


class WindowOverTheBusTestCase(AccessibleWindowTestCase):
    """The window and its receiver, whose state the test sets and reads over D-Bus."""

    # Options of a receiver started before the window, which then shows it; none: the window
    # starts its own.
    background_options = None
    window_environment = {}

    def setUp(self):
        super().setUp()
        self.env = user_environment(self.root)
        self.addCleanup(quit_receiver, self.env)
        if self.background_options is not None:
            self.start_background_receiver(self.env, *self.background_options)
        self.window = Window(self.root, self.port, dict(self.env, **self.window_environment))
        self.addCleanup(self.window.stop)

    # The receiver as the bus shows it, and the states a row starts from.

    def bus(self, *arguments: str) -> str:
        result = subprocess.run(["busctl", "--user", *arguments], env=self.env,
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def receiver_property(self, name: str) -> str:
        return self.bus("get-property", *RECEIVER_BUS, name)

    def call(self, method: str, *arguments: str) -> str:
        return self.bus("call", *RECEIVER_BUS, method, *arguments)

    def device_count(self) -> int:
        return int(self.receiver_property("TrustedDevices").split()[1])

    def autostart_entry(self):
        path = os.path.join(self.root, AUTOSTART_ENTRY)
        if not os.path.exists(path):
            return None
        with open(path, encoding="utf-8") as entry:
            return entry.read()

    def with_pin(self):
        if self.receiver_property("HasValidConnectionPIN") != "b true":
            self.assertEqual(self.call("SaveConnectionPIN", "s", PIN), "b true")
        self.window.node("Change PIN")

    def with_pairing_open(self):
        self.with_pin()
        if self.receiver_property("PairingWindowOpen") != "b true":
            self.call("OpenPairingWindow")
        self.window.node("Close pairing")

    def with_a_device(self):
        self.with_pin()
        if self.device_count() == 0:
            self.call("OpenPairingWindow")
            pairing = self.controller("pair", stdin=subprocess.DEVNULL)
            out, err = pairing.communicate(timeout=20)
            self.assertEqual((pairing.returncode, out), (0, "paired:\n"), err)
        self.window.node(f"Forget {DEVICE}")

    def pair_another(self, name: str):
        """A further device, of its own name and token, paired through a window opened over
        the bus."""
        self.call("OpenPairingWindow")
        pairing = subprocess.run(
            [CONTROLLER, "pair", "--host", "127.0.0.1", "--port", str(self.port),
             "--token-file", os.path.join(self.root, f"{name}.token"), "--device-name", name,
             "--linger-ms", "200"],
            env=dict(os.environ, NIMBLETRACE_PIN=PIN,
                     XDG_STATE_HOME=os.path.join(self.root, f"{name}.state")),
            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)
        self.assertEqual((pairing.returncode, pairing.stdout), (0, "paired:\n"), pairing.stderr)
        self.window.node(f"Forget {name}")

    def dialog_named(self, title: str):
        return self.window.node(title, pyatspi.ROLE_DIALOG)

    def control(self, name: str, role=None, within=None):
        return self.window.node(name, role, within=within)


    def assert_every_control_is_told_truly(self, state: str, disabled=()):
        controls = [node for node in self.window.nodes() if node.getRole() in CONTROL_ROLES]
        self.assertTrue(controls, f"{state}: no controls found")
        for node in controls:
            label = label_of(node)
            with self.subTest(state=state, control=label, role=node.getRoleName()):
                self.assertTrue(label, "a control without a name")
                states = node.getState()
                usable = label not in disabled
                self.assertEqual(states.contains(pyatspi.STATE_SENSITIVE), usable, "sensitive")
                self.assertEqual(states.contains(pyatspi.STATE_ENABLED), usable, "enabled")
                self.assertEqual(states.contains(pyatspi.STATE_FOCUSABLE), usable, "focusable")
                if node.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX):
                    self.assertEqual(bool(actions_of(node)), usable, f"actions {actions_of(node)}")

class AccessibleActionsTest(WindowOverTheBusTestCase):
    # Each row: the state it starts from, the control and its action, and the effect a click
    # has, read from the receiver or the disk. Rows run in order on one window.

    def rows(self):
        checked = pyatspi.STATE_CHECKED
        launch = "Open Nimbletrace Receiver at login"
        invert = "Invert incoming scrolling"

        def entry_written():
            entry = self.autostart_entry()
            return entry is not None and "--headless" in entry and \
                self.control(launch).getState().contains(checked)

        def entry_removed():
            return self.autostart_entry() is None and \
                not self.control(launch).getState().contains(checked)

        def scrolling(value: bool):
            return lambda: self.receiver_property("InvertIncomingScrolling") == \
                f"b {str(value).lower()}" and \
                self.control(invert).getState().contains(checked) == value

        def forget_dialog_answered(answer: str, devices_left: int):
            def run():
                dialog = self.dialog_named("Forget this device?")
                act(self.control(answer, pyatspi.ROLE_PUSH_BUTTON, within=dialog), "Press")
            return run, lambda: self.device_count() == devices_left and \
                not self.window.nodes("Forget this device?", pyatspi.ROLE_DIALOG)

        def forget_all_answered(answer: str, devices_left: int):
            def run():
                dialog = self.dialog_named("Forget all paired devices?")
                act(self.control(answer, pyatspi.ROLE_PUSH_BUTTON, within=dialog), "Press")
            return run, lambda: self.device_count() == devices_left and \
                not self.window.nodes("Forget all paired devices?", pyatspi.ROLE_DIALOG)

        def press(name):
            return lambda: act(self.control(name, pyatspi.ROLE_PUSH_BUTTON), "Press")

        cancel_one, kept_one = forget_dialog_answered("Cancel", 1)
        confirm_one, forgot_one = forget_dialog_answered(f"Forget {DEVICE}", 0)
        cancel_all, kept_all = forget_all_answered("Cancel", 1)
        confirm_all, forgot_all = forget_all_answered("Forget Devices", 0)
        return [
            ("Toggle: open at login on", self.with_pin,
             lambda: act(self.control(launch), "Toggle"), entry_written),
            ("Toggle: open at login off", self.with_pin,
             lambda: act(self.control(launch), "Toggle"), entry_removed),
            ("Press: open at login on", self.with_pin,
             lambda: act(self.control(launch), "Press"), entry_written),
            ("Press: open at login off", self.with_pin,
             lambda: act(self.control(launch), "Press"), entry_removed),
            ("Toggle: invert scrolling on", self.with_pin,
             lambda: act(self.control(invert), "Toggle"), scrolling(True)),
            ("Press: invert scrolling off", self.with_pin,
             lambda: act(self.control(invert), "Press"), scrolling(False)),
            ("Add a device", self.with_pin, press("Add a device"),
             lambda: self.receiver_property("PairingWindowOpen") == "b true"),
            ("Close pairing", self.with_pairing_open, press("Close pairing"),
             lambda: self.receiver_property("PairingWindowOpen") == "b false"),
            ("Reveal PIN", self.with_pin, press("Reveal PIN"),
             lambda: self.control("Connection PIN").description == ", ".join(PIN)),
            ("Hide PIN", self.with_pin, press("Hide PIN"),
             lambda: self.control("Connection PIN").description == "Hidden"),
            ("Forget the device opens its question", self.with_a_device,
             press(f"Forget {DEVICE}"), lambda: self.dialog_named("Forget this device?")),
            ("Its Cancel forgets nothing", lambda: None, cancel_one, kept_one),
            ("Forget all devices opens its question", self.with_a_device,
             press("Forget all devices"), lambda: self.dialog_named("Forget all paired devices?")),
            ("Its Cancel forgets nothing", lambda: None, cancel_all, kept_all),
            ("Forget the device, confirmed", self.with_a_device,
             press(f"Forget {DEVICE}"), lambda: self.dialog_named("Forget this device?")),
            ("Its Forget forgets the device", lambda: None, confirm_one, forgot_one),
            ("Forget all devices, confirmed", self.with_a_device,
             press("Forget all devices"), lambda: self.dialog_named("Forget all paired devices?")),
            ("Its Forget Devices forgets every device", lambda: None, confirm_all, forgot_all),
            ("Change PIN", self.with_pin, press("Change PIN"),
             lambda: self.window.nodes("New Connection PIN", pyatspi.ROLE_PASSWORD_TEXT)),
            ("Cancel leaves the PIN as it was", lambda: None, press("Cancel"),
             lambda: self.window.nodes("Change PIN") and
             self.receiver_property("HasValidConnectionPIN") == "b true"),
        ]

    def test_each_action_does_what_a_click_does(self):
        self.window.node("Set up Connection PIN")
        for name, arrange, run, effect in self.rows():
            with self.subTest(name):
                arrange()
                run()
                wait_until(effect, timeout=10, what=name)

    def test_quit_through_its_action_ends_the_receiver_and_the_window(self):
        self.with_pin()
        act(self.control("Quit Nimbletrace Receiver", pyatspi.ROLE_PUSH_BUTTON), "Press")
        self.assertEqual(self.window.process.wait(timeout=20), 0)
        gone = subprocess.run(["busctl", "--user", "status", RECEIVER_BUS[0]], env=self.env,
                              capture_output=True, text=True, timeout=30)
        self.assertNotEqual(gone.returncode, 0, "the receiver is still on the bus")

    def test_a_disabled_control_offers_no_action_and_says_so(self):
        self.with_pin()
        forget_all = self.control("Forget all devices", pyatspi.ROLE_PUSH_BUTTON)
        state = forget_all.getState()
        self.assertFalse(state.contains(pyatspi.STATE_SENSITIVE))
        self.assertFalse(state.contains(pyatspi.STATE_ENABLED))
        self.assertFalse(state.contains(pyatspi.STATE_FOCUSABLE))
        self.assertEqual(actions_of(forget_all), [])
        self.with_a_device()
        wait_until(lambda: forget_all.getState().contains(pyatspi.STATE_SENSITIVE),
                   what="Forget all devices to become sensitive once a device is listed")
        self.assertIn("Press", actions_of(forget_all))


class FocusThroughAccessibilityTest(WindowOverTheBusTestCase):
    # At 2x the window is as large as the test display, and its content scrolls.
    window_environment = {"QT_SCALE_FACTOR": "2"}

    def test_focus_given_through_at_spi_scrolls_the_control_into_view(self):
        self.with_pin()
        frame = self.window.application[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)

        def inside(node):
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            return frame.y <= box.y and box.y + box.height <= frame.y + frame.height

        for name in ("Quit Nimbletrace Receiver", "Change PIN"):  # down to the last, back up
            with self.subTest(name):
                control = next(node for node in every_node(self.window.application)
                               if node.name == name and node.getRole() == pyatspi.ROLE_PUSH_BUTTON)
                if name.startswith("Quit"):
                    self.assertFalse(inside(control), "in view before it is focused")
                act(control, "SetFocus")
                wait_until(lambda: control.getState().contains(pyatspi.STATE_FOCUSED) and
                           inside(control), timeout=5, what=f"{name} focused and in view")


class AccessibleWalkTest(WindowOverTheBusTestCase):
    """Every state the screenshots show, walked through AT-SPI."""

    def test_every_state_of_the_window(self):
        self.window.node("Set up Connection PIN")
        self.assert_every_control_is_told_truly("no PIN", disabled=("Forget all devices",))
        self.with_pin()
        self.assert_every_control_is_told_truly("PIN set", disabled=("Forget all devices",))
        self.with_pairing_open()
        self.assert_every_control_is_told_truly("pairing open", disabled=("Forget all devices",))
        pairing = self.controller("pair", stdin=subprocess.PIPE)
        self.addCleanup(lambda: pairing.poll() is None and pairing.kill())
        self.window.node("Connected now")
        self.assert_every_control_is_told_truly("connected")
        pairing.communicate(timeout=20)
        self.window.node("Ready for trusted devices")
        self.assert_every_control_is_told_truly("a device")
        for name in ("Kitchen iPad", "Desk iPhone", "Travel iPad"):
            self.pair_another(name)
        self.window.node("Ready for trusted devices")
        self.assert_every_control_is_told_truly("four devices")
        act(self.control(f"Forget {DEVICE}", pyatspi.ROLE_PUSH_BUTTON), "Press")
        self.dialog_named("Forget this device?")
        self.assert_every_control_is_told_truly("forget-one dialog")
        act(self.control("Cancel", pyatspi.ROLE_PUSH_BUTTON), "Press")
        act(self.control("Forget all devices", pyatspi.ROLE_PUSH_BUTTON), "Press")
        self.dialog_named("Forget all paired devices?")
        self.assert_every_control_is_told_truly("forget-all dialog")


class PermissionMissingWalkTest(WindowOverTheBusTestCase):
    """Without the desktop's consent to control the pointer (the portal, which the test's
    session does not run), the window shows the permission panel."""
    background_options = ("--pointer", "portal")

    def test_the_permission_panel(self):
        self.with_pin()
        self.window.node("Cursor control permission needed")
        self.assert_every_control_is_told_truly("permission missing",
                                                disabled=("Forget all devices",))
        for name in ("Allow cursor control", "Check permission again"):
            self.assertIn("Press", actions_of(self.control(name, pyatspi.ROLE_PUSH_BUTTON)))


if __name__ == "__main__":
    unittest.main(verbosity=2)
