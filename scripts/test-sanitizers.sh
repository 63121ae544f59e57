#!/usr/bin/env bash
# Builds the plug-in and its tests with AddressSanitizer + UndefinedBehaviorSanitizer and runs
# the whole suite, then with ThreadSanitizer and runs the stress test. Any report fails.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${ORMELT_TEST_JOBS:-$(nproc)}"
source "$root/scripts/xvfb.sh"
common=(-DORMELT_BUILD_BENCHMARKS=OFF)

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build and tests"
ORMELT_BUILD_TYPE=RelWithDebInfo "$root/scripts/build.sh" "$root/build-asan" -DORMELT_SANITIZE=address,undefined "${common[@]}"
(
    cd "$root/build-asan"
    export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:suppressions=$root/tests/sanitizers/asan.supp"
    export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    "${xvfb_run[@]}" ctest --output-on-failure -j "$jobs"
)

echo "== ThreadSanitizer build and stress test"
# Only the stress test runs under ThreadSanitizer, so only it is built.
ORMELT_BUILD_TARGETS=test_stress ORMELT_BUILD_TYPE=RelWithDebInfo "$root/scripts/build.sh" "$root/build-tsan" -DORMELT_SANITIZE=thread -DORMELT_BUILD_TOOLS=OFF "${common[@]}"
(
    cd "$root/build-tsan"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp"
    "${xvfb_run[@]}" ctest --output-on-failure -j "$jobs" -L stress
)
