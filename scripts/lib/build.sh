# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Configures and builds one build tree incrementally:
#   build_tree DIR [cmake options...] [-- targets...]
# The tree is configured afresh when its options or compilers (CC, CXX) differ from the ones it
# was configured with, so a changed option never meets a stale cache; otherwise only what
# changed is rebuilt. Without targets, everything is built.
build_tree() {
    local dir=$1
    shift
    local options=() targets=()
    while (($# > 0)) && [[ "$1" != "--" ]]; do
        options+=("$1")
        shift
    done
    (($# > 0)) && shift
    targets=("$@")

    local stamp="$dir/nimbletrace-configuration" wanted
    wanted=$(printf '%s\n' "CC=${CC:-}" "CXX=${CXX:-}" "${options[@]}")
    if [[ ! -f "$dir/build.ninja" || ! -f "$stamp" || "$(cat "$stamp")" != "$wanted" ]]; then
        mkdir -p "$dir"
        rm -f "$stamp"
        cmake --fresh -S . -B "$dir" -G Ninja "${options[@]}" >/dev/null
        printf '%s\n' "$wanted" >"$stamp"
    fi
    cmake --build "$dir" -j "$(nproc)" ${targets[@]+--target "${targets[@]}"}
}
