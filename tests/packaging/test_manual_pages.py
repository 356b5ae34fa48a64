"""The manual pages document what the programs' --help offers: the same long options, and
for the receiver every D-Bus property and method --help names. Each page also reads without
a groff or man warning."""

import os
import re
import subprocess
import unittest

OPTION = re.compile(r"(?<![\w-])--[a-z][a-z0-9-]*")
# The choices an option takes, as --help's usage lines write them: auto|x11|none.
CHOICES = re.compile(r"(?<![\w|-])[a-z][\w-]*(?:\|[a-z][\w-]*)+")
# The D-Bus members --help lists after "Properties" and "Methods:".
BUS_MEMBERS = re.compile(r"(?:Properties|Methods)[^:]*:(.*?)\.", re.S)


def help_text(program: str) -> str:
    """The --help output without its examples, which show other programs' options."""
    result = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        raise AssertionError(f"{program} --help exits {result.returncode}: {result.stderr}")
    return re.sub(r"For example:\n(?:  .*\n)+", "", result.stdout)


def page_text(page: str) -> str:
    """The page's source as words, without comments, examples, font changes or escaped
    hyphens."""
    with open(page, encoding="utf-8") as file:
        lines = [line for line in file if not line.startswith('.\\"')]
    text = re.sub(r"^\.EX$.*?^\.EE$", "", "".join(lines), flags=re.S | re.M)
    text = text.replace("\\-", "-").replace("\\e", "\\")
    return re.sub(r"\\f[BIRP]", "", text)


class ManualPagesTest(unittest.TestCase):
    pages = [
        ("NIMBLETRACE_RECEIVER", "nimbletrace-receiver.1"),
        ("NIMBLETRACE_CONTROLLER", "nimbletrace-controller.1"),
    ]

    def cases(self):
        """(program, its page) for each program."""
        folder = os.environ["NIMBLETRACE_MANUAL_PAGES"]
        return [(os.environ[variable], os.path.join(folder, page))
                for variable, page in self.pages]

    def test_pages_name_exactly_the_options_of_help(self):
        for program, page in self.cases():
            with self.subTest(page=page):
                documented = set(OPTION.findall(page_text(page)))
                offered = set(OPTION.findall(help_text(program)))
                self.assertTrue(offered, "--help names no option: the search is broken")
                self.assertEqual(offered - documented, set(), "in --help, missing from the page")
                # A page may say that --help exists even where --help does not list itself.
                self.assertEqual(documented - offered - {"--help"}, set(),
                                 "on the page, unknown to --help")

    def test_pages_give_the_choices_of_help(self):
        for program, page in self.cases():
            with self.subTest(page=page):
                text = page_text(page)
                choices = set(CHOICES.findall(help_text(program)))
                self.assertEqual({choice for choice in choices if choice not in text}, set())

    def test_receiver_page_names_every_bus_member_of_help(self):
        help_output = help_text(os.environ["NIMBLETRACE_RECEIVER"])
        members = {name for listing in BUS_MEMBERS.findall(help_output)
                   for name in re.findall(r"\b[A-Z][A-Za-z]+\b", listing)}
        self.assertGreater(len(members), 10, "the search for members is broken")
        page = page_text(os.path.join(os.environ["NIMBLETRACE_MANUAL_PAGES"],
                                      "nimbletrace-receiver.1"))
        self.assertEqual({name for name in members if name not in page}, set())

    def test_pages_render_without_warnings(self):
        for _, page in self.cases():
            with self.subTest(page=page):
                self.assert_renders_cleanly(page)

    def assert_renders_cleanly(self, page: str):
        result = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", page],
                                capture_output=True, text=True, timeout=30,
                                env=dict(os.environ, MANWIDTH="80"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")


if __name__ == "__main__":
    unittest.main()
