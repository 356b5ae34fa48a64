#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Runs a command inside a private headless Wayland desktop (see wayland-desktop.sh) and ends the
# desktop afterwards; the command's exit status is the script's.
#   run-in-wayland-desktop.sh [--desktop mutter|kwin|sway] COMMAND...
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wayland-desktop.sh"
desktop=mutter
if [[ "${1:-}" == "--desktop" ]]; then
    desktop=$2
    shift 2
fi
started=$SECONDS
start_wayland_desktop "$desktop" || exit 1
echo "wayland desktop: $desktop up in $((SECONDS - started)) s" >&2
# Which consent the desktop's portal can remember: version 2 takes restore tokens, 1 does not.
if [[ "$desktop" != sway ]]; then
    echo "wayland desktop: the portal's RemoteDesktop interface is version $(
        gdbus call --session --dest org.freedesktop.portal.Desktop \
            --object-path /org/freedesktop/portal/desktop \
            --method org.freedesktop.DBus.Properties.Get \
            org.freedesktop.portal.RemoteDesktop version 2>&1 | sed -E 's/^\(<uint32 ([0-9]+)>,\)$/\1/')" >&2
fi
"$@"
status=$?
if ((status != 0)); then
    for log in "$NIMBLETRACE_TEST_WAYLAND_LOGS"/*.log; do
        echo "--- $log (last lines)" >&2
        tail -n 30 "$log" >&2
    done
fi
stop_wayland_desktop
exit "$status"
