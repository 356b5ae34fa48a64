#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Shows what a long device list costs the window: the window program's resident set with 4
# trusted devices and with DEVICES (target: at most 30 MB more), and how long the window took
# to appear with each. The devices are written into the file store before the receiver starts.
# Runs on the X display of DISPLAY (the test services' Xvfb, for instance) and a session bus of
# its own.
# Usage: bench/window_device_list_memory.sh BUILD_DIR [DEVICES]
set -euo pipefail
build=$1
devices=${2:-1000}
receiver=$build/src/app/nimbletrace-receiver
pin=48201937
target_mb=30
[[ -n ${DISPLAY:-} ]] || { echo "window_device_list_memory: DISPLAY is not set" >&2; exit 1; }

source "$(dirname "$0")/lib/private-session.sh"
source "$(dirname "$0")/lib/window-program.sh"
start_private_session
export QT_QUICK_BACKEND=software NIMBLETRACE_APPEARANCE=light

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# The records item of the file store, as the receiver writes it: one record per device.
write_devices() {
    python3 - "$1" "$2" <<'PYTHON'
import base64, hashlib, json, os, sys, uuid
data_home, count = sys.argv[1], int(sys.argv[2])
item = ("io.nimbletrace.receiver.receiver.trusted-devices", "records-v2")
encoded = b"".join(len(text.encode()).to_bytes(8, "big") + text.encode() for text in item)
folder = os.path.join(data_home, "io.nimbletrace.receiver")
os.makedirs(folder, mode=0o700, exist_ok=True)
now = 788_000_000.0  # seconds since 2001, the records' reference date
records = [{"id": str(uuid.UUID(int=index + 1, version=4)).upper(),
            "name": f"Phone {index + 1}", "createdAt": now - index * 3600,
            "lastSeenAt": now - index * 60,
            "token": base64.b64encode(hashlib.sha256(b"%d" % index).digest()).decode()}
           for index in range(count)]
path = os.path.join(folder, hashlib.sha256(encoded).hexdigest() + ".secret")
with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as file:
    json.dump(records, file)
PYTHON
}

# Prints "<RSS kB> <seconds to the first visible window>" for a window over `count` devices.
window_with() {
    local count=$1 home=$work/home-$1
    export XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config
    echo "$pin" | "$receiver" --secret-store file --set-pin >/dev/null
    write_devices "$XDG_DATA_HOME" "$count"
    "$receiver" --headless --secret-store file --pointer x11 --port 0 >"$home/receiver.out" 2>&1 &
    local receiver_pid=$!
    pids+=("$receiver_pid")
    for _ in $(seq 100); do grep -q '^listening ' "$home/receiver.out" && break; sleep 0.1; done
    local listed
    listed=$("$receiver" devices | wc -l)
    [[ $listed == "$count" ]] || { echo "the receiver lists $listed devices, not $count" >&2; exit 1; }
    local started=$EPOCHREALTIME
    open_window "$receiver"
    local shown=$EPOCHREALTIME
    sleep 2  # the first frames drawn, the list's rows made
    echo "$(rss_kb "$window_pid") $(awk -v a="$started" -v b="$shown" 'BEGIN { printf "%.2f", b - a }')"
    kill -TERM "$window_pid"
    wait "$window_pid" || true
    "$receiver" --quit >/dev/null
    wait "$receiver_pid" || true
}

window_with 4 >"$work/few"
window_with "$devices" >"$work/many"
read -r few_kb few_seconds <"$work/few"
read -r many_kb many_seconds <"$work/many"
awk -v few="$few_kb" -v many="$many_kb" -v n="$devices" -v t="$target_mb" \
    -v fs="$few_seconds" -v ms="$many_seconds" 'BEGIN {
    printf "window with 4 devices: RSS %.1f MB, shown after %s s\n", few / 1024, fs
    printf "window with %d devices: RSS %.1f MB, shown after %s s\n", n, many / 1024, ms
    printf "difference: %.1f MB (target at most %d MB)\n", (many - few) / 1024, t
    exit (many - few) / 1024 > t
}'
