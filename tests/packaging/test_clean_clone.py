# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""What a packager does with a fresh clone of the committed tree: scripts/package builds and
packages it without changing a file outside build/; a copy of the built tree packages itself,
not the tree it was copied from, and leaves that tree as it was; and the source tarball of
scripts/package --source builds and runs with ./scripts/run from an empty folder.

The clone is of the last commit, so uncommitted changes are not tested here. The builds share
one compiler cache, so the second costs little more than linking."""

import glob
import hashlib
import os
import shutil
import subprocess
import tarfile
import sys
import tempfile
import unittest

SOURCE = os.environ.get("NIMBLETRACE_SOURCE_DIR",
                        os.path.join(os.path.dirname(__file__), "..", ".."))
SKIP = 77


def run(command: list, cwd: str, env: dict, timeout: float = 1500) -> subprocess.CompletedProcess:
    return subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=timeout)


def snapshot(folder: str, leave_out=()) -> dict:
    """Every file under `folder` but `leave_out` (relative folders), with its content's hash."""
    found = {}
    for parent, subfolders, files in os.walk(folder):
        relative = os.path.relpath(parent, folder)
        subfolders[:] = [name for name in subfolders
                         if os.path.normpath(os.path.join(relative, name)) not in leave_out]
        for name in files:
            path = os.path.join(parent, name)
            if os.path.islink(path):
                found[os.path.relpath(path, folder)] = "-> " + os.readlink(path)
                continue
            with open(path, "rb") as file:
                found[os.path.relpath(path, folder)] = hashlib.sha256(file.read()).hexdigest()
    return found


class CleanCloneTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="nimbletrace-clone-")
        cls.clone = os.path.join(cls.work, "clone")
        subprocess.run(["git", "clone", "--quiet", "--no-hardlinks", SOURCE, cls.clone],
                       check=True, capture_output=True, timeout=300)
        cls.env = dict(os.environ,
                       CMAKE_CXX_COMPILER_LAUNCHER="ccache",
                       CCACHE_DIR=os.path.join(cls.work, "ccache"),
                       CCACHE_BASEDIR=cls.work, CCACHE_NOHASHDIR="true")
        cls.env.pop("DISPLAY", None)
        cls.before = snapshot(cls.clone, leave_out={".git", "build"})
        cls.packaged = run(["./scripts/package"], cls.clone, cls.env)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_a_package_of_a_clean_clone_changes_nothing_outside_build(self):
        self.assertEqual(self.packaged.returncode, 0, self.packaged.stderr[-3000:])
        deb = self.packaged.stdout.strip()
        self.assertTrue(deb.startswith(os.path.join(self.clone, "build", "release", "deb", "")),
                        deb)
        self.assertTrue(os.path.isfile(deb))
        status = run(["git", "status", "--porcelain"], self.clone, self.env)
        self.assertEqual(status.stdout, "")
        self.assertEqual(snapshot(self.clone, leave_out={".git", "build"}), self.before)

    def test_a_copy_of_a_built_tree_packages_itself_and_leaves_the_original_alone(self):
        self.assertEqual(self.packaged.returncode, 0)
        original = os.path.join(self.clone, "build", "release")
        copy = os.path.join(self.work, "copy")
        shutil.copytree(original, copy, symlinks=True)
        before = snapshot(original)
        # With the original out of the way, a package made from it could not be made at all.
        hidden = original + ".hidden"
        os.rename(original, hidden)
        try:
            packaged = run([os.path.join(self.clone, "scripts", "package"), copy], self.work,
                           self.env, timeout=600)
        finally:
            os.rename(hidden, original)
        self.assertEqual(packaged.returncode, 0, packaged.stderr[-3000:])
        self.assertEqual(glob.glob(os.path.join(copy, "deb", "*.deb")), [packaged.stdout.strip()])
        self.assertEqual(snapshot(original), before)

    def test_the_source_tarball_builds_and_runs_from_an_empty_folder(self):
        made = run(["./scripts/package", "--source"], self.clone, self.env, timeout=300)
        self.assertEqual(made.returncode, 0, made.stderr)
        tarball = made.stdout.strip()
        with tarfile.open(tarball) as archive:
            names = archive.getnames()
            top = names[0].split("/")[0]
            self.assertTrue(all(name.split("/")[0] == top for name in names))
            self.assertIn(f"{top}/LICENSE", names)
            self.assertFalse([name for name in names if "/.git/" in name or "/build/" in name])
            empty = os.path.join(self.work, "unpacked")
            os.mkdir(empty)
            archive.extractall(empty)
        ran = run(["./scripts/run", "--help"], os.path.join(empty, top), self.env)
        self.assertEqual(ran.returncode, 0, ran.stderr[-3000:])
        self.assertIn("Usage:", ran.stdout)


if __name__ == "__main__":
    if not os.path.isdir(os.path.join(SOURCE, ".git")):
        print("skipped: the source tree is no git clone", file=sys.stderr)
        raise SystemExit(SKIP)
    unittest.main()
