# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# A private headless Wayland desktop for tests of the desktop-portal pointer backend: its own
# session bus, mutter as the compositor, the real xdg-desktop-portal frontend, and a test-only
# portal backend that answers the consent dialog and forwards to mutter. Never touches the
# user's own desktop or session bus. Source it, then call start_wayland_desktop; it exports
# DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR and NIMBLETRACE_TEST_WAYLAND_DISPLAY (not
# WAYLAND_DISPLAY, so nothing else in the calling shell takes this for the user's session).
# stop_wayland_desktop ends it; start_wayland_desktop arranges that on exit.

wayland_desktop_pids=()
wayland_desktop_dir=""
wayland_desktop_source="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

stop_wayland_desktop() {
    local index
    # Newest first: the portal before its backend, the compositor before the bus.
    for ((index = ${#wayland_desktop_pids[@]} - 1; index >= 0; index--)); do
        kill "${wayland_desktop_pids[index]}" 2>/dev/null || true
    done
    for ((index = ${#wayland_desktop_pids[@]} - 1; index >= 0; index--)); do
        wait "${wayland_desktop_pids[index]}" 2>/dev/null || true
    done
    wayland_desktop_pids=()
    [[ -n "$wayland_desktop_dir" ]] && rm -rf "$wayland_desktop_dir"
    wayland_desktop_dir=""
    return 0
}

wayland_desktop_wait_for_name() {  # NAME SECONDS
    local deadline=$((SECONDS + $2))
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'; do
        if ((SECONDS >= deadline)); then
            echo "wayland desktop: $1 did not appear; logs in $wayland_desktop_dir" >&2
            return 1
        fi
        sleep 0.05
    done
}

wayland_desktop_fail() {
    local log
    for log in "$wayland_desktop_dir"/*.log; do
        echo "--- $log" >&2
        tail -n 20 "$log" >&2
    done
    stop_wayland_desktop
    return 1
}

start_wayland_desktop() {
    wayland_desktop_dir=$(mktemp -d /tmp/nimbletrace-wayland.XXXXXX)
    trap stop_wayland_desktop EXIT
    local dir="$wayland_desktop_dir"
    mkdir -m 700 "$dir/run"
    mkdir -p "$dir/portals"
    export XDG_RUNTIME_DIR="$dir/run"
    # The portal frontend picks the backend whose UseIn names the current desktop.
    export XDG_CURRENT_DESKTOP=nimbletrace-test
    cat >"$dir/portals/nimbletrace-test.portal" <<'PORTAL'
[portal]
DBusName=org.freedesktop.impl.portal.desktop.nimbletracetest
Interfaces=org.freedesktop.impl.portal.RemoteDesktop
UseIn=nimbletrace-test
PORTAL

    dbus-daemon --session --fork --print-pid --address="unix:path=$dir/bus" >"$dir/bus.pid" ||
        wayland_desktop_fail || return 1
    wayland_desktop_pids+=("$(cat "$dir/bus.pid")")
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus"

    export NIMBLETRACE_TEST_WAYLAND_DISPLAY=nimbletrace-wayland-0
    mutter --headless --virtual-monitor 1280x800 --wayland --no-x11 \
        --wayland-display="$NIMBLETRACE_TEST_WAYLAND_DISPLAY" >"$dir/mutter.log" 2>&1 &
    wayland_desktop_pids+=($!)
    wayland_desktop_wait_for_name org.gnome.Mutter.RemoteDesktop 30 || wayland_desktop_fail ||
        return 1

    # The Debian python, whose GObject bindings python3-gi installs.
    /usr/bin/python3 "$wayland_desktop_source/tests/adapters/portal/portal-test-backend.py" \
        >"$dir/backend.log" 2>&1 &
    wayland_desktop_pids+=($!)
    wayland_desktop_wait_for_name org.freedesktop.impl.portal.desktop.nimbletracetest 10 ||
        wayland_desktop_fail || return 1

    XDG_DESKTOP_PORTAL_DIR="$dir/portals" /usr/libexec/xdg-desktop-portal --replace \
        >"$dir/portal.log" 2>&1 &
    wayland_desktop_pids+=($!)
    wayland_desktop_wait_for_name org.freedesktop.portal.Desktop 10 || wayland_desktop_fail ||
        return 1
    export NIMBLETRACE_TEST_WAYLAND_LOGS="$dir"
}
