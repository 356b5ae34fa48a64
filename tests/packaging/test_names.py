# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The right to post pointer events has one name, the pointer permission: no tracked file
calls it by one of the retired names, outside the files and texts that docs/glossary.md lists
under "Where the old words may stand", each with its reason."""

import os
import re
import unittest

from test_licensing import ROOT, tracked_files

GLOSSARY = "docs/glossary.md"
ALLOWED_SECTION = "## Where the old words may stand"
# Prose only: the two words apart (a space, a line break with a comment's leader, or a hyphen),
# so identifiers that keep the product's own names, such as hasAccessibilityPermission, pass.
GAP = r"(?:-|\s)[\s/#*]*"
RETIRED = re.compile(rf"\b(?:accessibility|cursor{GAP}control){GAP}permissions?\b", re.IGNORECASE)
ALLOWED_FILE = re.compile(r"^- file `([^`]+)`: \S")
ALLOWED_TEXT = re.compile(r'^- text "([^"]+)": \S')


def allowed_in_glossary() -> tuple[list[str], list[str]]:
    """The files and the texts the glossary lets keep the old words."""
    with open(os.path.join(ROOT, GLOSSARY), encoding="utf-8") as file:
        lines = file.read().splitlines()
    start = lines.index(ALLOWED_SECTION) + 1
    section = []
    for line in lines[start:]:
        if line.startswith("## "):
            break
        section.append(line)
    files = [m.group(1) for m in map(ALLOWED_FILE.match, section) if m]
    texts = [m.group(1) for m in map(ALLOWED_TEXT.match, section) if m]
    return files, texts


def retired_names_in(text: str, kept_texts: list[str]) -> list[int]:
    """The line numbers where `text` uses a retired name, once every kept text standing in
    quotes (straight or typographic) is taken out."""
    for kept in kept_texts:
        text = re.sub(rf"[\"“]{re.escape(kept)}[\"”]", lambda m: "\n" * m.group().count("\n"),
                      text)
    return [text.count("\n", 0, match.start()) + 1 for match in RETIRED.finditer(text)]


def readable_text(path: str) -> str | None:
    try:
        with open(os.path.join(ROOT, path), encoding="utf-8") as file:
            text = file.read()
    except (UnicodeDecodeError, IsADirectoryError, FileNotFoundError):
        return None
    return None if "\0" in text else text


class PointerPermissionNameTest(unittest.TestCase):
    def setUp(self):
        self.allowed_files, self.kept_texts = allowed_in_glossary()
        self.texts = {path: text for path in tracked_files()
                      if (text := readable_text(path)) is not None}

    def test_the_glossary_lists_where_the_old_words_may_stand(self):
        self.assertIn(GLOSSARY, self.allowed_files, "the glossary names the old words itself")
        self.assertTrue(self.kept_texts)
        missing = [path for path in self.allowed_files if path not in self.texts]
        self.assertEqual(missing, [], "listed files that the tree does not hold")
        unused = [kept for kept in self.kept_texts
                  if not any(kept in text for path, text in self.texts.items()
                             if path not in self.allowed_files)]
        self.assertEqual(unused, [], "listed texts that no file shows any more")

    def test_the_search_tells_prose_from_identifiers(self):
        kept = ["Cursor control permission needed"]
        cases = [
            ("prose", "needs the accessibility permission first", [1]),
            ("capitalised", "Accessibility permission is missing", [1]),
            ("plural", "cursor control permissions", [1]),
            ("hyphenated", "the cursor-control permission", [1]),
            ("across a C++ comment's line break", "x\n// the accessibility\n// permission", [2]),
            ("across a shell comment's line break", "# cursor control\n# permission", [1]),
            ("an identifier that keeps the product's name", "hasAccessibilityPermission()", []),
            ("a snake-case identifier", "request_accessibility_permission", []),
            ("the Linux word", "the pointer permission", []),
            ("accessibility of another kind", "accessibility announcements", []),
            ("a kept text in quotes", 'qsTr("Cursor control permission needed")', []),
            ("a kept text in typographic quotes", "shows “Cursor control permission needed”", []),
            ("a kept text's words outside quotes", "Cursor control permission needed", [1]),
        ]
        for name, text, lines in cases:
            with self.subTest(name):
                self.assertEqual(retired_names_in(text, kept), lines)

    def test_the_search_reads_every_kind_of_file_and_finds_the_old_words(self):
        # Guards against a listing or a pattern that finds nothing and so passes whatever.
        extensions = {os.path.splitext(path)[1] for path in self.texts}
        self.assertLessEqual({".cpp", ".hpp", ".qml", ".py", ".md", ".sh", ".cmake"}, extensions)
        self.assertTrue(retired_names_in(self.texts[GLOSSARY], []),
                        "the glossary names the old words, and the search must find them there")

    def test_no_file_outside_the_glossary_list_uses_a_retired_name(self):
        found = {path: lines for path, text in self.texts.items()
                 if path not in self.allowed_files
                 and (lines := retired_names_in(text, self.kept_texts))}
        self.assertEqual(found, {}, "files and lines that call the pointer permission by a "
                                    f"retired name; the allowed ones are listed in {GLOSSARY}")


if __name__ == "__main__":
    unittest.main()
