#!/usr/bin/env bash
# Installs what is missing, checks the source text (layers, modal loops, format), builds, and
# runs the whole test suite (GUI cases under Xvfb): the Release suite, a brief benchmark run,
# then the AddressSanitizer/UndefinedBehaviorSanitizer suite and the ThreadSanitizer stress test.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${ORMELT_BUILD_DIR:-$root/build}"
jobs="${ORMELT_TEST_JOBS:-$(nproc)}"
source "$root/scripts/xvfb.sh"

"$root/scripts/install-deps.sh"

echo "== Source checks"
"$root/scripts/check-code.sh"

echo "== Release build and tests"
# Everything, whatever an earlier command (scripts/render-demo.sh) built in this folder.
ORMELT_BUILD_TARGETS="" "$root/scripts/build.sh" "$build_dir"
(cd "$build_dir" && "${xvfb_run[@]}" ctest --output-on-failure -j "$jobs")

if [ -x "$build_dir/bench/ormelt_bench" ]; then
    echo "== Benchmarks (one brief pass; speed is reported, never judged here)"
    "$build_dir/bench/ormelt_bench" --benchmark_min_time=0.01 >/dev/null
fi

if [ "${ORMELT_SKIP_SANITIZERS:-0}" != "1" ]; then
    "$root/scripts/test-sanitizers.sh"
fi
