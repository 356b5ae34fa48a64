# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""A systemd user manager of the test's own (`systemd --user`), with the user bus that
dbus-user-session's socket unit gives it, for tests of the installed user unit where no login
has one (a container whose first process is not systemd).

Two things keep it from the machine's own: it runs in mount and cgroup namespaces of its own,
where /sys/fs/cgroup is a cgroup2 tree rooted at a fresh cgroup of the test (so it moves and
kills only its own processes), and /run/systemd/system exists (a user manager refuses to start
where the system was not booted by systemd). Needs root."""

import os
import shutil
import signal
import subprocess
import tempfile
import time

UNIFIED_HIERARCHY = "/sys/fs/cgroup/unified"
SYSTEMD = "/usr/lib/systemd/systemd"

# Run in the new namespaces, as the manager's parent, then replaced by it.
INNER = r"""set -e
mount --make-rprivate /
mount -t cgroup2 none /sys/fs/cgroup
mount -t tmpfs tmpfs /run/systemd
mkdir /run/systemd/system
exec env -i PATH=/usr/bin:/bin HOME="$1" XDG_RUNTIME_DIR="$2" "$3" --user --log-target=console
"""

# Moves itself into the test's cgroup, then enters the namespaces.
OUTER = r"""set -e
echo $$ >"$1/cgroup.procs"
exec unshare --cgroup --mount bash -c "$2" manager "$3" "$4" "$5"
"""


def unavailable() -> str:
    """Why no user manager can run here, or "" when one can."""
    if os.geteuid() != 0:
        return "a user manager of the test's own needs root"
    if not os.path.exists(SYSTEMD):
        return f"no {SYSTEMD}"
    root = cgroup2_root()
    if root is None:
        return "no cgroup2 hierarchy"
    if not os.access(root, os.W_OK):
        return f"{root} cannot be written here"
    if subprocess.run(["unshare", "--cgroup", "--mount", "true"],
                      capture_output=True).returncode != 0:
        return "no cgroup and mount namespaces here"
    return ""


def cgroup2_root():
    """Where the cgroup2 hierarchy is mounted: beside the version 1 ones, or alone."""
    for root in (UNIFIED_HIERARCHY, "/sys/fs/cgroup"):
        if os.path.isfile(os.path.join(root, "cgroup.procs")) and os.path.isfile(
                os.path.join(root, "cgroup.controllers")):
            return root
    return None


class UserManager:
    """`systemd --user` with a home and a runtime folder of its own; `env` is what clients of
    it use (the runtime folder and the user bus)."""

    def __init__(self):
        # Not in /tmp, which a unit with PrivateTmp= sees a private one of: a login's runtime
        # folder is in /run.
        self.folder = tempfile.mkdtemp(prefix="nimbletrace-user-manager-", dir="/run")
        self.runtime = os.path.join(self.folder, "run")
        self.home = os.path.join(self.folder, "home")
        os.mkdir(self.runtime, 0o700)
        os.mkdir(self.home, 0o700)
        self.log = open(os.path.join(self.folder, "manager.log"), "w+")
        self.cgroup = os.path.join(cgroup2_root(), os.path.basename(self.folder))
        os.mkdir(self.cgroup)
        self.process = subprocess.Popen(
            ["bash", "-c", OUTER, "outer", self.cgroup, INNER, self.home, self.runtime, SYSTEMD],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
            start_new_session=True)
        self.env = {"XDG_RUNTIME_DIR": self.runtime,
                    "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.runtime, "bus")}

    def wait_until_running(self, timeout: float = 20):
        deadline = time.monotonic() + timeout
        while True:
            state = self.systemctl("is-system-running").stdout.strip()
            if state in ("running", "degraded"):
                return
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise AssertionError(f"the user manager did not come up ({state}): "
                                     + self.output())
            time.sleep(0.1)

    def run(self, *command: str, env=None, timeout: float = 60) -> subprocess.CompletedProcess:
        """A client of the manager, in its mount namespace (where systemd is booted)."""
        return subprocess.run(["nsenter", "-t", str(self.process.pid), "-m", *command],
                              env=dict(env or os.environ, **self.env), capture_output=True,
                              text=True, timeout=timeout)

    def systemctl(self, *arguments: str) -> subprocess.CompletedProcess:
        return self.run("systemctl", "--user", "--no-pager", *arguments)

    def output(self) -> str:
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def stop(self):
        """Ends the manager and everything it started, and removes its cgroup."""
        if self.process.poll() is None:
            # A user manager exits at once on SIGRTMIN+24; its units end with its cgroup below.
            self.process.send_signal(signal.SIGRTMIN + 24)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        kill = os.path.join(self.cgroup, "cgroup.kill")
        if os.path.exists(kill):
            with open(kill, "w") as file:
                file.write("1")
        if self.process.poll() is None:
            self.process.wait(timeout=10)
        deadline = time.monotonic() + 10
        for parent, _, _ in sorted(os.walk(self.cgroup), key=lambda entry: -len(entry[0])):
            while True:
                try:
                    os.rmdir(parent)
                    break
                except OSError:  # its last processes are still exiting
                    if time.monotonic() > deadline:
                        raise
                    time.sleep(0.05)
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)
