#!/usr/bin/env bash
# What pitch costs the audio thread, before and after: this tree's bench/PitchCostBenchmark.cpp
# built against an earlier commit's engine ("before") and against this tree ("after"), both run
# in turn on one pinned core, and the per-block median, p99 and max of every case set side by side.
#
# Usage: bench/compare-pitch-cost.sh [options]
#   -b, --baseline COMMIT   the engine before (default: 1cb122a, the engine before the taps' pitch
#                           path was rewritten)
#   -c, --core N            the core both builds run on, with taskset (default: 2)
#   -n, --rounds N          rounds; each runs before and after once, the first of them swapped from
#                           round to round so that a drift of the machine falls on both (default: 3)
#   -f, --filter REGEX      which cases, a --benchmark_filter over the PitchCost cases
#                           (default: PitchCost/; for example 'PitchCost/(a|c)/.*/paced')
#   -k, --keep-build        keep the before build in build/pitch-cost-baseline-<commit>.build for
#                           the next run (without it, it goes at the end)
#   -d, --build-dir DIR     this tree's build folder (default: build); only ormelt_bench is built
#   -h, --help
#
# The before build is made in a temporary git worktree of the commit, build/pitch-cost-baseline-
# <commit> (removed at the end whatever happens), with this tree's PitchCostBenchmark.cpp copied
# in; only ormelt_bench is built, in the worktree's own build/ as in this tree, so that ccache
# finds what this tree's builds compiled (Release, through that commit's scripts/build.sh).
#
# A run of all six cases takes each build about 100 s with the engine of 1cb122a (per case 2 s
# of set-up, 10.5 s of warm-up as fast as the core goes, then 22 s of audio, in real time when
# paced); a round is both builds, so three rounds take about ten minutes, building apart.
#
# The tables give the rendering thread's CPU time per block (what the plug-in itself spends) and
# then the wall time (what else ran on that core meanwhile included), in microseconds, one row per
# case and round, and the median over the rounds; "p99/budget" is the p99 over a block's 10.67 ms
# (0.50 is half of it). The raw results (Google Benchmark's JSON, one file per round and build)
# and the console output stay in build/pitch-cost-results/<date-time>/.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"

baseline=1cb122ae17c1b2b09c9c032f789a962c0c3a81c9
core=2
rounds=3
filter='PitchCost/'
keep_build=0
build_dir="$root/build"

usage()
{
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
}

while [ $# -gt 0 ]; do
    case "$1" in
        -b | --baseline) baseline="$2"; shift 2 ;;
        -c | --core) core="$2"; shift 2 ;;
        -n | --rounds) rounds="$2"; shift 2 ;;
        -f | --filter) filter="$2"; shift 2 ;;
        -k | --keep-build) keep_build=1; shift ;;
        -d | --build-dir) build_dir="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"; shift 2 ;;
        -h | --help) usage; exit 0 ;;
        *) echo "compare-pitch-cost: unknown option $1 (--help lists them)" >&2; exit 2 ;;
    esac
done

case "$rounds" in '' | *[!0-9]* | 0) echo "compare-pitch-cost: --rounds wants a number above 0" >&2; exit 2 ;; esac
case "$core" in '' | *[!0-9]*) echo "compare-pitch-cost: --core wants a core number" >&2; exit 2 ;; esac

commit="$(git -C "$root" rev-parse --verify --quiet "$baseline^{commit}")" || {
    echo "compare-pitch-cost: no commit $baseline" >&2
    exit 2
}
short="$(git -C "$root" rev-parse --short=12 "$commit")"
worktree="$root/build/pitch-cost-baseline-$short"
# The build folder lives in the worktree while it is used (the same paths as a build of this
# tree, for ccache, and the same each time, for CMake) and is kept beside it in between.
kept_build="$worktree.build"
results="$root/build/pitch-cost-results/$(date +%Y%m%d-%H%M%S)"

remove_worktree()
{
    if [ -e "$worktree" ]; then
        git -C "$root" worktree remove --force "$worktree" 2>/dev/null || rm -rf "$worktree"
    fi
    git -C "$root" worktree prune
}

cleanup()
{
    if [ "$keep_build" = 1 ] && [ -d "$worktree/build" ]; then
        rm -rf "$kept_build"
        mv "$worktree/build" "$kept_build"
    fi
    remove_worktree
    if [ "$keep_build" = 0 ]; then
        rm -rf "$kept_build"
    fi
}
trap cleanup EXIT

mkdir -p "$results"

# A worktree left by a run that was stopped halfway goes first.
remove_worktree
echo "before: $short, in $worktree" >&2
git -C "$root" worktree add --quiet --detach "$worktree" "$commit"
cp "$root/bench/PitchCostBenchmark.cpp" "$worktree/bench/PitchCostBenchmark.cpp"
if [ -d "$kept_build" ]; then
    mv "$kept_build" "$worktree/build"
fi

echo "building before (ormelt_bench only) in $worktree/build" >&2
ORMELT_BUILD_TARGETS=ormelt_bench "$worktree/scripts/build.sh" "$worktree/build" > "$results/build-before.log" 2>&1 || {
    tail -n 30 "$results/build-before.log" >&2
    echo "compare-pitch-cost: the before build failed; the log is $results/build-before.log" >&2
    exit 1
}

echo "building after (ormelt_bench only) in $build_dir" >&2
ORMELT_BUILD_TARGETS=ormelt_bench "$root/scripts/build.sh" "$build_dir" > "$results/build-after.log" 2>&1 || {
    tail -n 30 "$results/build-after.log" >&2
    echo "compare-pitch-cost: the after build failed; the log is $results/build-after.log" >&2
    exit 1
}

declare -A binary=([before]="$worktree/build/bench/ormelt_bench" [after]="$build_dir/bench/ormelt_bench")

for round in $(seq 1 "$rounds"); do
    if [ $((round % 2)) = 1 ]; then order="before after"; else order="after before"; fi

    for side in $order; do
        echo "round $round of $rounds: $side, core $core, load average $(cut -d' ' -f1-3 /proc/loadavg)" >&2
        taskset -c "$core" "${binary[$side]}" \
            --benchmark_filter="$filter" \
            --benchmark_out="$results/round$round-$side.json" \
            --benchmark_out_format=json \
            >> "$results/console-$side.txt" 2>&1 || {
            tail -n 20 "$results/console-$side.txt" >&2
            echo "compare-pitch-cost: the $side run of round $round failed" >&2
            exit 1
        }
    done
done

echo >&2
echo "before: $short; after: $(git -C "$root" rev-parse --short=12 HEAD)$(git -C "$root" diff --quiet HEAD -- 2>/dev/null || echo ' with uncommitted changes'); core $core; $rounds round(s); results in $results" >&2
echo >&2

python3 - "$results" "$rounds" <<'EOF'
import json
import statistics
import sys
from pathlib import Path

results, rounds = Path(sys.argv[1]), int(sys.argv[2])
budget_us = 512 / 48000 * 1e6
sides = ("before", "after")

# runs[case][side][round]: the counters of one case in one run
runs = {}
for round_ in range(1, rounds + 1):
    for side in sides:
        path = results / f"round{round_}-{side}.json"
        if path.exists():
            for run in json.loads(path.read_text()).get("benchmarks", []):
                name = run.get("run_name", run["name"])
                if name.startswith("PitchCost/"):
                    case = name.removeprefix("PitchCost/").split("/iterations:")[0]
                    runs.setdefault(case, {}).setdefault(side, {})[round_] = run


def value(run, key):
    if run is None or run.get("error_occurred"):
        return None
    return run.get(key)


def pair(before, after, form):
    def show(v):
        return "-" if v is None else form(v)
    return f"{show(before)} → {show(after)}"


for clock, title in (("cpu", "CPU time of the rendering thread per block"), ("wall", "Wall time per block")):
    print(f"{title}, µs, before → after (p99/budget: the p99 over a block's 10.67 ms)\n")
    print("| case | round | median | p99 | max | p99/budget |")
    print("|---|---|---|---|---|---|")
    for case in sorted(runs):
        labels = [str(r) for r in range(1, rounds + 1)] + (["median"] if rounds > 1 else [])
        for label in labels:
            figures = {}
            for side in sides:
                by_round = runs[case].get(side, {})
                for figure in ("median", "p99", "max"):
                    key = f"{clock}_{figure}_us"
                    if label == "median":
                        values = [v for v in (value(r, key) for r in by_round.values()) if v is not None]
                        figures[side, figure] = statistics.median(values) if values else None
                    else:
                        figures[side, figure] = value(by_round.get(int(label)), key)
            cells = [pair(figures["before", f], figures["after", f], lambda v: f"{v:.0f}") for f in ("median", "p99", "max")]
            share = pair(figures["before", "p99"], figures["after", "p99"], lambda v: f"{v / budget_us:.2f}")
            print(f"| {case} | {label} | {' | '.join(cells)} | {share} |")
    print()
EOF
