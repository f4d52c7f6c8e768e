#!/usr/bin/env bash
# Start-up time and peak memory of the editor, beside those of a bare Qt 6
# window (the floor every Qt widget program pays), in a fresh X server.
#
#   scripts/measure_startup.sh [EDITOR] [RUNS]
#
# EDITOR defaults to build/trovik, RUNS to 15. Both programs run RUNS times,
# in turns, after one unmeasured run each to warm the file cache. Prints the
# medians and the editor's ratios to the floor; exits 1 when a ratio misses
# its target (start-up 1.3 x, memory 1.2 x).
# Beside the targets it prints the CPU time and the time to the first complete
# frame, which tell whether a difference is work or only its order.
# Needs: xvfb-run, a C compiler with the X11 and Damage headers (libx11-dev,
# libxdamage-dev), qt6-base-dev.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
editor=$(realpath "${1:-$here/../build/trovik}")
runs=${2:-15}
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
env -u QT_QPA_PLATFORM -u QT_SCALE_FACTOR -u XDG_CURRENT_DESKTOP \
    xvfb-run -a -s "-screen 0 1024x900x24" \
    bash "$work/runs.sh" "$work/startup_probe" "$work/floor_window" "$editor" "$runs" "$work"

python3 - "$work/floor" "$work/editor" "$runs" <<'REPORT'
import statistics, sys
def load(path):
    rows = [line.split() for line in open(path)]
    return ([float(r[0]) for r in rows], [int(r[1]) / 1024 for r in rows], [float(r[2]) for r in rows],
            [float(r[3]) for r in rows])
floor_ms, floor_mb, floor_cpu, floor_frame = load(sys.argv[1])
editor_ms, editor_mb, editor_cpu, editor_frame = load(sys.argv[2])
med = statistics.median
ratio_ms = med(editor_ms) / med(floor_ms)
ratio_mb = med(editor_mb) / med(floor_mb)
print(f"medians of {sys.argv[3]} runs       to mapped (ms)   peak resident (MiB)")
print(f"bare Qt window (floor)       {med(floor_ms):10.1f}   {med(floor_mb):12.1f}")
print(f"trovik                       {med(editor_ms):10.1f}   {med(editor_mb):12.1f}")
print(f"ratio (target 1.3 / 1.2)     {ratio_ms:10.2f}   {ratio_mb:12.2f}")
print(f"not targets: CPU time (ms) floor {med(floor_cpu):.1f}, trovik {med(editor_cpu):.1f}; "
      f"first complete frame (ms) floor {med(floor_frame):.1f}, trovik {med(editor_frame):.1f} "
      f"(ratio {med(editor_frame) / med(floor_frame):.2f})")
print(f"spread: floor {min(floor_ms):.1f}-{max(floor_ms):.1f} ms, trovik {min(editor_ms):.1f}-{max(editor_ms):.1f} ms")
sys.exit(0 if ratio_ms <= 1.3 and ratio_mb <= 1.2 else 1)
REPORT
