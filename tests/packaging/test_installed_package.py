# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The package installed as a user installs it (apt-get install ./….deb), used, and purged:
the installed programs run and have manual pages, the user unit, the D-Bus service and the
firewall profiles are accepted by the tools that read them, the installed receiver runs
headless on the test services and pairs with the installed controller, a D-Bus call starts
it, and a purge leaves no file of it behind.

Needs root (as in CI) and the test services; skipped without root, and refused where the
package is already installed, so a developer's own installation is never replaced."""

import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "app"))
sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import (  # noqa: E402
    TEST_PIN,
    PrivateSessionBus,
    Receiver,
    move_pointer,
    pointer_location,
    set_pin,
    stop_process,
)
from user_manager import UserManager, unavailable  # noqa: E402

PACKAGE = "nimbletrace-receiver"
RECEIVER = "/usr/bin/nimbletrace-receiver"
# The receiver hands a window start over to this program, in the same process.
WINDOW_PROGRAM = "/usr/libexec/nimbletrace/nimbletrace-receiver-window"
CONTROLLER = "/usr/bin/nimbletrace-controller"
# The range of ports the profiles open, one for each user's receiver, as each tool prints it.
UFW_PORTS = "47320:47329"
FIREWALLD_PORTS = "47320-47329"
SKIP = 77


def run(*command: str, **options) -> subprocess.CompletedProcess:
    options.setdefault("timeout", 300)
    return subprocess.run(command, capture_output=True, text=True, **options)


def installed() -> bool:
    status = run("dpkg-query", "-W", "-f=${Status}", PACKAGE).stdout
    return status == "install ok installed"


def apt_get(*arguments: str) -> subprocess.CompletedProcess:
    return run("apt-get", "-o", "DPkg::Lock::Timeout=600", "-y", "-q", *arguments,
               env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), timeout=900)


class InstalledPackageTest(unittest.TestCase):
    """Runs with the package installed; the last test purges it."""

    @classmethod
    def setUpClass(cls):
        packages = glob.glob(os.path.join(os.environ["NIMBLETRACE_PACKAGE_DIR"], "*.deb"))
        assert len(packages) == 1, f"expected one .deb, found {packages}"
        result = apt_get("install", "--no-install-recommends", os.path.abspath(packages[0]))
        assert result.returncode == 0, result.stdout + result.stderr
        cls.files = run("dpkg-query", "-L", PACKAGE).stdout.split()
        cls.home = tempfile.mkdtemp(prefix="nimbletrace-installed-")
        cls.env = dict(os.environ,
                       XDG_DATA_HOME=os.path.join(cls.home, "data"),
                       XDG_CONFIG_HOME=os.path.join(cls.home, "config"),
                       XDG_STATE_HOME=os.path.join(cls.home, "state"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.home, ignore_errors=True)
        if installed():
            apt_get("purge", PACKAGE)

    def test_help_and_manual_pages_of_both_programs(self):
        for program in (RECEIVER, CONTROLLER):
            with self.subTest(program=program):
                result = run(program, "--help")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("Usage:", result.stdout)
                page = run("man", "-w", os.path.basename(program))
                self.assertEqual(page.returncode, 0, page.stderr)
                self.assertEqual(page.stdout.strip(),
                                 f"/usr/share/man/man1/{os.path.basename(program)}.1.gz")

    def test_systemd_accepts_the_user_unit_under_both_names(self):
        runtime = tempfile.mkdtemp(prefix="nimbletrace-runtime-")
        self.addCleanup(shutil.rmtree, runtime, ignore_errors=True)
        for unit in ("app-io.nimbletrace.receiver.service", "nimbletrace-receiver.service"):
            with self.subTest(unit=unit):
                result = run("systemd-analyze", "--user", "verify",
                             f"/usr/lib/systemd/user/{unit}",
                             env=dict(os.environ, XDG_RUNTIME_DIR=runtime))
                self.assertEqual((result.returncode, result.stderr), (0, ""), result.stdout)

    @unittest.skipIf(unavailable(), unavailable())
    def test_a_user_manager_starts_the_receiver_as_the_portal_can_name_it(self):
        """By the unit's name and for a D-Bus call, both known by the old name too, and from the
        autostart entry; each in the cgroup xdg-desktop-portal reads the application ID from."""
        manager = UserManager()
        self.addCleanup(manager.stop)
        manager.wait_until_running()
        user = {name: value for name, value in os.environ.items()
                if not name.startswith("XDG_") and name != "DBUS_SESSION_BUS_ADDRESS"}
        user.update(manager.env, HOME=manager.home)
        result = run(RECEIVER, "--set-pin", "--secret-store", "file", input=TEST_PIN + "\n",
                     env=user)
        self.assertEqual(result.returncode, 0, result.stderr)

        # A call to the receiver's name starts the unit; the desktop portal reads the
        # application ID from the cgroup this gives the process.
        call = run("gdbus", "call", "--session", "--dest", "io.nimbletrace.Receiver",
                   "--object-path", "/io/nimbletrace/Receiver", "--method",
                   "org.freedesktop.DBus.Properties.Get", "io.nimbletrace.Receiver1",
                   "ListeningPort", env=user, timeout=60)
        self.assertEqual(call.returncode, 0, call.stderr + manager.output())
        pid = wait_for_bus_owner(user, "io.nimbletrace.Receiver")
        with open(f"/proc/{pid}/cgroup") as file:
            self.assertTrue(file.read().strip().endswith(
                "/app.slice/app-io.nimbletrace.receiver.service"), f"/proc/{pid}/cgroup")
        for unit in ("app-io.nimbletrace.receiver.service", "nimbletrace-receiver"):
            with self.subTest(status=unit):
                status = manager.systemctl("status", unit)
                self.assertEqual(status.returncode, 0, status.stdout + status.stderr)
                self.assertIn("● app-io.nimbletrace.receiver.service - ", status.stdout)
                self.assertIn(f"Main PID: {pid} ", status.stdout)

        stopped = manager.systemctl("stop", "nimbletrace-receiver")
        self.assertEqual(stopped.returncode, 0, stopped.stderr)
        self.assertIsNone(bus_owner_pid(user, "io.nimbletrace.Receiver"))
        started = manager.systemctl("start", "app-io.nimbletrace.receiver.service")
        self.assertEqual(started.returncode, 0, started.stderr + manager.output())
        main = manager.systemctl("show", "--property=MainPID", "--value", "nimbletrace-receiver")
        self.assertEqual(bus_owner_pid(user, "io.nimbletrace.Receiver"), int(main.stdout))
        self.assertEqual(manager.systemctl("stop", "nimbletrace-receiver").returncode, 0)

        # The window's "Open at login" entry, as systemd's XDG autostart generator runs it.
        autostart = os.path.join(manager.home, ".config", "autostart")
        os.makedirs(autostart)
        with open(os.path.join(autostart, "io.nimbletrace.receiver.desktop"), "w") as file:
            file.write("[Desktop Entry]\nType=Application\nName=Nimbletrace Receiver\n"
                       "Exec=nimbletrace-receiver --headless\nIcon=io.nimbletrace.receiver\n"
                       "Terminal=false\nX-GNOME-Autostart-enabled=true\n")
        self.assertEqual(manager.systemctl("daemon-reload").returncode, 0)
        started = manager.systemctl("start", "app-io.nimbletrace.receiver@autostart.service")
        self.assertEqual(started.returncode, 0, started.stderr + manager.output())
        pid = wait_for_bus_owner(user, "io.nimbletrace.Receiver")
        with open(f"/proc/{pid}/cgroup") as file:
            self.assertTrue(file.read().strip().endswith(
                "/app.slice/app-io.nimbletrace.receiver@autostart.service"), f"/proc/{pid}/cgroup")

    def test_ufw_reads_the_application_profile(self):
        result = run("ufw", "app", "info", "Nimbletrace Receiver")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        ports = re.search(r"Ports:\n((?:  .*\n?)+)", result.stdout)
        self.assertIsNotNone(ports, result.stdout)
        self.assertEqual(ports.group(1).split(), [f"{UFW_PORTS}/tcp", "5353/udp"])

    def test_firewalld_reads_the_service(self):
        result = run("firewall-offline-cmd", "--info-service=nimbletrace-receiver")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        info = dict(line.strip().split(":", 1) for line in result.stdout.splitlines()[1:]
                    if ":" in line)
        self.assertEqual(info["ports"].split(), [f"{FIREWALLD_PORTS}/tcp"])
        self.assertEqual(info["includes"].split(), ["mdns"])

    def test_installed_receiver_pairs_with_the_installed_controller(self):
        if os.environ.get("NIMBLETRACE_TEST_AVAHI") != "1":
            self.fail("needs the avahi-daemon of the test services: run under scripts/test")
        bus = PrivateSessionBus()
        self.addCleanup(bus.stop)
        data_home = self.env["XDG_DATA_HOME"]
        self.assertEqual(set_pin(RECEIVER, data_home, TEST_PIN, "--secret-store", "file",
                                 extra_env=bus.env).returncode, 0)
        receiver = Receiver(RECEIVER, data_home, "--secret-store", "file", "--pointer", "x11",
                            "--open-pairing", extra_env=bus.env)
        self.addCleanup(receiver.stop)
        receiver_id = self.browse_for(receiver.port())

        paired = self.controller("pair", "--receiver", receiver_id, pin=TEST_PIN)
        self.assertEqual((paired.returncode, paired.stdout), (0, "paired:\n"), paired.stderr)
        receiver.wait_for("pairing closed")
        self.browse_for(receiver.port())
        move_pointer(200, 200)
        moved = self.controller("resume", "--receiver", receiver_id, input="move 7 -3\n")
        self.assertEqual((moved.returncode, moved.stdout), (0, "ok\n"), moved.stderr)
        deadline = time.monotonic() + 5
        while pointer_location() != (207, 197) and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertEqual(pointer_location(), (207, 197))

    def test_a_call_to_the_bus_name_starts_the_receiver_on_its_saved_port(self):
        saved = run(RECEIVER, "--set-port", "47321", env=self.env)
        self.assertEqual(saved.returncode, 0, saved.stderr)
        bus = ActivatingSessionBus(self.env)
        self.addCleanup(bus.stop)
        # The first call starts the receiver and is answered once it serves its object; its
        # listener may come up a moment later, so the port may read 0 at first.
        first = bus.receiver_property("ListeningPort")
        self.assertRegex(first, r"^\d+$", "the call that starts the receiver fails")
        deadline = time.monotonic() + 20
        while (port := bus.receiver_property("ListeningPort")) != "47321":
            self.assertLess(time.monotonic(), deadline, f"ListeningPort is {port}")
            time.sleep(0.1)
        pid = bus_owner_pid(bus.env, "io.nimbletrace.Receiver")
        self.addCleanup(stop_unrelated_process, pid)
        self.assertEqual(os.readlink(f"/proc/{pid}/exe"), RECEIVER)

    def test_the_desktop_entry_opens_the_window_of_the_running_background_receiver(self):
        """Launched as a desktop launches it: the entry is D-Bus activatable, so gio asks the
        bus for the desktop ID's name, which starts the installed window; the window shows the
        background receiver already running, and starts no second one. The window is the one
        its StartupWMClass names."""
        entry_path = "/usr/share/applications/io.nimbletrace.receiver.desktop"
        with open(entry_path, encoding="utf-8") as file:
            entry = dict(line.rstrip("\n").split("=", 1) for line in file if "=" in line)
        self.assertEqual(entry["DBusActivatable"], "true")
        env = dict(self.env, QT_QPA_PLATFORM="xcb", QT_QUICK_BACKEND="software")
        bus = ActivatingSessionBus(env, with_window=True)
        self.addCleanup(bus.stop)
        background = subprocess.Popen([RECEIVER, "--headless", "--pointer", "none"], env=bus.env,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        self.addCleanup(stop_process, background)
        self.assertEqual(wait_for_bus_owner(bus.env, "io.nimbletrace.Receiver"), background.pid)
        # The launched program inherits gio's output, so that goes to a file, not a pipe.
        with tempfile.TemporaryFile(mode="w+") as output:
            launched = subprocess.run(["gio", "launch", entry_path], stdin=subprocess.DEVNULL,
                                      stdout=output, stderr=output, env=bus.env, timeout=60)
            output.seek(0)
            self.assertEqual(launched.returncode, 0, output.read())
        pid = wait_for_bus_owner(bus.env, "io.nimbletrace.receiver")
        self.addCleanup(stop_unrelated_process, pid)
        self.assertEqual(os.readlink(f"/proc/{pid}/exe"), WINDOW_PROGRAM)
        deadline = time.monotonic() + 20
        while pid not in windows_of_class(entry["StartupWMClass"]):
            self.assertLess(time.monotonic(), deadline, "no window of the entry's class")
            time.sleep(0.1)
        self.assertEqual(bus_owner_pid(bus.env, "io.nimbletrace.Receiver"), background.pid)

    def test_shell_completions_are_installed_where_each_shell_looks(self):
        for path in ["/usr/share/bash-completion/completions/nimbletrace-receiver",
                     "/usr/share/zsh/vendor-completions/_nimbletrace-receiver",
                     "/usr/share/fish/vendor_completions.d/nimbletrace-receiver.fish",
                     "/usr/share/bash-completion/completions/nimbletrace-controller",
                     "/usr/share/zsh/vendor-completions/_nimbletrace-controller",
                     "/usr/share/fish/vendor_completions.d/nimbletrace-controller.fish"]:
            with self.subTest(path=path):
                self.assertIn(path, self.files)

    def test_z_purge_and_the_readme_steps_leave_no_file_behind(self):
        """Named to run last; the package is gone afterwards. A user with a home of their own
        uses both programs and the window, then follows README's steps for removing every
        trace, which end in the purge."""
        self.assertIn("/etc/ufw/applications.d/nimbletrace-receiver", self.files)
        home = tempfile.mkdtemp(prefix="nimbletrace-home-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        bus = PrivateSessionBus()
        self.addCleanup(bus.stop)
        user = {name: value for name, value in os.environ.items()
                if not name.startswith("XDG_") and name != "DBUS_SESSION_BUS_ADDRESS"}
        user.update(bus.env, HOME=home, QT_QPA_PLATFORM="xcb", QT_QUICK_BACKEND="software")
        receiver = self.leave_traces_as_a_user(user)
        # The window's QML is compiled into the program, so nothing is cached for it.
        self.assertEqual(glob.glob(os.path.join(home, ".cache", "nimbletrace-receiver*")), [])

        for step in removal_steps():
            if step.startswith("systemctl --user"):
                # The test's receiver is no user service: it stops the way the step's
                # comment offers, by quitting.
                stop_process(receiver)
                continue
            result = subprocess.run(["bash", "-c", step.removeprefix("sudo ")],
                                    env=dict(user, DEBIAN_FRONTEND="noninteractive"),
                                    input="y\n", capture_output=True, text=True, timeout=900)
            # The user answers yes where apt asks. No Secret Service answers on the test's
            # bus, so the secrets were files and secret-tool has nothing to reach.
            if not step.startswith("secret-tool"):
                self.assertEqual(result.returncode, 0, f"{step}\n{result.stdout}{result.stderr}")

        self.assertFalse(installed())
        left = [path for path in self.files if os.path.lexists(path)
                and not (os.path.isdir(path) and (os.listdir(path) or owned_by_another(path)))]
        self.assertEqual(left, [])
        self.assertEqual(files_under(home), [])

    def leave_traces_as_a_user(self, env: dict) -> subprocess.Popen:
        """Opens the window, saves a port and a PIN, pairs the controller with a headless
        receiver, and returns that receiver still running."""
        window = subprocess.Popen([RECEIVER], env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while not has_visible_window(window.pid):
            self.assertLess(time.monotonic(), deadline, "the window did not open")
            time.sleep(0.1)
        stop_process(window)
        # The window started the background receiver, which outlives it until it quits.
        quit_result = run(RECEIVER, "--quit", env=env)
        self.assertEqual(quit_result.returncode, 0, quit_result.stderr)
        for arguments, stdin in ((["--set-port", "47322"], None), (["--set-pin"], TEST_PIN + "\n")):
            result = run(RECEIVER, *arguments, env=env, input=stdin)
            self.assertEqual(result.returncode, 0, result.stderr)
        receiver = subprocess.Popen([RECEIVER, "--headless", "--pointer", "none", "--open-pairing"],
                                    env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(stop_process, receiver)
        for line in receiver.stdout:
            self.assertFalse(line.startswith("status failed"), line)
            if line == "pairing open\n":
                break
        else:
            self.fail("the receiver ended before its pairing window opened")
        paired = run(CONTROLLER, "pair", "--receiver", self.browse_for(47322),
                     "--linger-ms", "300", env=dict(env, NIMBLETRACE_PIN=TEST_PIN),
                     stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual((paired.returncode, paired.stdout), (0, "paired:\n"), paired.stderr)
        return receiver

    def browse_for(self, port: int) -> str:
        """The receiver ID DNS-SD advertises with `port`."""
        deadline = time.monotonic() + 15
        while True:
            result = self.controller("browse")
            self.assertEqual(result.returncode, 0, result.stderr)
            for fields in (line.split("\t") for line in result.stdout.splitlines()):
                if len(fields) == 4 and fields[2] == str(port):
                    return fields[3]
            self.assertLess(time.monotonic(), deadline, "never listed:\n" + result.stdout)
            time.sleep(0.2)

    def controller(self, *arguments: str, pin: str = None, input: str = None):
        env = dict(self.env, NIMBLETRACE_PIN=pin) if pin else self.env
        return run(CONTROLLER, *arguments, "--linger-ms", "300", env=env, input=input,
                   stdin=None if input is not None else subprocess.DEVNULL, timeout=60)


def stop_unrelated_process(pid: int):
    """Ends a process this test did not start as a child, and waits until it is gone."""
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    deadline = time.monotonic() + 10
    while os.path.exists(f"/proc/{pid}") and time.monotonic() < deadline:
        time.sleep(0.05)


def bus_owner_pid(env: dict, name: str):
    """The process that owns `name` on the session bus of `env`, or None."""
    result = run("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                 "/org/freedesktop/DBus", "--method",
                 "org.freedesktop.DBus.GetConnectionUnixProcessID", name, env=env, timeout=60)
    found = re.search(r"uint32 (\d+)", result.stdout)
    return int(found.group(1)) if found else None


def wait_for_bus_owner(env: dict, name: str, timeout: float = 20) -> int:
    deadline = time.monotonic() + timeout
    while (pid := bus_owner_pid(env, name)) is None:
        if time.monotonic() > deadline:
            raise AssertionError(f"nothing owns {name} after {timeout} s")
        time.sleep(0.1)
    return pid


def windows_of_class(window_class: str) -> set:
    """The processes owning an X window whose WM_CLASS class is `window_class`."""
    found = run("xdotool", "search", "--class", f"^{re.escape(window_class)}$", timeout=30)
    pids = set()
    for window in found.stdout.split():
        owner = run("xdotool", "getwindowpid", window, timeout=30)
        if owner.returncode == 0:
            pids.add(int(owner.stdout))
    return pids


def removal_steps() -> list:
    """The commands of README's "Removing every trace", one a line, without comments."""
    readme = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")
    with open(readme, encoding="utf-8") as file:
        text = file.read()
    block = re.search(r"^## Removing every trace\n+```sh\n(.*?)```", text, re.S | re.M)
    assert block, "README has no removal steps"
    commands = block.group(1).replace("\\\n", " ")
    return [re.sub(r"\s+#.*$", "", line).strip() for line in commands.splitlines()
            if line.strip()]


def files_under(folder: str) -> list:
    """Files, and folders named after the programs, left in `folder`; fontconfig's and Mesa's
    shared caches belong to those libraries, not to the programs."""
    shared = {os.path.join(folder, ".cache", name) for name in ("fontconfig", "mesa_shader_cache")}
    found = []
    for parent, subfolders, files in os.walk(folder):
        subfolders[:] = [name for name in subfolders if os.path.join(parent, name) not in shared]
        found += [os.path.join(parent, name) for name in files]
        found += [os.path.join(parent, name) for name in subfolders if "nimbletrace" in name]
    return sorted(found)


def has_visible_window(pid: int) -> bool:
    """Whether the process shows an X window."""
    found = run("xdotool", "search", "--onlyvisible", "--pid", str(pid), timeout=30)
    return bool(found.stdout.split())


def owned_by_another(path: str) -> bool:
    return run("dpkg-query", "-S", path).returncode == 0


class ActivatingSessionBus(PrivateSessionBus):
    """A private session bus that starts the receiver from its installed D-Bus service file,
    as a desktop's session bus does. Only that file: the receiver's look for a Secret Service
    must not start a keyring here."""

    def __init__(self, env: dict, with_window: bool = False):
        # Started services inherit this environment: the test's folders and X display.
        files = ["/usr/share/dbus-1/services/io.nimbletrace.Receiver.service"]
        if with_window:
            files.append("/usr/share/dbus-1/services/io.nimbletrace.receiver.service")
        super().__init__(env=env, service_files=files)
        self.env = dict(env, **self.env)

    def call(self, *arguments: str) -> subprocess.CompletedProcess:
        return run("gdbus", "call", "--session", *arguments, env=self.env, timeout=60)

    def receiver_property(self, name: str) -> str:
        """The property's value as text, or the error of the call."""
        result = self.call("--dest", "io.nimbletrace.Receiver", "--object-path",
                           "/io/nimbletrace/Receiver", "--method",
                           "org.freedesktop.DBus.Properties.Get", "io.nimbletrace.Receiver1", name)
        if result.returncode != 0:
            return result.stderr.strip()
        return re.sub(r"^\(<(?:uint16 )?(.*)>,\)$", r"\1", result.stdout.strip())


if __name__ == "__main__":
    if os.geteuid() != 0:
        print("skipped: installing the package needs root", file=sys.stderr)
        sys.exit(SKIP)
    if installed():
        print(f"skipped: {PACKAGE} is installed here already, and this test would purge it",
              file=sys.stderr)
        sys.exit(SKIP)
    for variable in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "NIMBLETRACE_PACKAGE_DIR"):
        if not os.environ.get(variable):
            sys.exit(f"missing {variable}: run under scripts/test or ctest with the test services")
    unittest.main()
