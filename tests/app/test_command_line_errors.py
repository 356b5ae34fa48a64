# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""Bad command lines of both programs: each says what is wrong in one line and how to get the
help, never the whole help, and exits 2. The verbs tell a missing session bus apart from a bus
on which no receiver runs."""

import os
import subprocess
import unittest

from receiver_harness import PrivateSessionBus, fresh_data_home

RECEIVER = os.environ.get("NIMBLETRACE_RECEIVER", "")
CONTROLLER = os.environ.get("NIMBLETRACE_CONTROLLER", "")
RECEIVER_HINT = "Try 'nimbletrace-receiver --help'."
CONTROLLER_HINT = "Try 'nimbletrace-controller --help'."

# (row name, argv, first line of standard error). Each message names commands in their command
# spellings, also where the old option spelling was typed.
RECEIVER_ROWS = [
    ("unknown option", ["--bogus"], "nimbletrace-receiver: Unknown option: --bogus"),
    ("flag with a value", ["--headless=1"], "nimbletrace-receiver: Unknown option: --headless=1"),
    ("port without a value", ["--port"],
     "nimbletrace-receiver: --port needs a port number from 0 to 65535."),
    ("port out of range", ["--port", "70000"],
     "nimbletrace-receiver: --port needs a port number from 0 to 65535."),
    ("saved port below 1024", ["--set-port", "80"],
     "nimbletrace-receiver: set-port needs a port number from 1024 to 65535, or 0 to let the "
     "system choose."),
    ("forget without an ID", ["--forget"],
     "nimbletrace-receiver: forget needs the ID of a trusted device (see devices)."),
    ("two verbs", ["--status", "--list-devices"],
     "nimbletrace-receiver: status and devices cannot be used together."),
    ("verb with serve", ["--status", "--headless"],
     "nimbletrace-receiver: status talks to the running receiver, so serve does not go with it."),
    ("verb with a start option", ["pair", "open", "--port", "4000"],
     "nimbletrace-receiver: pair open talks to the running receiver, so --port does not go with "
     "it."),
    ("yes alone", ["--yes"],
     "nimbletrace-receiver: --yes only goes with forget-all or --secret-store."),
    ("set-pin with another option", ["--set-pin", "--open-pairing"],
     "nimbletrace-receiver: set-pin only takes --secret-store (and --yes with it)."),
    ("headless and set-pin", ["--headless", "--set-pin"],
     "nimbletrace-receiver: serve and set-pin cannot be used together."),
    ("scrolling neither on nor off", ["--invert-scrolling", "maybe"],
     "nimbletrace-receiver: scrolling needs on or off."),
    ("unknown pointer backend", ["--pointer", "mouse"],
     "nimbletrace-receiver: --pointer needs one of: auto, x11, portal, wlroots, none."),
    ("unknown secret store", ["--secret-store", "keychain"],
     "nimbletrace-receiver: --secret-store needs one of: auto, secret-service, file."),
    ("verbose without serve or watch", ["--verbose"],
     "nimbletrace-receiver: --verbose only goes with serve or watch."),
    ("verbose with another verb", ["--status", "--verbose"],
     "nimbletrace-receiver: --verbose only goes with serve or watch."),
    ("argument after a command", ["devices", "all"],
     "nimbletrace-receiver: Unexpected argument after devices: all"),
    ("version with more", ["--version", "extra"],
     "nimbletrace-receiver: --version takes no other argument."),
    ("near-miss command", ["stauts"],
     "nimbletrace-receiver: Unknown command: stauts (did you mean status?)"),
    ("near-miss of a two-word command", ["pairing", "open"],
     "nimbletrace-receiver: Unknown command: pairing (did you mean pair?)"),
    ("near-miss of help", ["hepl"],
     "nimbletrace-receiver: Unknown command: hepl (did you mean help?)"),
    ("near-miss option", ["serve", "--verbos"],
     "nimbletrace-receiver: Unknown option: --verbos (did you mean --verbose?)"),
    ("near-miss of an old spelling", ["--list-device"],
     "nimbletrace-receiver: Unknown option: --list-device (did you mean devices?)"),
    ("nothing near", ["frobnicate"], "nimbletrace-receiver: Unknown command: frobnicate"),
]

CONTROLLER_ROWS = [
    ("unknown option", ["--bogus"], "nimbletrace-controller: unknown option --bogus"),
    ("unknown command", ["frobnicate"], "nimbletrace-controller: unknown option frobnicate"),
    ("no receiver named", ["pair"],
     "nimbletrace-controller: say which receiver: --receiver ID|NAME, or --port N (and --host "
     "HOST)"),
    ("port without a value", ["resume", "--port"], "nimbletrace-controller: --port needs a value"),
    ("port out of range", ["resume", "--port", "99999"],
     "nimbletrace-controller: --port wants a number from 1 to 65535"),
    ("milliseconds not a number", ["resume", "--port", "5", "--timeout-ms", "x"],
     "nimbletrace-controller: --timeout-ms wants milliseconds from 0 to 3600000"),
]


def run(program, arguments, env=None):
    return subprocess.run([program, *arguments], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=30, env=env)


class CommandLineErrorsTest(unittest.TestCase):
    def check_rows(self, program, rows, hint):
        for name, arguments, first_line in rows:
            with self.subTest(name):
                result = run(program, arguments)
                lines = result.stderr.splitlines()
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(lines, [first_line, hint])
                self.assertEqual(result.stdout, "")

    def test_receiver_says_one_line_and_where_the_help_is(self):
        self.check_rows(RECEIVER, RECEIVER_ROWS, RECEIVER_HINT)

    def test_controller_says_one_line_and_where_the_help_is(self):
        self.check_rows(CONTROLLER, CONTROLLER_ROWS, CONTROLLER_HINT)

    def test_help_is_a_command(self):
        help_option = run(RECEIVER, ["--help"])
        result = run(RECEIVER, ["help"])
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(result.stdout, help_option.stdout)
        self.assertIn("\nCommands:\n", result.stdout)

    def test_version_names_the_program(self):
        for program, name in ((RECEIVER, "nimbletrace-receiver"),
                              (CONTROLLER, "nimbletrace-controller")):
            with self.subTest(name):
                result = run(program, ["--version"])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertRegex(result.stdout, rf"^{name} \d+\.\d+\.\d+\n$")

    def test_verbs_tell_a_missing_bus_from_a_receiver_that_is_not_running(self):
        home = fresh_data_home()
        no_bus = dict(os.environ, DBUS_SESSION_BUS_ADDRESS="",
                      XDG_RUNTIME_DIR=os.path.join(home, "no-runtime"), XDG_CONFIG_HOME=home)
        result = run(RECEIVER, ["--status"], env=no_bus)
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr, r"^No session bus could be reached \(.*XDG_RUNTIME_DIR"
                                        r"|^No session bus could be reached \(.*no-runtime/bus")
        self.assertLessEqual(len(result.stderr.splitlines()), 2)

        bus = PrivateSessionBus()
        self.addCleanup(bus.stop)
        result = run(RECEIVER, ["--status"], env=dict(os.environ, XDG_CONFIG_HOME=home, **bus.env))
        self.assertEqual((result.returncode, result.stderr),
                         (1, "Nimbletrace Receiver is not running.\n"))


if __name__ == "__main__":
    unittest.main()
