#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Runs a command on a private session bus whose desktop portal is fake-remote-desktop-portal.py
# (remote desktop version 2, which remembers consent); the command's exit status is the script's.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir=$(mktemp -d /tmp/nimbletrace-fake-portal.XXXXXX)
pids=()
finish() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$dir"
}
trap finish EXIT

dbus-daemon --session --fork --print-pid --address="unix:path=$dir/bus" >"$dir/bus.pid" || exit 1
pids+=("$(cat "$dir/bus.pid")")
export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus"
# The Debian python, whose GObject bindings python3-gi installs.
/usr/bin/python3 "$here/fake-remote-desktop-portal.py" >"$dir/portal.log" 2>&1 &
pids+=($!)
deadline=$((SECONDS + 10))
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.portal.Desktop 2>/dev/null |
    grep -q 'boolean true'; do
    if ((SECONDS >= deadline)); then
        echo "fake portal did not start:" >&2
        cat "$dir/portal.log" >&2
        exit 1
    fi
    sleep 0.05
done
"$@"
status=$?
((status == 0)) || cat "$dir/portal.log" >&2
exit "$status"
