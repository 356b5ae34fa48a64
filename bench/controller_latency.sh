#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# End-to-end input latency: starts a private Xvfb and a headless receiver posting to it through
# XTest, pairs the reference controller with it, then runs nimbletrace-latency-bench (which
# prints the tables). Nothing of the user's own display, bus or data is touched.
# Usage: bench/controller_latency.sh BUILD_DIR [bench options...]   (e.g. --runs 5 --moves 2000)
set -euo pipefail
build=$1
shift
source "$(dirname "$0")/lib/paired-receiver.sh"
start_paired_receiver "$build"
"$build/bench/latency/nimbletrace-latency-bench" --port "$port" --token-file "$token_file" \
    --receiver-pid "$receiver_pid" "$@"
