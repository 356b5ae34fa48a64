# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Wake-ups of a process: the sleeps it woke from (voluntary context switches), summed over its
# threads. Sourced by the benches that print wake-ups per second.
#   wakeups PID               prints the sum so far
#   wakeups_per_second BEFORE AFTER SECONDS
wakeups() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^voluntary_ctxt_switches:/ { sum += $2 } END { print sum + 0 }'
}
wakeups_per_second() {
    awk -v b="$1" -v a="$2" -v s="$3" 'BEGIN { printf "%.2f", (a - b) / s }'
}
