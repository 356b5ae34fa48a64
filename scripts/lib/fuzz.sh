# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Builds and runs the libFuzzer targets of fuzz/. Source it from the repository root after
# scripts/lib/build.sh, then call build_fuzz_targets and run_fuzz_targets.

fuzz_targets=(fuzz_receiver_session fuzz_input_message fuzz_input_message_fast_path
    fuzz_trusted_device_store fuzz_pin_policy)

# A clang tree of its own: libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, assertions
# on, and only the fuzz targets and what they link (the core and the fakes of its ports) are
# built. Needs build_tree from scripts/lib/build.sh.
build_fuzz_targets() {
    CC=clang CXX=clang++ build_tree build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DNIMBLETRACE_ASSERTIONS=ON -DNIMBLETRACE_FUZZ=ON -DNIMBLETRACE_TESTS=OFF \
        -DNIMBLETRACE_APP=OFF -DNIMBLETRACE_BENCH=OFF -- fuzz_targets
}

# run_fuzz_targets SECONDS WORK_CORPUS: runs each target for SECONDS over its seeds in
# fuzz/corpus/<target>/ (replayed first, regression inputs included) and WORK_CORPUS/<target>/,
# where the inputs it finds go: never into the repository. Logs and crash inputs go to a fresh
# temporary folder. Prints one line per target; fails if any target failed, naming its crash
# input and the tail of its log.
run_fuzz_targets() {
    local seconds=$1 work_corpus=$2
    local artifacts target log failed=()
    artifacts=$(mktemp -d /tmp/nimbletrace-fuzz.XXXXXX)
    for target in "${fuzz_targets[@]}"; do
        mkdir -p "$work_corpus/$target"
        log="$artifacts/$target.log"
        if build/fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
            "$work_corpus/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
            fuzz_summary "$target" "$log"
        else
            failed+=("$target")
            echo "fuzz: $target FAILED; crash input and log in $artifacts" >&2
            tail -n 30 "$log" >&2
        fi
    done
    if ((${#failed[@]} > 0)); then
        echo "fuzz: failing targets: ${failed[*]}" >&2
        return 1
    fi
    rm -rf "$artifacts"
}

# One line per target: executions, time and the corpus size at the end.
fuzz_summary() {
    local target=$1 log=$2
    local runs seconds corpus
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    seconds=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
    corpus=$(grep -o 'corp: [0-9]*/[0-9A-Za-z]*' "$log" | tail -n 1)
    printf 'fuzz: %-26s %10s runs in %4s s, %s\n' "$target" "$runs" "$seconds" "${corpus:-corp: ?}"
}
