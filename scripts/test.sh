#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite (GUI cases under Xvfb).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${ORMELT_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$build_dir"

jobs="${ORMELT_TEST_JOBS:-$(nproc)}"
cd "$build_dir"
xvfb-run -a ctest --output-on-failure -j "$jobs"
