# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Private headless Wayland desktops for tests of the Wayland pointer backends, each with its own
# session bus and runtime folder; never the user's own desktop or session bus. Source it, then
# call start_wayland_desktop with one of:
#   mutter  GNOME's compositor, the real xdg-desktop-portal frontend, and a test-only portal
#           backend that answers the consent dialog and forwards to mutter;
#   kwin    KDE's compositor (kwin_wayland --virtual), KDE's own portal backend
#           (xdg-desktop-portal-kde) and the real frontend, as on a Plasma desktop;
#   sway    a wlroots compositor, headless, which refuses to run as root: it runs as an
#           unprivileged user of its own.
# It exports DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, XDG_CURRENT_DESKTOP,
# NIMBLETRACE_TEST_DESKTOP (the name above) and NIMBLETRACE_TEST_WAYLAND_DISPLAY (not
# WAYLAND_DISPLAY, so nothing else in the calling shell takes this for the user's session).
# For sway also NIMBLETRACE_TEST_COMPOSITOR_START, a command that starts sway again after a
# test stopped it, and NIMBLETRACE_TEST_COMPOSITOR_PID_FILE, where it keeps sway's pid.
# stop_wayland_desktop ends it; start_wayland_desktop arranges that on exit.
# NIMBLETRACE_TEST_OUTPUT_SCALE=2 gives the desktop's one output scale 2, the same 1280x800
# logical pixels on twice the device pixels.

wayland_desktop_pids=()
wayland_desktop_dir=""
wayland_desktop_source="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# The unprivileged user that runs sway; made by the first sway desktop on this machine.
wayland_desktop_user=nimbletrace-test

# Ends one process of the desktop: SIGTERM, and SIGKILL if it is still there after 3 s (a sway
# that gets SIGTERM while it is still starting up keeps running).
wayland_desktop_end() {  # PID
    local waited
    kill "$1" 2>/dev/null || return 0
    for ((waited = 0; waited < 60; waited++)); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.05
    done
    kill -KILL "$1" 2>/dev/null || true
}

stop_wayland_desktop() {
    local index
    # Newest first: the portal before its backend, the compositor before the bus.
    for ((index = ${#wayland_desktop_pids[@]} - 1; index >= 0; index--)); do
        wayland_desktop_end "${wayland_desktop_pids[index]}"
    done
    for ((index = ${#wayland_desktop_pids[@]} - 1; index >= 0; index--)); do
        wait "${wayland_desktop_pids[index]}" 2>/dev/null || true
    done
    wayland_desktop_pids=()
    # A sway that a test started again is no child of this shell.
    if [[ -n "$wayland_desktop_dir" && -s "$wayland_desktop_dir/sway.pid" ]]; then
        wayland_desktop_end "$(cat "$wayland_desktop_dir/sway.pid")"
    fi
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

wayland_desktop_wait_for_socket() {  # SECONDS
    local deadline=$((SECONDS + $1))
    until [[ -S "$XDG_RUNTIME_DIR/$NIMBLETRACE_TEST_WAYLAND_DISPLAY" ]]; do
        if ((SECONDS >= deadline)); then
            echo "wayland desktop: no display socket; logs in $wayland_desktop_dir" >&2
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

# The bus starts the programs it activates with its own environment: without the caller's X
# display, which belongs to no test desktop (sway runs without Xwayland here, and a portal
# backend started on that display would offer what this desktop does not have).
wayland_desktop_start_bus() {
    env -u DISPLAY dbus-daemon --session --fork --print-pid \
        --address="unix:path=$wayland_desktop_dir/bus" \
        >"$wayland_desktop_dir/bus.pid" || return 1
    wayland_desktop_pids+=("$(cat "$wayland_desktop_dir/bus.pid")")
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$wayland_desktop_dir/bus"
}

wayland_desktop_start_portal_frontend() {  # PORTALS_DIR (empty: the installed portals)
    XDG_DESKTOP_PORTAL_DIR="${1:-/usr/share/xdg-desktop-portal/portals}" \
        /usr/libexec/xdg-desktop-portal --replace >"$wayland_desktop_dir/portal.log" 2>&1 &
    wayland_desktop_pids+=($!)
    wayland_desktop_wait_for_name org.freedesktop.portal.Desktop 10
}

wayland_desktop_scale() {
    echo "${NIMBLETRACE_TEST_OUTPUT_SCALE:-1}"
}

wayland_desktop_device_size() {
    local scale
    scale=$(wayland_desktop_scale)
    echo "$((1280 * scale))x$((800 * scale))"
}

# Mutter's headless monitor starts at scale 1; its display configuration sets another for the
# session (method 1: temporary, not written to monitors.xml).
wayland_desktop_scale_mutter() {
    local scale serial
    scale=$(wayland_desktop_scale)
    ((scale == 1)) && return 0
    serial=$(gdbus call --session --dest org.gnome.Mutter.DisplayConfig \
        --object-path /org/gnome/Mutter/DisplayConfig \
        --method org.gnome.Mutter.DisplayConfig.GetCurrentState | sed -E 's/^\(uint32 ([0-9]+),.*/\1/')
    gdbus call --session --dest org.gnome.Mutter.DisplayConfig \
        --object-path /org/gnome/Mutter/DisplayConfig \
        --method org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig "$serial" 1 \
        "[(0, 0, $scale.0, 0, true, [('Meta-0', '$(wayland_desktop_device_size)@60.000', @a{sv} {})])]" \
        "@a{sv} {}" >/dev/null
}

start_mutter_desktop() {
    local dir="$wayland_desktop_dir"
    mkdir -p "$dir/portals"
    # The portal frontend picks the backend whose UseIn names the current desktop.
    export XDG_CURRENT_DESKTOP=nimbletrace-test
    cat >"$dir/portals/nimbletrace-test.portal" <<'PORTAL'
[portal]
DBusName=org.freedesktop.impl.portal.desktop.nimbletracetest
Interfaces=org.freedesktop.impl.portal.RemoteDesktop
UseIn=nimbletrace-test
PORTAL
    wayland_desktop_start_bus || return 1
    mutter --headless --virtual-monitor "$(wayland_desktop_device_size)" --wayland --no-x11 \
        --wayland-display="$NIMBLETRACE_TEST_WAYLAND_DISPLAY" >"$dir/mutter.log" 2>&1 &
    wayland_desktop_pids+=($!)
    wayland_desktop_wait_for_name org.gnome.Mutter.RemoteDesktop 30 || return 1
    wayland_desktop_scale_mutter || return 1

    # The Debian python, whose GObject bindings python3-gi installs.
    /usr/bin/python3 "$wayland_desktop_source/tests/adapters/pointer/portal/portal-test-backend.py" \
        >"$dir/backend.log" 2>&1 &
    wayland_desktop_pids+=($!)
    wayland_desktop_wait_for_name org.freedesktop.impl.portal.desktop.nimbletracetest 10 ||
        return 1
    wayland_desktop_start_portal_frontend "$dir/portals"
}

start_kwin_desktop() {
    local dir="$wayland_desktop_dir"
    export XDG_CURRENT_DESKTOP=KDE
    wayland_desktop_start_bus || return 1
    # The packaged kwin_wayland carries the file capability cap_sys_resource, which a container
    # cannot grant, so exec fails with EPERM; a copy has none. KWin loads its own Qt platform
    # plugin only into a program whose path ends in kwin_wayland, so the copy keeps the name.
    mkdir "$dir/bin"
    cp /usr/bin/kwin_wayland "$dir/bin/kwin_wayland"
    "$dir/bin/kwin_wayland" --virtual --no-lockscreen --no-global-shortcuts \
        --width 1280 --height 800 --scale "$(wayland_desktop_scale)" \
        --socket "$NIMBLETRACE_TEST_WAYLAND_DISPLAY" \
        >"$dir/kwin.log" 2>&1 &
    wayland_desktop_pids+=($!)
    wayland_desktop_wait_for_socket 30 || return 1
    wayland_desktop_wait_for_name org.kde.KWin 30 || return 1

    # KDE's backend is a Wayland client of KWin (through qtwayland5), which lets it use the
    # fake-input protocol because its installed desktop entry asks for it.
    WAYLAND_DISPLAY="$NIMBLETRACE_TEST_WAYLAND_DISPLAY" QT_QPA_PLATFORM=wayland \
        /usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde >"$dir/backend.log" 2>&1 &
    wayland_desktop_pids+=($!)
    wayland_desktop_wait_for_name org.freedesktop.impl.portal.desktop.kde 20 || return 1
    wayland_desktop_start_portal_frontend ""
}

start_sway_desktop() {
    local dir="$wayland_desktop_dir"
    export XDG_CURRENT_DESKTOP=sway
    # The receiver's own bus, on which no portal offers remote desktop: sway has none.
    wayland_desktop_start_bus || return 1
    id -u "$wayland_desktop_user" >/dev/null 2>&1 ||
        useradd --system --no-create-home --shell /usr/sbin/nologin "$wayland_desktop_user" ||
        return 1
    chown "$wayland_desktop_user:" "$XDG_RUNTIME_DIR"
    # No bar, no wallpaper, nothing started: only the seat and the one headless output.
    printf '%s\n' "output HEADLESS-1 resolution $(wayland_desktop_device_size) position 0 0 scale $(wayland_desktop_scale)" \
        'seat seat0 hide_cursor 0' 'xwayland disable' >"$dir/sway.config"
    chmod 644 "$dir/sway.config"
    chmod 755 "$dir"
    # sway names its display itself, wayland-N for the first free N from 1 in its runtime
    # folder; this one is private, so it is wayland-1 each time, and a restarted sway gets it
    # back.
    export NIMBLETRACE_TEST_WAYLAND_DISPLAY=wayland-1
    export NIMBLETRACE_TEST_COMPOSITOR_PID_FILE="$dir/sway.pid"
    export NIMBLETRACE_TEST_COMPOSITOR_START="$dir/start-sway"
    cat >"$dir/start-sway" <<SCRIPT
#!/bin/sh
# Starts headless sway as $wayland_desktop_user; its pid goes to $dir/sway.pid.
echo \$\$ >"$dir/sway.pid"
exec setpriv --reuid="$wayland_desktop_user" --regid="$wayland_desktop_user" --clear-groups \\
    env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WLR_BACKENDS=headless \\
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 \\
    sway --config "$dir/sway.config" >>"$dir/sway.log" 2>&1
SCRIPT
    chmod 755 "$dir/start-sway"
    "$dir/start-sway" &
    wayland_desktop_pids+=($!)
    wayland_desktop_wait_for_socket 20
}

start_wayland_desktop() {  # mutter | kwin | sway
    local desktop=${1:-mutter}
    wayland_desktop_dir=$(mktemp -d /tmp/nimbletrace-wayland.XXXXXX)
    trap stop_wayland_desktop EXIT
    mkdir -m 700 "$wayland_desktop_dir/run"
    export XDG_RUNTIME_DIR="$wayland_desktop_dir/run"
    export NIMBLETRACE_TEST_DESKTOP="$desktop"
    export NIMBLETRACE_TEST_WAYLAND_DISPLAY=nimbletrace-wayland-0
    export NIMBLETRACE_TEST_WAYLAND_LOGS="$wayland_desktop_dir"
    case "$desktop" in
        mutter) start_mutter_desktop ;;
        kwin) start_kwin_desktop ;;
        sway) start_sway_desktop ;;
        *) echo "wayland desktop: no desktop named $desktop" >&2 && false ;;
    esac || wayland_desktop_fail || return 1
}
