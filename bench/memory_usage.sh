#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Shows the memory of the two programs: the background receiver's resident set while idle with
# a connected controller (target: under 16 MB) and its wake-ups meanwhile (goal: the
# controller's heartbeats only), and the window program's while its window is open, and that
# it is gone with the window. Runs on the X display of DISPLAY (the test
# services' Xvfb, for instance) and a session bus of its own.
# Usage: bench/memory_usage.sh BUILD_DIR [IDLE_SECONDS]
set -euo pipefail
source "$(dirname "$0")/lib/wakeups.sh"
build=$1
idle=${2:-5}
receiver=$build/src/app/nimbletrace-receiver
controller=$build/src/controller/nimbletrace-controller
pin=48201937
[[ -n ${DISPLAY:-} ]] || { echo "memory_usage: DISPLAY is not set" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
# A runtime folder of its own: the receiver's single-instance lock lives there, and another
# receiver of this user (on another bus) may be running.
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QUICK_BACKEND=software NIMBLETRACE_APPEARANCE=light
mapfile -t bus < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=${bus[0]}
pids+=("${bus[1]}")

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
megabytes() { awk -v kb="$1" 'BEGIN { printf "%.1f MB", kb / 1024 }'; }

"$receiver" --headless --secret-store file --pointer x11 --port 0 >"$work/receiver.out" 2>&1 &
receiver_pid=$!
pids+=("$receiver_pid")
for _ in $(seq 100); do grep -q '^listening ' "$work/receiver.out" && break; sleep 0.1; done
port=$(awk '/^listening / { port = $2 } END { print port }' "$work/receiver.out")
echo "$pin" | "$receiver" --set-pin >/dev/null
"$receiver" --open-pairing >/dev/null
sleep 0.5  # the listener is rebuilt with the PIN's key
port=$(awk '/^listening / { port = $2 } END { print port }' "$work/receiver.out")
NIMBLETRACE_PIN=$pin "$controller" pair --host 127.0.0.1 --port "$port" --token-file "$work/token" </dev/null >/dev/null
sleep 0.5
port=$(awk '/^listening / { port = $2 } END { print port }' "$work/receiver.out")
mkfifo "$work/commands"
"$controller" resume --host 127.0.0.1 --port "$port" --token-file "$work/token" <"$work/commands" >/dev/null 2>&1 &
pids+=($!)
exec 3>"$work/commands"
echo "move 1 1" >&3
sleep 1
grep -q '^status connected ' "$work/receiver.out" || { echo "the controller did not connect" >&2; exit 1; }
wakeup_counts "$receiver_pid" >"$work/woken-before"
sleep "$idle"
wakeup_counts "$receiver_pid" >"$work/woken-after"
receiver_rss=$(rss_kb "$receiver_pid")
echo "background receiver, idle for $idle s with a connected controller: RSS $(megabytes "$receiver_rss") (target under 16 MB)"
echo "its wake-ups meanwhile (goal at most 0.5 a second, the heartbeats): $(print_wakeups "$work/woken-before" "$work/woken-after" "$idle")"

"$receiver" >/dev/null 2>&1 &
window_pid=$!
pids+=("$window_pid")
for _ in $(seq 200); do
    xdotool search --onlyvisible --pid "$window_pid" >/dev/null 2>&1 && break
    sleep 0.1
done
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
exec 3>&-
"$receiver" --quit >/dev/null
wait "$receiver_pid"
