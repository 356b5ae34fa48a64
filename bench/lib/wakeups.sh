# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Wake-ups of a process: the sleeps its threads woke from (voluntary context switches). Sourced
# by the benches that print wake-ups per second.
#   wakeup_counts PID                       one line a thread: TID NAME COUNT
#   print_wakeups BEFORE_FILE AFTER_FILE SECONDS
#       prints the wake-ups per second of the whole process and of each thread that woke
wakeup_counts() {
    local task
    for task in /proc/"$1"/task/*; do
        printf '%s %s %s\n' "${task##*/}" "$(tr ' ' _ <"$task/comm")" \
            "$(awk '/^voluntary_ctxt_switches:/ { print $2 }' "$task/status")"
    done 2>/dev/null
}
print_wakeups() {
    awk -v seconds="$3" '
        NR == FNR { before[$1] = $3; next }
        { woke = $3 - before[$1]; total += woke
          if (woke > 0) { threads = threads sprintf(", %s %s %.2f/s", $2, $1, woke / seconds) } }
        END { printf "%.2f per second (%d in %g s)%s\n", total / seconds, total, seconds, threads }
    ' "$1" "$2"
}
