# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Runs the tests again in sanitizer builds. Source it from the repository root after
# scripts/lib/build.sh, whose build_tree it uses, and call the suites once start_test_services has run.

# Tests whose names say they use a real threaded component: the TLS transport (its network
# thread), the server's TLS context (a client on a thread of its own), the Secret Service
# adapter (its call deadline) and the DNS-SD daemon. The receiver end to end is left out: its
# network thread hands work to the main thread through Qt's event queue, whose locks live in a
# Qt that is not built with ThreadSanitizer, so every hand-over reads as a race
# (docs/hardening.md).
tsan_test_pattern='AsioTlsTransport|ServerTlsContext|GnomeKeyring|AvahiDaemon'

# Every test, built with g++ under AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer, assertions on.
run_asan_suite() {
    build_tree build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBLETRACE_WERROR=ON \
        -DNIMBLETRACE_ASSERTIONS=ON -DNIMBLETRACE_SANITIZE=ON -DNIMBLETRACE_BENCH=OFF
    # The fast unwinder at each allocation. The full one (fast_unwind_on_malloc=0) named the caller
    # of a GLib allocation, but it takes libgcc's unwinder lock on every malloc, and the window's
    # threads then deadlocked in it (seen: the render thread waiting in _Unwind_Find_FDE, the
    # window never exiting); a leak whose report ends inside a library is not counted anyway
    # (sanitizer_findings below).
    ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        run_sanitized_ctest build/asan
}

# The folders that hold those tests and the programs they start: the ThreadSanitizer tree builds
# only these.
tsan_build_folders=(src/controller tests/adapters/tls_asio tests/adapters/secret_store tests/adapters/avahi)

# The threaded integration tests, built with g++ under ThreadSanitizer, assertions on.
run_tsan_suite() {
    build_tree build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBLETRACE_WERROR=ON \
        -DNIMBLETRACE_ASSERTIONS=ON -DNIMBLETRACE_TSAN=ON -DNIMBLETRACE_BENCH=OFF \
        -- "${tsan_build_folders[@]/%//all}"
    TSAN_OPTIONS="suppressions=$PWD/scripts/sanitizers/tsan.supp:second_deadlock_stack=1" \
        run_sanitized_ctest build/tsan -R "$tsan_test_pattern"
}

# run_sanitized_ctest DIR [ctest options...]: ctest, with every sanitizer report also written
# to a temporary folder, so that a report from a child process (the receiver or the controller
# tool that a test starts) fails the run even when the test itself passed.
run_sanitized_ctest() {
    local dir=$1 reports status=0
    shift
    reports=$(mktemp -d /tmp/nimbletrace-sanitizers.XXXXXX)
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:log_path=$reports/asan" \
        UBSAN_OPTIONS="${UBSAN_OPTIONS:-}:log_path=$reports/ubsan" \
        TSAN_OPTIONS="${TSAN_OPTIONS:-}:log_path=$reports/tsan" \
        ctest --test-dir "$dir" --output-on-failure --timeout 600 -j 2 "$@" || status=$?
    local findings
    findings=$(sanitizer_findings "$reports")
    if [[ -n "$findings" ]]; then
        echo "sanitizers: reports in $reports:" >&2
        cat $findings >&2
        return 1
    fi
    rm -rf "$reports"
    return "$status"
}

# The report files in a folder that hold a finding. The fault tests kill processes at random
# instants, some during LeakSanitizer's check at exit: that leaves an empty file, or only the
# checker's note that the threads it was stopping are gone. Neither is a finding. A report that
# holds nothing but leaks, none of them with a frame in this tree's code, is a library's own
# allocation (GDBus's worker thread still busy at exit, for one): it is shown, not counted.
sanitizer_findings() {
    local file
    for file in "$1"/*; do
        [[ -f "$file" ]] && grep -qv 'Unable to get registers from thread' "$file" || continue
        if foreign_leaks_only "$file"; then
            echo "sanitizers: a leak inside the libraries only, not counted ($file):" >&2
            cat "$file" >&2
        else
            echo "$file"
        fi
    done
}

# foreign_leaks_only FILE: true when FILE reports leaks only, and no frame of any of them is
# in a source file of this tree.
foreign_leaks_only() {
    grep -q 'ERROR: LeakSanitizer' "$1" || return 1
    grep -q 'ERROR: AddressSanitizer\|runtime error:\|ERROR: ThreadSanitizer\|WARNING: ThreadSanitizer' "$1" &&
        return 1
    ! grep -E '^ +#[0-9]+ ' "$1" | grep -qF "$PWD/"
}
