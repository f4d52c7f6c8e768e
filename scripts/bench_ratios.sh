#!/usr/bin/env bash
# The editor's drawing and font reading beside their floors, as ratios taken
# from one run of the benchmarks (bench/editor_bench.cpp says what each floor
# is).
#
#   scripts/bench_ratios.sh [EDITOR_BENCH] [REPETITIONS]
#
# EDITOR_BENCH defaults to build/bench/editor_bench, REPETITIONS to 12. The
# repetitions of all the benchmarks run interleaved in a random order, so that
# a busy moment of the machine falls on the editor and on its floor alike.
# Prints the medians of the CPU time and the ratios; exits 1 when a ratio is
# above its target (2 x the floor).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/bench/editor_bench}
repetitions=${2:-12}
[[ -x $bench ]] || { echo "no benchmark binary at $bench" >&2; exit 2; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bench" \
    --benchmark_filter='^(ReadLargestFont|FloorFontPass|DrawSpriteSheet|FloorSheetCopy|RedrawLevel|FloorMapCopy|DrawOneCell|FloorCellCopy)$' \
    --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_out="$out" --benchmark_out_format=json >/dev/null

python3 - "$out" <<'REPORT'
import json, statistics, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}  # to microseconds
def median(name, key):
    return statistics.median(r[key] * scale[r["time_unit"]] for r in runs
                             if r["run_name"] == name and r["run_type"] == "iteration")
pairs = [("ReadLargestFont", "FloorFontPass"), ("DrawSpriteSheet", "FloorSheetCopy"),
         ("RedrawLevel", "FloorMapCopy"), ("DrawOneCell", "FloorCellCopy")]
target = 2.0
missed = False
print(f"{'median CPU time (us)':22}{'editor':>12}{'floor':>12}{'ratio':>8}{'real-time ratio':>17}")
for editor, floor in pairs:
    e, f = median(editor, "cpu_time"), median(floor, "cpu_time")
    real = median(editor, "real_time") / median(floor, "real_time")
    missed |= e / f > target
    print(f"{editor:22}{e:12.2f}{f:12.2f}{e / f:8.2f}{real:17.2f}")
print(f"target: each ratio at most {target}")
sys.exit(1 if missed else 0)
REPORT
