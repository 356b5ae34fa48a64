# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""scripts/install-deps installs only the set a script asks for: running and packaging the
receiver install the build set, which holds no test service, fixture or lint tool, and only
the test script touches the system's service configuration (the firewalld mask)."""

import os
import re
import subprocess
import unittest

ROOT = os.environ.get("NIMBLETRACE_SOURCE_DIR",
                      os.path.join(os.path.dirname(__file__), "..", ".."))
INSTALL_DEPS = os.path.join(ROOT, "scripts", "install-deps")
SETS = ("runtime", "build", "test", "package-check")
# Packages a user who only builds and runs the receiver must never get.
NOT_FOR_BUILDING = {"mutter", "kwin-wayland", "sway", "firewalld", "ufw", "lintian", "xvfb", "gnome-keyring",
                    "libgtest-dev", "clang", "avahi-daemon", "xdg-desktop-portal"}


def listed(*sets: str) -> set[str]:
    result = subprocess.run([INSTALL_DEPS, "--list", *sets], capture_output=True, text=True,
                            timeout=60)
    assert result.returncode == 0, result.stderr
    return set(result.stdout.split())


def scripts() -> dict[str, str]:
    paths = [os.path.join(ROOT, ".ci", "run")]
    for folder, _, files in os.walk(os.path.join(ROOT, "scripts")):
        paths += [os.path.join(folder, name) for name in files]
    texts = {}
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as file:
            texts[os.path.relpath(path, ROOT)] = file.read()
    return texts


def install_deps_calls(text: str) -> list[list[str]]:
    return [line.split()[1:] for line in text.splitlines()
            if re.match(r"\s*scripts/install-deps\b", line)]


class DependencySetsTest(unittest.TestCase):
    def test_sets_nest_and_the_build_set_holds_no_test_or_lint_tool(self):
        runtime, build, test, check = (listed(name) for name in SETS)
        self.assertTrue(runtime)
        self.assertLessEqual(runtime, build)
        self.assertLessEqual(build, test)
        self.assertEqual(build & NOT_FOR_BUILDING, set())
        self.assertLessEqual({"lintian", "appstream", "desktop-file-utils", "ufw", "firewalld"},
                             check)

    def test_run_and_package_install_the_build_set_only(self):
        texts = scripts()
        for script in ("scripts/run", "scripts/package"):
            with self.subTest(script=script):
                self.assertEqual(install_deps_calls(texts[script]), [["build"]])

    def test_only_the_test_script_touches_the_service_configuration(self):
        touching = [name for name, text in scripts().items() if "/etc/systemd" in text]
        self.assertEqual(touching, ["scripts/test"])

    def test_bad_set_names_are_refused(self):
        for arguments in ([], ["bogus"], ["--list"], ["build", "tests"]):
            with self.subTest(arguments=arguments):
                result = subprocess.run([INSTALL_DEPS, *arguments], capture_output=True,
                                        text=True, timeout=60)
                self.assertEqual(result.returncode, 2, result.stdout)
                self.assertIn("usage: scripts/install-deps", result.stderr)


if __name__ == "__main__":
    unittest.main()
