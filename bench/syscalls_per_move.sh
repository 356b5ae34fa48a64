#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# System calls and context switches of the receiver per move, all threads: a headless receiver
# on a private Xvfb (as bench/controller_latency.sh starts it), the reference controller
# resumed, then two series of MOVES moves at RATE a second: the threads' context switches
# (/proc/PID/task/*/status) are read before and after the first, and `strace -f -c` is
# attached during the second. Each context switch
# of a thread that slept is a wake-up; at low rates each move arrives alone and wakes the
# receiver once at the least. The context switches come from a first series, without strace.
# Usage: bench/syscalls_per_move.sh BUILD_DIR [MOVES [RATE]]   (defaults 600 and 120)
set -euo pipefail
build=$1
moves=${2:-600}
rate=${3:-120}
source "$(dirname "$0")/lib/paired-receiver.sh"
start_paired_receiver "$build"
resume_controller
sleep 1

# Voluntary and involuntary context switches of every thread, by thread name.
switches() {
    local task
    for task in /proc/"$receiver_pid"/task/*; do
        local name
        name=$(cat "$task/comm")
        [[ ${task##*/} == "$receiver_pid" ]] && name=main
        [[ $name == nimbletrace-rec* ]] && name=unnamed  # the Avahi client's thread
        awk -v name="$name" '/^(non)?voluntary_ctxt_switches/ { sum += $2 }
            END { print name, sum }' "$task/status"
    done | awk '{ total[$1] += $2 } END { for (name in total) print name, total[name] }' | sort
}

send_moves() {
    send_paced_moves "$moves" "$rate"
    sleep 0.3  # the last moves land
}

# First without strace, whose stops would count as context switches, then with it.
switches >"$work/switches.before"
send_moves
switches >"$work/switches.after"
strace -f -c -o "$work/strace.out" -p "$receiver_pid" 2>/dev/null &
tracer=$!
sleep 0.5  # strace attaches to every thread
send_moves
kill -INT "$tracer"
wait "$tracer" 2>/dev/null || true
grep -q "ok" "$work/controller.out" || { echo "the controller did not resume" >&2; exit 1; }
[[ -s $work/strace.out ]] || { echo "strace counted nothing" >&2; exit 1; }

echo "system calls per move at $rate moves/s ($moves moves, strace -f -c; the waits included):"
awk -v moves="$moves" '$1 ~ /^[0-9.]+$/ && NF >= 5 && $NF != "total" {
        name = $NF; calls = $4; total += calls
        if (calls / moves >= 0.01) printf "  %-20s %6.2f\n", name, calls / moves }
    END { printf "  %-20s %6.2f\n", "all", total / moves }' "$work/strace.out"
echo "context switches per move, by thread:"
join -a 2 -e 0 -o 0,1.2,2.2 "$work/switches.before" "$work/switches.after" |
    awk -v moves="$moves" '{ printf "  %-20s %6.2f\n", $1, ($3 - $2) / moves }'
