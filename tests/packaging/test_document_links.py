# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""Every relative link of README and docs/ leads to a file of the tree, and to a heading of it
when it names one, and the README leads to every document of docs/."""

import os
import re
import unittest

ROOT = os.environ.get("NIMBLETRACE_SOURCE_DIR",
                      os.path.join(os.path.dirname(__file__), "..", ".."))
DOCS = "docs"
# [text](target) and ![text](target); a title after the target is not used here.
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
FENCED_CODE = re.compile(r"^```.*?^```", re.S | re.M)
INLINE_CODE = re.compile(r"`[^`\n]*`")
HEADING = re.compile(r"^#{1,6} +(.+?) *#*$", re.M)


def documents() -> list[str]:
    folder = os.path.join(ROOT, DOCS)
    return ["README.md"] + sorted(os.path.join(DOCS, name) for name in os.listdir(folder)
                                  if name.endswith(".md"))


def read(path: str) -> str:
    with open(os.path.join(ROOT, path), encoding="utf-8") as file:
        return file.read()


def prose(text: str) -> str:
    """The text without code, where brackets and parentheses are not links."""
    return INLINE_CODE.sub("", FENCED_CODE.sub("", text))


def links(path: str) -> list[str]:
    return LINK.findall(prose(read(path)))


def anchor(heading: str) -> str:
    """The anchor GitHub gives a heading: lower case, punctuation dropped, spaces as hyphens."""
    words = re.sub(r"[^\w\- ]", "", heading.replace("`", "").lower())
    return words.replace(" ", "-")


def anchors(path: str) -> set[str]:
    found, seen = set(), {}
    # Code inside a heading is part of its anchor; a comment in a code block is no heading.
    for heading in HEADING.findall(FENCED_CODE.sub("", read(path))):
        name = anchor(heading)
        count = seen.get(name, 0)
        seen[name] = count + 1
        found.add(name if count == 0 else f"{name}-{count}")
    return found


def broken(path: str, target: str) -> str | None:
    """Why a relative link does not resolve, or None when it does."""
    file_part, _, fragment = target.partition("#")
    linked = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part \
        else path
    if not os.path.exists(os.path.join(ROOT, linked)):
        return f"no file {linked}"
    if fragment and linked.endswith(".md") and fragment not in anchors(linked):
        return f"no heading #{fragment} in {linked}"
    return None


class DocumentLinksTest(unittest.TestCase):
    def test_the_search_finds_links_and_headings(self):
        # Guards against a pattern that finds nothing and so passes whatever the files say.
        self.assertTrue(any("#" in target for target in links("README.md")))
        self.assertIn("where-things-are-kept", anchors("README.md"))
        self.assertIn("set-up-on-a-fresh-debian-12-machine", anchors("README.md"))
        for heading, expected in [
            ("Trying it without the phone: the reference controller",
             "trying-it-without-the-phone-the-reference-controller"),
            ("The window: `io.nimbletrace.receiver`", "the-window-ionimbletracereceiver"),
            ("Secrets, preferences and the one receiver per user",
             "secrets-preferences-and-the-one-receiver-per-user"),
        ]:
            with self.subTest(heading=heading):
                self.assertEqual(anchor(heading), expected)

    def test_every_relative_link_resolves(self):
        wrong = {}
        for path in documents():
            for target in links(path):
                if re.match(r"[a-z][a-z0-9+.-]*:", target):
                    continue  # https:, mailto: and the like are not the tree's
                problem = broken(path, target)
                if problem:
                    wrong.setdefault(path, []).append(f"{target}: {problem}")
        self.assertEqual(wrong, {})

    def test_the_readme_leads_to_every_document(self):
        linked = {os.path.normpath(target.partition("#")[0]) for target in links("README.md")}
        missing = [path for path in documents()[1:] if path not in linked]
        self.assertEqual(missing, [], "documents of docs/ the README does not link to")


if __name__ == "__main__":
    unittest.main()
