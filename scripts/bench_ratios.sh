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
# Prints the medians of the CPU time and their ratios, with the ratios of the
# minima and of the real times beside, which tell how much the machine's load
# moved the figures, the spread of each, and the load average before and after; exits 1 when a
# ratio of the medians is above its target (2 x the floor, 1.5 x for
# RedrawLevel).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/bench/editor_bench}
repetitions=${2:-12}
[[ -x $bench ]] || { echo "no benchmark binary at $bench" >&2; exit 2; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
"$bench" \
    --benchmark_filter='^(ReadLargestFont|FloorFontPass|FloorFontAnyRead|DrawSpriteSheet|FloorSheetCopy|RedrawLevel|FloorMapCopy|DrawOneCell|FloorCellCopy)$' \
    --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_out="$out" --benchmark_out_format=json >/dev/null

python3 - "$out" "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)" <<'REPORT'
import json, statistics, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}  # to microseconds
def times(name, key):
    return [r[key] * scale[r["time_unit"]] for r in runs
            if r["run_name"] == name and r["run_type"] == "iteration"]
# (editor, its floor, target ratio); FloorFontAnyRead, the floor of any
# reader, is shown beside without a target (bench/editor_bench.cpp says why).
pairs = [("ReadLargestFont", "FloorFontPass", 2.0), ("ReadLargestFont", "FloorFontAnyRead", None), ("DrawSpriteSheet", "FloorSheetCopy", 2.0),
         ("RedrawLevel", "FloorMapCopy", 1.5), ("DrawOneCell", "FloorCellCopy", 2.0)]
missed = False
print(f"{'CPU time (us)':35}{'editor':>10}{'floor':>10}{'ratio':>8}{'target':>8}{'of minima':>11}"
      f"{'real time':>11}   spread: editor, floor")
for editor, floor, target in pairs:
    ec, fc = times(editor, "cpu_time"), times(floor, "cpu_time")
    e, f = statistics.median(ec), statistics.median(fc)
    real = statistics.median(times(editor, "real_time")) / statistics.median(times(floor, "real_time"))
    missed |= target is not None and e / f > target
    shown = "-" if target is None else f"{target:.1f}"
    print(f"{editor + ' / ' + floor:35}{e:10.2f}{f:10.2f}{e / f:8.2f}{shown:>8}{min(ec) / min(fc):11.2f}{real:11.2f}"
          f"   {min(ec):.2f}-{max(ec):.2f}, {min(fc):.2f}-{max(fc):.2f}")
print(f"medians of {len(times(pairs[0][0], 'cpu_time'))} repetitions; the ratio of the minima and of the\n"
      f"real times are given beside. Load average before: {sys.argv[2]}, after: {sys.argv[3]}.")
sys.exit(1 if missed else 0)
REPORT
