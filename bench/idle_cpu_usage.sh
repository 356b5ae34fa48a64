#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Shows that the headless receiver uses no CPU while idle: starts it with private data
# folders, lets it settle, then reads its user+system CPU ticks and its wake-ups (all threads)
# over an idle period.
# Usage: bench/idle_cpu_usage.sh RECEIVER_BINARY [SECONDS [RECEIVER OPTIONS...]]
# (default options: --secret-store file --pointer none)
set -euo pipefail
source "$(dirname "$0")/lib/wakeups.sh"
receiver=$1
seconds=${2:-30}
shift $(($# < 2 ? $# : 2))
options=("$@")
[[ ${#options[@]} -gt 0 ]] || options=(--secret-store file --pointer none)
source "$(dirname "$0")/lib/private-session.sh"
start_private_session
"$receiver" --headless "${options[@]}" >"$work/out" 2>&1 &
pid=$!
pids+=("$pid")
sleep 2
kill -0 "$pid" 2>/dev/null || { echo "the receiver ended:" >&2; cat "$work/out" >&2; exit 1; }
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
threads() { ls "/proc/$pid/task" | wc -l; }
before=$(ticks)
wakeup_counts "$pid" >"$work/woken-before"
sleep "$seconds"
after=$(ticks)
wakeup_counts "$pid" >"$work/woken-after"
kill -0 "$pid" 2>/dev/null || { echo "the receiver ended:" >&2; cat "$work/out" >&2; exit 1; }
hz=$(getconf CLK_TCK)
echo "receiver pid $pid, $(threads) threads, idle for $seconds s"
echo "wake-ups while idle (goal 0): $(print_wakeups "$work/woken-before" "$work/woken-after" "$seconds")"
echo "cpu ticks used while idle: $((after - before)) (1 tick = $((1000 / hz)) ms)"
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
    'BEGIN { printf "cpu time while idle: %.1f ms over %d s (%.3f%% of one core)\n", t * 1000 / hz, s, t / hz / s * 100 }'
