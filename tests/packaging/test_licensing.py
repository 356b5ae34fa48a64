# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""Every source, QML, CMake, script and data file of the tree says its licence in an SPDX line
near its top, the window's Bootstrap Icons combinations say MIT, and licensecheck (where it is
installed) reads the same licences from them that the SPDX lines state."""

import os
import shutil
import subprocess
import unittest

ROOT = os.environ.get("NIMBLETRACE_SOURCE_DIR",
                      os.path.join(os.path.dirname(__file__), "..", ".."))
PROJECT_LICENCE = "GPL-3.0-or-later"
# Files that are not code and carry no comment syntax of their own: licence texts, the Debian
# changelog template, pictures, fuzz inputs and the README.
NOT_SOURCE = ("LICENSE", "README.md", "packaging/copyright", "packaging/changelog.in",
              "src/app/window/symbols/COPYING.bootstrap-icons")
NOT_SOURCE_FOLDERS = ("fuzz/corpus/", "docs/screenshots/")
# Files under another licence than the project's, with the one they state.
OTHER_LICENCES = {
    "src/app/window/symbols/": "MIT",  # combinations of Bootstrap Icons pictures
    "data/application.metainfo.xml.in": "CC0-1.0",  # AppStream metadata_license
}
# licensecheck's names (its Debian scheme) for the SPDX identifiers used here.
LICENSECHECK_NAMES = {"GPL-3.0-or-later": "GPL-3+", "MIT": "Expat"}
HEADER_LINES = 5


def tracked_files() -> list[str]:
    """The repository's files (a worktree's .git is a file); in an unpacked source tarball, every
    file of the tree."""
    if os.path.exists(os.path.join(ROOT, ".git")):
        listing = subprocess.run(["git", "-C", ROOT, "ls-files", "-z"], capture_output=True,
                                 check=True, timeout=60).stdout.decode()
        return [path for path in listing.split("\0") if path]
    found = []
    for folder, subfolders, files in os.walk(ROOT):
        subfolders[:] = [name for name in subfolders if name not in ("build", ".git")]
        found += [os.path.relpath(os.path.join(folder, name), ROOT) for name in files]
    return found


def is_source(path: str) -> bool:
    return path not in NOT_SOURCE and not path.startswith(NOT_SOURCE_FOLDERS)


def expected_licence(path: str) -> str:
    for prefix, licence in OTHER_LICENCES.items():
        if path.startswith(prefix):
            return licence
    return PROJECT_LICENCE


def stated_licence(path: str) -> str | None:
    with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as file:
        head = [file.readline() for _ in range(HEADER_LINES)]
    for line in head:
        if "SPDX-License-Identifier:" in line:
            return line.split("SPDX-License-Identifier:", 1)[1].split()[0]
    return None


class LicensingTest(unittest.TestCase):
    def setUp(self):
        self.sources = [path for path in tracked_files() if is_source(path)]

    def test_the_search_covers_every_kind_of_file_the_tree_holds(self):
        # Guards against a listing that finds nothing and so passes whatever the files say.
        names = {os.path.basename(path) for path in self.sources}
        extensions = {os.path.splitext(path)[1] for path in self.sources}
        self.assertLessEqual({".cpp", ".hpp", ".qml", ".py", ".sh", ".cmake", ".svg"}, extensions)
        self.assertLessEqual({"CMakeLists.txt", "install-deps"}, names)

    def test_every_source_file_states_its_licence_in_an_spdx_line(self):
        wrong = {path: stated_licence(path) for path in self.sources
                 if stated_licence(path) != expected_licence(path)}
        self.assertEqual(wrong, {}, "files whose first lines lack the expected SPDX line")

    def test_the_licence_file_is_the_gpl_version_3(self):
        with open(os.path.join(ROOT, "LICENSE"), encoding="utf-8") as file:
            text = file.read()
        self.assertTrue(text.startswith("                    GNU GENERAL PUBLIC LICENSE\n"
                                        "                       Version 3, 29 June 2007"))
        self.assertIn("END OF TERMS AND CONDITIONS", text)

    def test_licensecheck_reads_the_stated_licences(self):
        if shutil.which("licensecheck") is None:
            self.skipTest("licensecheck is not installed")
        checked = [path for path in self.sources if expected_licence(path) in LICENSECHECK_NAMES]
        result = subprocess.run(
            ["licensecheck", "--check=.", "--shortname-scheme=debian", *checked],
            cwd=ROOT, capture_output=True, text=True, check=True, timeout=300)
        found = {path: licence.removeprefix("*No copyright* ") for path, licence in
                 (line.split(": ", 1) for line in result.stdout.splitlines() if ": " in line)}
        # licensecheck passes over some dotfiles; it must read every file of code.
        code = [path for path in checked if path.endswith((".cpp", ".hpp", ".qml", ".py"))]
        self.assertEqual([path for path in code if path not in found], [])
        wrong = {path: licence for path, licence in found.items()
                 if licence != LICENSECHECK_NAMES[expected_licence(path)]}
        self.assertEqual(wrong, {})

if __name__ == "__main__":
    unittest.main()
