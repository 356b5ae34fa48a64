# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The .deb that scripts/package made: lintian finds no error, the AppStream data and the
desktop entry validate, and the package holds what a user and the desktop look for, with its
library dependencies computed by dpkg-shlibdeps."""

import glob
import os
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

APPLICATION_ID = "io.nimbletrace.receiver"
METAINFO = f"usr/share/metainfo/{APPLICATION_ID}.metainfo.xml"
DESKTOP_ENTRY = f"usr/share/applications/{APPLICATION_ID}.desktop"


def the_package() -> str:
    packages = glob.glob(os.path.join(os.environ["NIMBLETRACE_PACKAGE_DIR"], "*.deb"))
    if len(packages) != 1:
        raise AssertionError(f"expected one .deb, found {packages}: run scripts/package first")
    return packages[0]


def run(*command: str) -> subprocess.CompletedProcess:
    return subprocess.run(command, capture_output=True, text=True, timeout=600)


class PackageContentsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.package = the_package()
        cls.root = tempfile.mkdtemp(prefix="nimbletrace-deb-")
        subprocess.run(["dpkg-deb", "-x", cls.package, cls.root], check=True, timeout=60)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def field(self, name: str) -> str:
        return run("dpkg-deb", "-f", self.package, name).stdout.strip()

    def test_lintian_finds_no_error_and_no_warning(self):
        # A first upload closes no bug report, so the one warning every new package gets is
        # the only one allowed.
        result = run("lintian", "--fail-on", "error,warning", "--suppress-tags",
                     "initial-upload-closes-no-bugs", self.package)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_appstream_data_validates_and_states_this_release(self):
        path = os.path.join(self.root, METAINFO)
        result = run("appstreamcli", "validate", "--no-net", "--pedantic", "--explain", path)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        component = ElementTree.parse(path).getroot()
        upstream_version = self.field("Version").split("-")[0]
        self.assertEqual(component.find("releases/release").get("version"), upstream_version)
        self.assertEqual(component.find("launchable").text, os.path.basename(DESKTOP_ENTRY))
        self.assertTrue(component.findall("screenshots/screenshot/image"))
        self.assertIsNotNone(component.find("content_rating"))

    def test_desktop_entry_validates_and_its_icon_is_installed(self):
        path = os.path.join(self.root, DESKTOP_ENTRY)
        result = run("desktop-file-validate", path)
        self.assertEqual((result.returncode, result.stdout), (0, ""), result.stderr)
        with open(path, encoding="utf-8") as file:
            entry = dict(line.rstrip("\n").split("=", 1) for line in file if "=" in line)
        self.assertEqual(entry["Icon"], APPLICATION_ID)
        self.assertTrue(os.path.isfile(os.path.join(
            self.root, f"usr/share/icons/hicolor/scalable/apps/{APPLICATION_ID}.svg")))
        self.assertEqual(entry["Exec"].split()[0], "nimbletrace-receiver")
        self.assertEqual(entry["DBusActivatable"], "true")

    def test_package_holds_what_users_and_the_desktop_look_for(self):
        for path in [
            "usr/bin/nimbletrace-receiver",
            "usr/bin/nimbletrace-controller",
            "usr/libexec/nimbletrace/nimbletrace-receiver-window",
            "usr/share/man/man1/nimbletrace-receiver.1.gz",
            "usr/share/man/man1/nimbletrace-controller.1.gz",
            f"usr/lib/systemd/user/app-{APPLICATION_ID}.service",
            "usr/share/dbus-1/services/io.nimbletrace.Receiver.service",
            "usr/share/dbus-1/services/io.nimbletrace.receiver.service",
            "usr/share/dbus-1/interfaces/io.nimbletrace.Receiver1.xml",
            "etc/ufw/applications.d/nimbletrace-receiver",
            "usr/lib/firewalld/services/nimbletrace-receiver.xml",
            "usr/share/doc/nimbletrace-receiver/copyright",
            *(f"usr/share/icons/hicolor/symbolic/apps/{APPLICATION_ID}-{state}-symbolic.svg"
              for state in ("waiting", "pairing", "connected", "attention")),
        ]:
            with self.subTest(path=path):
                self.assertTrue(os.path.isfile(os.path.join(self.root, path)))
        # The older unit name is an alias of the unit named after the application ID.
        self.assertEqual(os.readlink(os.path.join(
            self.root, "usr/lib/systemd/user/nimbletrace-receiver.service")),
            f"app-{APPLICATION_ID}.service")
        with open(os.path.join(self.root,
                               "usr/share/dbus-1/services/io.nimbletrace.Receiver.service")) as file:
            service = file.read()
        self.assertIn("Exec=/usr/bin/nimbletrace-receiver --headless\n", service)
        self.assertIn(f"SystemdService=app-{APPLICATION_ID}.service\n", service)
        # The desktop ID's name, which a launcher activates for a DBusActivatable entry.
        with open(os.path.join(self.root,
                               "usr/share/dbus-1/services/io.nimbletrace.receiver.service")) as file:
            service = file.read()
        self.assertIn("\nName=io.nimbletrace.receiver\n", service)
        self.assertIn("\nExec=/usr/bin/nimbletrace-receiver\n", service)

    def test_library_dependencies_are_computed(self):
        depends = self.field("Depends")
        for library in ("libc6 (>=", "libqt6core6 (>=", "libwolfssl35 (>=",
                        "libavahi-client3 (>=", "libqt6quick6 (>="):
            with self.subTest(library=library):
                self.assertIn(library, depends)
        # TLS, hashing and wiping come from wolfSSL and randomness from the kernel: neither
        # OpenSSL's libcrypto nor mbed TLS (the tests' own TLS peer) is the product's.
        for library in ("libssl3", "libmbedtls", "libmbedcrypto", "libmbedx509"):
            with self.subTest(absent=library):
                self.assertNotIn(library, depends)


if __name__ == "__main__":
    unittest.main()
