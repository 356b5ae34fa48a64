# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# A private session for a bench, so that nothing of the user's own data, bus or receiver is
# touched: a work folder removed at exit, the XDG folders inside it, and a session bus of its
# own (the receiver's bus name is one per bus, and another receiver may hold it on the user's).
# Sourced by the benches.
#   start_private_session [--no-bus]
#       sets work and pids (the processes ended at exit, the newest first: a bench adds its own)
#       and exports XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_STATE_HOME, XDG_RUNTIME_DIR (a runtime
#       folder of its own, where the receiver's single-instance lock lives) and, unless
#       --no-bus, DBUS_SESSION_BUS_ADDRESS; with --no-bus the address names a bus that does not
#       exist, so that Qt starts no stray one.
#   start_private_keyring
#       a Secret Service (gnome-keyring) on that bus, its login collection unlocked
start_private_session() {
    work=$(mktemp -d)
    pids=()
    trap stop_private_session EXIT
    export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
    export XDG_RUNTIME_DIR=$work/run
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    if [[ ${1:-} == --no-bus ]]; then
        export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
        return
    fi
    local bus
    mapfile -t bus < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
    export DBUS_SESSION_BUS_ADDRESS=${bus[0]}
    pids+=("${bus[1]}")
}

start_private_keyring() {
    printf 'nimbletrace-bench-keyring' |
        gnome-keyring-daemon --foreground --unlock --components=secrets >"$work/keyring.log" 2>&1 &
    pids+=($!)
    local _
    for _ in $(seq 100); do
        keyring_ready && return
        sleep 0.1
    done
    echo "gnome-keyring did not come up:" >&2
    cat "$work/keyring.log" >&2
    exit 1
}

# Asks for the name's owner first: a call to the Secret Service before the keyring owns its name
# would have the bus start another, locked one.
keyring_ready() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
        grep -q 'boolean true' &&
        dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
            org.freedesktop.Secret.Service.ReadAlias string:default 2>/dev/null |
        grep -q /collection/login
}

stop_private_session() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
