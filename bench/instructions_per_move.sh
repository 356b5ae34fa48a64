#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# User-space instructions the receiver executes per move, all threads, counted by callgrind:
# a headless receiver on a private Xvfb (as bench/controller_latency.sh starts it) runs under
# callgrind with counting off; the reference controller resumes, and counting is on only while
# it sends MOVES moves at RATE a second (the waits between them included). Goal: under 12.6 k.
#
# glibc picks memset and memcpy for the CPU; for large sizes they use `rep stosb` and
# `rep movsb`, which callgrind counts as one instruction however many bytes they write. The
# tunables raise those thresholds out of reach, so the vector loops run instead and a
# zero-fill is counted by what it does.
# Usage: bench/instructions_per_move.sh BUILD_DIR [MOVES [RATE [PROFILE]]]
#   (defaults 600 and 120; PROFILE keeps callgrind's profile of the main thread there, for
#   callgrind_annotate)
set -euo pipefail
build=$1
moves=${2:-600}
rate=${3:-120}
profile=${4:-}
source "$(dirname "$0")/lib/paired-receiver.sh"
export GLIBC_TUNABLES=glibc.cpu.x86_rep_stosb_threshold=0x7fffffffffffffff:glibc.cpu.x86_rep_movsb_threshold=0x7fffffffffffffff
# Made before the receiver starts, for callgrind's output (the run's folder is made then).
out=$(mktemp -d)
start_paired_receiver "$build" valgrind --tool=callgrind --instr-atstart=no --separate-threads=yes \
    --callgrind-out-file="$out/callgrind.out" --log-file="$out/valgrind.log"
trap 'stop_private_session; [[ -n ${NIMBLETRACE_KEEP_PROFILES:-} ]] || rm -rf "$out"' EXIT
resume_controller
sleep 3
callgrind_control --instr=on "$receiver_pid" >/dev/null 2>&1
send_paced_moves "$moves" "$rate"
sleep 1  # the last moves land
callgrind_control --dump "$receiver_pid" >/dev/null 2>&1
callgrind_control --instr=off "$receiver_pid" >/dev/null 2>&1 || true
grep -q "ok" "$work/controller.out" || { echo "the controller did not resume" >&2; exit 1; }
# One profile a thread: the Avahi client's thread wakes for other programs' signals on the
# system bus (on a shared machine, at any moment), so its share is told apart.
own=0 avahi=0
for dump in "$out"/callgrind.out.*-*; do
    count=$(awk '/^summary:/ { print $2 }' "$dump")
    [[ -n $count ]] || { echo "callgrind wrote no summary in $dump" >&2; exit 1; }
    if grep -q 'libavahi' "$dump"; then
        avahi=$((avahi + count))
    else
        own=$((own + count))
    fi
done
[[ -z $profile ]] || cp "$out"/callgrind.out.*-01 "$profile"  # the main thread's
awk -v own="$own" -v avahi="$avahi" -v moves="$moves" -v rate="$rate" 'BEGIN {
    printf "instructions per move at %d moves/s: %.1f k (%d moves, %d instructions; goal under 12.6 k)\n",
        rate, (own + avahi) / moves / 1000, moves, own + avahi
    printf "  of which the Avahi client thread (other programs'"'"' signals on the system bus): %.1f k; the rest of the receiver: %.1f k\n",
        avahi / moves / 1000, own / moves / 1000 }'
