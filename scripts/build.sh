#!/usr/bin/env bash
# Configures and builds everything (plug-in, tests, benchmarks, host tool) into a build folder.
# Usage: scripts/build.sh [build-dir] [extra cmake arguments...]
# ORMELT_BUILD_TARGETS (space-separated) builds only those targets.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$root/build}"
shift || true

export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="time_macros,include_file_mtime,include_file_ctime"
# Debug information may name the first clone's folder; a hit in another clone is worth that.
export CCACHE_NOHASHDIR=1

jobs="${ORMELT_JOBS:-$(nproc)}"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE="${ORMELT_BUILD_TYPE:-Release}" "$@" >/dev/null
targets=()
for target in ${ORMELT_BUILD_TARGETS:-}; do
    targets+=(--target "$target")
done
cmake --build "$build_dir" -j "$jobs" "${targets[@]}"
