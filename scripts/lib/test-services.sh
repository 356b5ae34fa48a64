# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Starts private instances of the services the integration tests use, and stops them on exit.
# Never touches the user's own X display, session bus or keyring. Source it, then call
# start_test_services. Exports DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_* and
# NIMBLETRACE_TEST_AVAHI (1 when a DNS-SD daemon answers on the system bus).

test_services_pids=()
test_services_folder=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

stop_test_services() {
    local pid
    for pid in "${test_services_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    [[ -n "${NIMBLETRACE_TEST_RUNTIME:-}" ]] && rm -rf "$NIMBLETRACE_TEST_RUNTIME"
    return 0
}

wait_until() {  # wait_until SECONDS command...: retries the command every 0.1 s
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

start_xvfb() {
    local display
    for display in $(seq 90 120); do
        [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]] && continue
        Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
        test_services_pids+=($!)
        export DISPLAY=":$display"
        wait_until 10 xdpyinfo && return 0
    done
    echo "test services: could not start Xvfb" >&2
    return 1
}

start_session_bus_and_keyring() {
    local bus="$NIMBLETRACE_TEST_RUNTIME/session-bus"
    # A bus without service activation: a call to the Secret Service before ours has claimed
    # its name would otherwise start a second, locked gnome-keyring that takes the name.
    cat >"$NIMBLETRACE_TEST_RUNTIME/session-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$bus</listen>
  <auth>EXTERNAL</auth>
  <include>$test_services_folder/session-bus-limits.conf</include>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    dbus-daemon --config-file="$NIMBLETRACE_TEST_RUNTIME/session-bus.conf" --fork --print-pid \
        >"$NIMBLETRACE_TEST_RUNTIME/bus.pid"
    test_services_pids+=("$(cat "$NIMBLETRACE_TEST_RUNTIME/bus.pid")")
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$bus"
    export XDG_DATA_HOME="$NIMBLETRACE_TEST_RUNTIME/data"
    export XDG_CONFIG_HOME="$NIMBLETRACE_TEST_RUNTIME/config"
    export XDG_CACHE_HOME="$NIMBLETRACE_TEST_RUNTIME/cache"
    export XDG_RUNTIME_DIR="$NIMBLETRACE_TEST_RUNTIME/run"
    mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    # --unlock makes the login collection behind the default alias, so stores never prompt.
    printf 'nimbletrace-test-keyring' |
        gnome-keyring-daemon --foreground --unlock --components=secrets \
            >"$NIMBLETRACE_TEST_RUNTIME/keyring.log" 2>&1 &
    test_services_pids+=($!)
    wait_until 30 keyring_ready || {
        echo "test services: gnome-keyring did not come up" >&2
        cat "$NIMBLETRACE_TEST_RUNTIME/keyring.log" >&2
        return 1
    }
}

keyring_ready() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q 'boolean true' &&
        dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
        org.freedesktop.Secret.Service.ReadAlias string:default | grep -q /collection/login
}

system_bus_answers() {
    dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.ListNames
}

avahi_ready() {
    dbus-send --system --print-reply --dest=org.freedesktop.Avahi / \
        org.freedesktop.Avahi.Server.GetState | grep -q 'int32 2'
}

start_avahi() {
    export NIMBLETRACE_TEST_AVAHI=0
    if ! system_bus_answers >/dev/null 2>&1; then
        [[ $(id -u) -eq 0 ]] || return 0
        mkdir -p /run/dbus
        rm -f /run/dbus/pid
        dbus-daemon --system --fork --print-pid >"$NIMBLETRACE_TEST_RUNTIME/system-bus.pid"
        wait_until 5 system_bus_answers || return 0
    fi
    if ! avahi_ready >/dev/null 2>&1; then
        [[ $(id -u) -eq 0 ]] || return 0
        cp "$test_services_folder/../../tests/support/avahi-loopback.conf" \
            "$NIMBLETRACE_TEST_RUNTIME/avahi.conf"
        rm -f /run/avahi-daemon/pid
        avahi-daemon -f "$NIMBLETRACE_TEST_RUNTIME/avahi.conf" --no-drop-root --no-chroot \
            --no-rlimits >"$NIMBLETRACE_TEST_RUNTIME/avahi.log" 2>&1 &
        test_services_pids+=($!)
        wait_until 10 avahi_ready || return 0
    fi
    export NIMBLETRACE_TEST_AVAHI=1
}

start_test_services() {
    NIMBLETRACE_TEST_RUNTIME=$(mktemp -d /tmp/nimbletrace-test.XXXXXX)
    export NIMBLETRACE_TEST_RUNTIME
    trap stop_test_services EXIT
    # The tests' pointer is the private Xvfb's, also when they run inside a Wayland session.
    unset WAYLAND_DISPLAY XDG_SESSION_TYPE
    start_xvfb || return 1
    start_session_bus_and_keyring || return 1
    start_avahi
    echo "test services: DISPLAY=$DISPLAY session bus and keyring up, avahi=$NIMBLETRACE_TEST_AVAHI" >&2
}
