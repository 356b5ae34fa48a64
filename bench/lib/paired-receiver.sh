# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# A headless receiver on a private Xvfb, posting to it through XTest, with the reference
# controller paired: nothing of the user's own display, bus or data is touched. Sourced by the
# benches that drive it.
#   start_paired_receiver BUILD_DIR [WRAPPER...]
# runs the receiver (under WRAPPER, e.g. valgrind, when given) and sets receiver_pid, port (the
# listener to resume on) and token_file; work is the run's folder. The EXIT trap ends all of it
# (stop_private_session).
#   resume_controller       the reference controller resumed, reading its commands from fd 4
#   send_paced_moves N RATE N moves at RATE a second to it (the last one's wait included)
source "$(dirname "${BASH_SOURCE[0]}")/private-session.sh"

start_paired_receiver() {
    local build=$1
    shift
    local receiver=$build/src/app/nimbletrace-receiver
    local controller=$build/src/controller/nimbletrace-controller
    controller_program=$controller
    # No session bus: the file secret store needs none.
    start_private_session --no-bus
    local display
    for display in $(seq 140 170); do
        [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]] && continue
        Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
        pids+=($!)
        export DISPLAY=":$display"
        for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break 2; sleep 0.1; done
    done
    xdpyinfo >/dev/null 2>&1 || { echo "could not start Xvfb" >&2; exit 1; }

    local pin
    pin=$(printf '%04d%04d' $((RANDOM % 10000)) $((RANDOM % 10000)))
    while ! printf '%s\n' "$pin" | "$receiver" --set-pin --secret-store file >/dev/null 2>&1; do
        pin=$(printf '%04d%04d' $((RANDOM % 10000)) $((RANDOM % 10000)))  # one the PIN rules take
    done
    mkfifo "$work/out"
    "$@" "$receiver" --headless --secret-store file --pointer x11 --open-pairing >"$work/out" &
    pids+=($!)
    receiver_pid=$!
    exec 3<"$work/out"
    local first_port
    first_port=$(next_listener_port)
    token_file=$work/token
    printf '%s\n' "$pin" | "$controller" --send-pair --secret-from-stdin --port "$first_port" \
        --token-file "$token_file" --linger-ms 200 >/dev/null
    port=$(next_listener_port)  # pairing rebuilds the listener without the PIN
    cat <&3 >/dev/null &
    pids+=($!)
}

next_listener_port() {
    local line
    while read -r line <&3; do
        [[ $line == listening\ * ]] && { echo "${line#listening }"; return; }
    done
    return 1
}

resume_controller() {
    mkfifo "$work/commands"
    "$controller_program" resume --host 127.0.0.1 --port "$port" \
        --token-file "$token_file" <"$work/commands" >"$work/controller.out" 2>&1 &
    pids+=($!)
    exec 4>"$work/commands"
    echo "move 1 1" >&4  # the resume is done once this has landed
}

send_paced_moves() {
    python3 - "$1" "$2" >&4 <<'PY'
import sys, time
moves, rate = int(sys.argv[1]), float(sys.argv[2])
began = time.monotonic()
for index in range(moves):
    time.sleep(max(0.0, began + index / rate - time.monotonic()))
    print("move 0.5 0.25", flush=True)
time.sleep(1.0 / rate)
PY
}
