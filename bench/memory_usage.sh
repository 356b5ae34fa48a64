#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Shows the memory of the two programs: the background receiver's resident set while idle with
# a connected controller (target: under 16 MB), with the file store and with the Secret Service
# (gnome-keyring), and its wake-ups meanwhile (goal: the controller's heartbeats only); and the
# window program's while its window is open, and that it is gone with the window. With
# --mappings, also where the receiver's resident memory is, mapping by mapping. Runs on the X
# display of DISPLAY (the test services' Xvfb, for instance) and a session bus of its own.
# Usage: bench/memory_usage.sh BUILD_DIR [IDLE_SECONDS] [--mappings]
set -euo pipefail
source "$(dirname "$0")/lib/wakeups.sh"
source "$(dirname "$0")/lib/private-session.sh"
source "$(dirname "$0")/lib/window-program.sh"
build=$1
idle=5
mappings=false
for argument in "${@:2}"; do
    case $argument in
        --mappings) mappings=true ;;
        *) idle=$argument ;;
    esac
done
receiver=$build/src/app/nimbletrace-receiver
controller=$build/src/controller/nimbletrace-controller
pin=48201937
[[ -n ${DISPLAY:-} ]] || { echo "memory_usage: DISPLAY is not set" >&2; exit 1; }

start_private_session
start_private_keyring
export QT_QUICK_BACKEND=software NIMBLETRACE_APPEARANCE=light

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
megabytes() { awk -v kb="$1" 'BEGIN { printf "%.1f MB", kb / 1024 }'; }

# The process's totals, then each mapping's resident kB: libraries by file name, "[anon]" for
# anonymous mappings (thread stacks, malloc's arenas) beside "[heap]" and "[stack]".
print_mappings() {
    awk '/^(Rss|Pss|Shared_Clean|Private_Clean|Private_Dirty|Anonymous):/ {
        printf "%s %.1f MB  ", $1, $2 / 1024 } END { print "" }' "/proc/$1/smaps_rollup"
    awk '/^[0-9a-f]+-[0-9a-f]+ / { name = NF >= 6 ? $6 : "[anon]"; sub(/.*\//, "", name); next }
        /^Rss:/ { rss[name] += $2 } /^Private_Dirty:/ { dirty[name] += $2 }
        /^Shared_Clean:/ { shared[name] += $2 } /^Private_Clean:/ { clean[name] += $2 }
        END { for (name in rss) if (rss[name] > 0)
            printf "%8d %13d %12d %13d  %s\n", rss[name], dirty[name], shared[name], clean[name], name }
    ' "/proc/$1/smaps" | sort -rn | { echo "  Rss kB  Private_Dirty Shared_Clean Private_Clean  mapping"; cat; }
}

# Starts a receiver on STORE with data of its own, pairs the reference controller and leaves it
# connected (its commands on descriptor 3); sets receiver_pid and out.
start_connected_receiver() {
    local store=$1 home=$work/$1
    export XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state
    mkdir -p "$home"
    out=$home/receiver.out
    "$receiver" --headless --secret-store "$store" --pointer x11 --port 0 >"$out" 2>&1 &
    receiver_pid=$!
    pids+=("$receiver_pid")
    for _ in $(seq 100); do grep -q '^listening ' "$out" && break; sleep 0.1; done
    echo "$pin" | "$receiver" --set-pin >/dev/null
    "$receiver" --open-pairing >/dev/null
    sleep 0.5  # the listener is rebuilt with the PIN's key
    local port
    port=$(awk '/^listening / { port = $2 } END { print port }' "$out")
    NIMBLETRACE_PIN=$pin "$controller" pair --host 127.0.0.1 --port "$port" \
        --token-file "$home/token" </dev/null >/dev/null
    sleep 0.5
    port=$(awk '/^listening / { port = $2 } END { print port }' "$out")
    mkfifo "$home/commands"
    "$controller" resume --host 127.0.0.1 --port "$port" --token-file "$home/token" \
        <"$home/commands" >/dev/null 2>&1 &
    pids+=($!)
    exec 3>"$home/commands"
    echo "move 1 1" >&3
    sleep 1
    grep -q '^status connected ' "$out" || { echo "the controller did not connect" >&2; exit 1; }
}

# Prints the idle receiver's resident set and wake-ups, named after its store (the argument).
measure_idle_receiver() {
    wakeup_counts "$receiver_pid" >"$work/woken-before"
    sleep "$idle"
    wakeup_counts "$receiver_pid" >"$work/woken-after"
    echo "background receiver ($1), idle for $idle s with a connected controller: RSS $(megabytes "$(rss_kb "$receiver_pid")") (target under 16 MB)"
    echo "its wake-ups meanwhile (goal at most 0.5 a second, the heartbeats): $(print_wakeups "$work/woken-before" "$work/woken-after" "$idle")"
    if $mappings; then print_mappings "$receiver_pid"; fi
}

stop_receiver() {
    exec 3>&-
    "$receiver" --quit >/dev/null
    wait "$receiver_pid"
}

# The window program, opened while the background receiver runs.
measure_window() {
    open_window "$receiver"
    sleep 1
    echo "window program, window open: RSS $(megabytes "$(rss_kb "$window_pid")")"
    kill -TERM "$window_pid"
    wait "$window_pid" || true
    if [[ -e /proc/$window_pid ]]; then
        echo "the window program outlived its window" >&2
        exit 1
    fi
    echo "window program after its window closed: gone, its memory returned to the system"
    echo "background receiver after the window closed: RSS $(megabytes "$(rss_kb "$receiver_pid")")"
}

start_connected_receiver file
measure_idle_receiver "file store"
measure_window
stop_receiver
start_connected_receiver secret-service
measure_idle_receiver "Secret Service"
stop_receiver
