# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The manual pages document exactly what the programs' --help offers: the same commands, each
with its own entry, the same long options and their choices, and for the receiver the same
D-Bus properties and methods as the interface's definition. Each page also reads without a groff
or man warning."""

import os
import re
import subprocess
import unittest
import xml.etree.ElementTree as ElementTree

OPTION = re.compile(r"(?<![\w-])--[a-z][a-z0-9-]*")
# The choices an option takes, as --help's usage lines write them: auto|x11|none.
CHOICES = re.compile(r"(?<![\w|-])[a-z][\w-]*(?:\|[a-z][\w-]*)+")
# The D-Bus members listed after "Properties" and "Methods:", up to the full stop.
BUS_MEMBERS = re.compile(r"(?:Properties|Methods)[^:]*:(.*?)\.", re.S)
MEMBER_NAME = re.compile(r"\b[A-Z][A-Za-z]+\b")
# A command: a word of lower-case letters and hyphens, such as set-pin.
COMMAND = r"([a-z][\w-]*)"
INTERFACE = os.path.join(os.path.dirname(__file__), "..", "..", "data", "dbus",
                         "io.nimbletrace.Receiver1.xml")


def help_text(program: str) -> str:
    """The --help output without its examples, which show other programs' options."""
    result = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        raise AssertionError(f"{program} --help exits {result.returncode}: {result.stderr}")
    return re.sub(r"For example:\n(?:  .*\n)+", "", result.stdout)


def page_source(page: str) -> str:
    """The page's requests and text, without comments."""
    with open(page, encoding="utf-8") as file:
        return "".join(line for line in file if not line.startswith('.\\"'))


def page_text(source: str) -> str:
    """The page as words, without examples, font changes or escaped hyphens."""
    text = re.sub(r"^\.EX$.*?^\.EE$", "", source, flags=re.S | re.M)
    text = text.replace("\\-", "-").replace("\\e", "\\")
    return re.sub(r"\\f[BIRP]", "", text)


def page_section(source: str, heading: str) -> str:
    match = re.search(rf"^\.SH {re.escape(heading)}\n(.*?)(?=^\.SH |\Z)", source, re.S | re.M)
    if match is None:
        raise AssertionError(f"the page has no section {heading}")
    return match.group(1)


def help_commands(program_name: str, help_output: str) -> set:
    """The words that follow the program's name in --help's usage lines: its commands."""
    return set(re.findall(rf"^(?:Usage:)?\s*{program_name} {COMMAND}", help_output, re.M))


def unescaped(source: str) -> str:
    return source.replace("\\-", "-")


def bus_members(text: str) -> set:
    return {name for listing in BUS_MEMBERS.findall(text) for name in MEMBER_NAME.findall(listing)}


class ManualPagesTest(unittest.TestCase):
    pages = [
        ("NIMBLETRACE_RECEIVER", "nimbletrace-receiver"),
        ("NIMBLETRACE_CONTROLLER", "nimbletrace-controller"),
    ]

    def cases(self):
        """(program name, its --help without examples, its page's source) for each program."""
        folder = os.environ["NIMBLETRACE_MANUAL_PAGES"]
        return [(name, help_text(os.environ[variable]),
                 page_source(os.path.join(folder, f"{name}.1")))
                for variable, name in self.pages]

    def test_pages_name_exactly_the_options_of_help(self):
        for name, help_output, source in self.cases():
            with self.subTest(program=name):
                documented = set(OPTION.findall(page_text(source)))
                offered = set(OPTION.findall(help_output))
                self.assertTrue(offered, "--help names no option: the search is broken")
                self.assertEqual(offered - documented, set(), "in --help, missing from the page")
                # A page may say that --help exists even where --help does not list itself.
                self.assertEqual(documented - offered - {"--help"}, set(),
                                 "on the page, unknown to --help")

    def test_pages_give_the_choices_of_help(self):
        for name, help_output, source in self.cases():
            with self.subTest(program=name):
                text = page_text(source)
                choices = set(CHOICES.findall(help_output))
                self.assertEqual({choice for choice in choices if choice not in text}, set())

    def test_pages_give_every_command_of_help_a_synopsis_line_and_an_entry(self):
        for name, help_output, source in self.cases():
            with self.subTest(program=name):
                commands = help_commands(name, help_output)
                synopsis = set(re.findall(rf"^\.B {name} {COMMAND}",
                                          unescaped(page_section(source, "SYNOPSIS")), re.M))
                self.assertEqual(synopsis, commands)
                if not commands:
                    continue
                entries = set(re.findall(rf"^\.TP\n\.B[IR]? {COMMAND}",
                                         unescaped(page_section(source, "COMMANDS")), re.M))
                self.assertEqual(entries, commands)

    def test_controller_commands_are_found(self):
        """Guards the search above: the controller has commands."""
        name = "nimbletrace-controller"
        self.assertEqual(help_commands(name, help_text(os.environ["NIMBLETRACE_CONTROLLER"])),
                         {"browse", "pair", "resume"})

    def test_receiver_page_names_exactly_the_bus_members_of_the_interface(self):
        interface = ElementTree.parse(INTERFACE).getroot()
        offered = {member.get("name") for kind in ("property", "method")
                   for member in interface.iter(kind)}
        self.assertGreater(len(offered), 10, "the search for members is broken")
        page = page_source(os.path.join(os.environ["NIMBLETRACE_MANUAL_PAGES"],
                                        "nimbletrace-receiver.1"))
        documented = bus_members(page_text(page_section(page, "D-BUS INTERFACE")))
        self.assertEqual(documented, offered)

    def test_pages_render_without_warnings(self):
        folder = os.environ["NIMBLETRACE_MANUAL_PAGES"]
        for _, name in self.pages:
            with self.subTest(program=name):
                result = subprocess.run(
                    ["man", "--warnings", "-E", "UTF-8", "-l", os.path.join(folder, f"{name}.1")],
                    capture_output=True, text=True, timeout=30, env=dict(os.environ, MANWIDTH="80"))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")


if __name__ == "__main__":
    unittest.main()
