#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Soak: a headless receiver on a private Xvfb, one reference controller resuming every 20 s and
# moving at 120 moves/s, and outside XTest motion (pushes against the screen's edge and warps)
# between its sessions. Prints whether every session's moves landed exactly, the resident
# memory growth per hour, and file descriptors and threads at start and end.
# Usage: bench/soak.sh MINUTES [BUILD_DIR]   (BUILD_DIR defaults to build/test)
set -euo pipefail
if [[ $# -lt 1 || ! $1 =~ ^[0-9]+([.][0-9]+)?$ ]]; then
    echo "usage: bench/soak.sh MINUTES [BUILD_DIR]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/soak.py" "$1" "${2:-$here/../build/test}"
