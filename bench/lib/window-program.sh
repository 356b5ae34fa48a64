# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# The window program for a bench, over the background receiver already running. Sourced by the
# benches that measure the window.
#   open_window RECEIVER_BINARY
#       starts the window program, adds it to pids, sets window_pid, and returns once its window
#       is visible on DISPLAY (or after 30 s)
open_window() {
    "$1" >/dev/null 2>&1 &
    window_pid=$!
    pids+=("$window_pid")
    local _
    for _ in $(seq 600); do
        xdotool search --onlyvisible --pid "$window_pid" >/dev/null 2>&1 && return
        sleep 0.05
    done
}
