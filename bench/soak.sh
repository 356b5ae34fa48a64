#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Soak: a headless receiver on a private Xvfb, one reference controller resuming every 20 s and
# moving at 120 moves/s, and outside XTest motion (pushes against the screen's edge and warps)
# between its sessions. Prints whether every session's moves landed exactly, the resident
# memory growth per hour, and file descriptors and threads at start and end.
# Usage: bench/soak.sh MINUTES [BUILD_DIR [SESSION_SECONDS]]
#   (BUILD_DIR defaults to build/test, SESSION_SECONDS to 20; at least 2)
# Exits 1 when a session's moves did not land exactly or the receiver ended.
set -euo pipefail
number='^[0-9]+([.][0-9]+)?$'
if [[ $# -lt 1 || ! $1 =~ $number || ($# -ge 3 && ! $3 =~ $number) ]]; then
    echo "usage: bench/soak.sh MINUTES [BUILD_DIR [SESSION_SECONDS]]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/soak.py" "$1" "${2:-$here/../build/test}" ${3:+"$3"}
