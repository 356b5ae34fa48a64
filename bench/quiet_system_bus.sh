#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Runs a command with a system bus and an avahi-daemon of its own, in a network and mount
# namespace of its own (loopback only), so that a wake-up bench counts what the receiver
# wakes for rather than the Avahi signals of other programs on a shared system bus. As root
# (the namespaces, and avahi-daemon's folder, over which a private one is mounted).
# Usage: bench/quiet_system_bus.sh COMMAND [ARGUMENTS...]
#   e.g. bench/quiet_system_bus.sh bench/memory_usage.sh build/test 30
set -euo pipefail
[[ $(id -u) -eq 0 ]] || { echo "quiet_system_bus.sh needs root (namespaces)" >&2; exit 1; }
[[ $# -gt 0 ]] || { echo "usage: $0 COMMAND [ARGUMENTS...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
exec unshare --mount --net --propagation private bash -s -- "$here" "$@" <<'INNER'
set -euo pipefail
here=$1
shift
ip link set lo up
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null; rm -rf "$work"' EXIT
mount -t tmpfs tmpfs /run/avahi-daemon  # the shared daemon's pid file and socket stay apart
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile &
pids+=($!)
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/system_bus_socket
for _ in $(seq 50); do [[ -S $work/system_bus_socket ]] && break; sleep 0.1; done
avahi-daemon -f "$here/../tests/support/avahi-loopback.conf" --no-drop-root --no-chroot \
    --no-rlimits >"$work/avahi.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    dbus-send --system --print-reply --dest=org.freedesktop.Avahi / \
        org.freedesktop.Avahi.Server.GetState 2>/dev/null | grep -q 'int32 2' && break
    sleep 0.1
done
"$@"
INNER
