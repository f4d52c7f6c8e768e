#!/usr/bin/env bash
# Start-up time and peak memory of the editor, beside those of a bare Qt 6
# window (the floor every Qt widget program pays), in a fresh X server.
#
#   scripts/measure_startup.sh [EDITOR] [RUNS]
#
# EDITOR defaults to build/trovik, RUNS to 21. Both programs run RUNS times,
# in turns, after one unmeasured run each to warm the file cache. Prints the
# medians and the editor's ratios to the floor: the ratio of the medians, and
# the median of the ratios of the runs taken side by side, which moves less
# when other work loads the machine, with the quartiles of those ratios and
# the load average before and after. Exits 1 when a median of the paired
# ratios misses its target (1.05 x for the time to mapped, the time to the
# first complete frame and the peak memory).
# Beside the targets it prints the CPU time and the page faults (each one a
# page of memory touched, the bulk of start-up's cost on a virtual machine).
# Needs: xvfb-run, a C compiler with the X11 and Damage headers (libx11-dev,
# libxdamage-dev), qt6-base-dev.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
editor=$(realpath "${1:-$here/../build/trovik}")
runs=${2:-21}
[[ -x $editor ]] || { echo "no editor binary at $editor" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -Wall -o "$work/startup_probe" "$here/measure/startup_probe.c" -lX11 -lXdamage
# shellcheck disable=SC2046
g++ -O2 -fPIC -std=c++17 -o "$work/floor_window" "$here/measure/floor_window.cpp" \
    $(pkg-config --cflags --libs Qt6Widgets)

cat >"$work/runs.sh" <<'INNER'
set -euo pipefail
probe=$1 floor=$2 editor=$3 runs=$4 out=$5
settle=800 # ms after the map, so that the first paint counts towards the peak
export XDG_RUNTIME_DIR=$out/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$probe" $settle "$floor" >/dev/null
"$probe" $settle "$editor" >/dev/null
for ((i = 0; i < runs; i++)); do
    "$probe" $settle "$floor" >>"$out/floor"
    "$probe" $settle "$editor" >>"$out/editor"
done
INNER
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
env -u QT_QPA_PLATFORM -u QT_SCALE_FACTOR -u XDG_CURRENT_DESKTOP \
    xvfb-run -a -s "-screen 0 1024x900x24" \
    bash "$work/runs.sh" "$work/startup_probe" "$work/floor_window" "$editor" "$runs" "$work"

python3 - "$work/floor" "$work/editor" "$runs" "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)" <<'REPORT'
import statistics, sys
def load(path):
    rows = [line.split() for line in open(path)]
    return {"mapped": [float(r[0]) for r in rows], "memory": [int(r[1]) / 1024 for r in rows],
            "cpu": [float(r[2]) for r in rows], "frame": [float(r[3]) for r in rows],
            "faults": [int(r[4]) for r in rows]}
floor, editor = load(sys.argv[1]), load(sys.argv[2])
med = statistics.median
target = 1.05
missed = False
print(f"medians of {sys.argv[3]} runs               floor    trovik   ratio   paired   quartiles of the paired")
for key, name, is_target in [("mapped", "to mapped (ms)", True),
                             ("frame", "first complete frame (ms)", True),
                             ("memory", "peak resident (MiB)", True),
                             ("cpu", "CPU time (ms)", False),
                             ("faults", "page faults", False)]:
    f, e = floor[key], editor[key]
    ratio = med(e) / med(f)
    ratios = [a / b for a, b in zip(e, f)]
    paired = med(ratios)
    low, _, high = statistics.quantiles(ratios, n=4)
    missed |= is_target and paired > target
    print(f"{name:30}{med(f):9.1f}{med(e):10.1f}{ratio:8.3f}{paired:9.3f}   {low:.3f}-{high:.3f}"
          + ("" if is_target else "   (not a target)"))
print(f"targets: {target} x the floor, as the median of the paired ratios, for the time to\n"
      f"mapped, the first frame and the memory. Load average before: {sys.argv[4]}, after: {sys.argv[5]}")
print(f"spread of the time to mapped: floor {min(floor['mapped']):.1f}-{max(floor['mapped']):.1f} ms, "
      f"trovik {min(editor['mapped']):.1f}-{max(editor['mapped']):.1f} ms")
sys.exit(1 if missed else 0)
REPORT
