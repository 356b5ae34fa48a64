# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The bash, zsh and fish completions of both programs offer exactly the long options that
--help lists, every command, and each option's choices; and each shell, where it is installed,
loads its file and completes from it."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from test_manual_pages import OPTION, help_commands, help_text

ROOT = os.environ.get("NIMBLETRACE_SOURCE_DIR",
                      os.path.join(os.path.dirname(__file__), "..", ".."))
COMPLETIONS = os.path.join(ROOT, "data", "completions")
PROGRAMS = {"nimbletrace-receiver": "NIMBLETRACE_RECEIVER",
            "nimbletrace-controller": "NIMBLETRACE_CONTROLLER"}
FILES = {"bash": "bash/{name}", "zsh": "zsh/_{name}", "fish": "fish/{name}.fish"}
# An option and the choices --help gives it: "--pointer auto|x11|portal|none".
OPTION_CHOICES = re.compile(r"(--[a-z][a-z-]*)[ =]([a-z][\w-]*(?:\|[a-z][\w-]*)+)")
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"


def completion_text(shell: str, name: str) -> str:
    """The file without its comments, so a comment naming an option does not count."""
    with open(os.path.join(COMPLETIONS, FILES[shell].format(name=name)), encoding="utf-8") as file:
        return "".join(line for line in file if not line.lstrip().startswith("#"))


def offered_options(shell: str, text: str) -> set:
    if shell == "fish":
        return {f"--{name}" for name in re.findall(r"^complete .*? -l (\S+)", text, re.M)}
    return set(OPTION.findall(text))


def choices_offered_with(shell: str, text: str, option: str) -> set:
    """The words the file offers after the option: its bash case branch, else its own line."""
    if shell == "bash":
        branch = re.search(rf"^\s*{re.escape(option)}\)(.*?);;", text, re.S | re.M)
        return set(branch.group(1).replace("'", " ").split()) if branch else set()
    needle = f" -l {option[2:]} " if shell == "fish" else f"'{option}="
    lines = [line for line in text.splitlines() if needle in line]
    return set(re.split(r"[\s'():]+", " ".join(lines)))


class CompletionsMatchHelpTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.help = {name: help_text(os.environ[variable]) for name, variable in PROGRAMS.items()}

    def test_each_file_offers_exactly_the_long_options_of_help(self):
        for name, text in self.help.items():
            expected = set(OPTION.findall(text))
            for shell in FILES:
                with self.subTest(program=name, shell=shell):
                    self.assertEqual(offered_options(shell, completion_text(shell, name)),
                                     expected)

    def test_each_file_offers_every_command_and_choice(self):
        for name, text in self.help.items():
            commands = help_commands(name, text) - {"--help"}
            choices = {option: set(words.split("|"))
                       for option, words in OPTION_CHOICES.findall(text)}
            for shell in FILES:
                completion = completion_text(shell, name)
                with self.subTest(program=name, shell=shell):
                    self.assertLessEqual(commands, set(re.findall(r"[a-z][\w-]*", completion)))
                    for option, words in choices.items():
                        self.assertLessEqual(words, choices_offered_with(shell, completion, option),
                                             option)

    def test_the_search_finds_what_it_looks_for(self):
        # Guards against patterns that find nothing and so pass whatever the files say.
        receiver = self.help["nimbletrace-receiver"]
        self.assertLessEqual({"--pointer", "--secret-store", "--invert-scrolling"},
                             {option for option, _ in OPTION_CHOICES.findall(receiver)})
        self.assertEqual(help_commands("nimbletrace-controller",
                                       self.help["nimbletrace-controller"]) - {"--help"},
                         {"browse", "pair", "resume"})


class ShellsLoadTheCompletionsTest(unittest.TestCase):
    """Each shell completes from the file, with the built programs on PATH."""

    def setUp(self):
        self.bin = tempfile.mkdtemp(prefix="nimbletrace-completion-bin-")
        self.addCleanup(shutil.rmtree, self.bin, ignore_errors=True)
        for name, variable in PROGRAMS.items():
            os.symlink(os.environ[variable], os.path.join(self.bin, name))
        self.env = dict(os.environ, PATH=f"{self.bin}:{os.environ['PATH']}")

    def shell(self, *command: str) -> list:
        result = subprocess.run(command, capture_output=True, text=True, env=self.env,
                                timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        return sorted(result.stdout.split())

    def test_bash(self):
        if not os.path.isfile(BASH_COMPLETION):
            self.skipTest("bash-completion is not installed")
        script = f"""
            source {BASH_COMPLETION}
            source {os.path.join(COMPLETIONS, 'bash', '"$1"')}
            COMP_WORDS=("$1" "$2" "$3"); COMP_CWORD=2
            COMP_LINE="$1 $2 $3"; COMP_POINT=${{#COMP_LINE}}
            "$4" "$1" "$3" "$2"
            printf '%s\\n' "${{COMPREPLY[@]}}"
        """
        for program, words, function, expected in [
            ("nimbletrace-receiver", ("--pointer", ""), "_nimbletrace_receiver",
             ["auto", "none", "portal", "wlroots", "x11"]),
            ("nimbletrace-receiver", ("--headless", "--sec"), "_nimbletrace_receiver",
             ["--secret-store"]),
            ("nimbletrace-controller", ("pair", "--send-"), "_nimbletrace_controller",
             ["--send-pair", "--send-resume"]),
        ]:
            with self.subTest(program=program, words=words):
                self.assertEqual(self.shell("bash", "-c", script, "bash", program, *words,
                                            function), expected)

    def test_fish(self):
        if shutil.which("fish") is None:
            self.skipTest("fish is not installed")
        for program, line, expected in [
            ("nimbletrace-receiver", "nimbletrace-receiver --invert-scrolling ", ["off", "on"]),
            ("nimbletrace-receiver", "nimbletrace-receiver --list-", ["--list-devices"]),
            ("nimbletrace-controller", "nimbletrace-controller b", ["browse"]),
        ]:
            with self.subTest(line=line):
                path = os.path.join(COMPLETIONS, FILES["fish"].format(name=program))
                found = self.shell("fish", "--no-config", "-c",
                                   f"source {path}; complete -C '{line}' | cut -f1")
                self.assertEqual(found, expected)

    def test_zsh_parses_the_files(self):
        if shutil.which("zsh") is None:
            self.skipTest("zsh is not installed")
        for program in PROGRAMS:
            with self.subTest(program=program):
                self.shell("zsh", "-n", os.path.join(COMPLETIONS, FILES["zsh"].format(name=program)))


if __name__ == "__main__":
    unittest.main()
