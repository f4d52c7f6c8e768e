#!/usr/bin/env bash
# Takes docs/startup.png, the editor as it starts with the sample data, and
# docs/screenshot.png, the same with the first sample level loaded, in a fresh
# X server.
#
#   scripts/screenshot.sh [EDITOR]        (EDITOR defaults to build/trovik)
#
# Needs xvfb-run, xdotool and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
editor=$(realpath "${1:-build/trovik}")
level=$(realpath data/levels/01_first_steps.lvl)
out=$(realpath docs)/screenshot.png
startup=$(realpath docs)/startup.png

cat >/tmp/trovik-screenshot.$$.sh <<'INNER'
set -euo pipefail
editor=$1 level=$2 out=$3 startup=$4
"$editor" 2>/dev/null &
pid=$!
window=$(xdotool search --sync --onlyvisible --name '^Korvane Diamonds$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$window")"
sleep 0.5
import -window root -crop "514x705+$X+$Y" +repage "$startup"
# Load Map, type the level's path, Return until the dialog has gone (the first
# Return may only close the completion list).
xdotool mousemove $((X + 76)) $((Y + 490)) click 1
xdotool search --sync --onlyvisible --name '^Open a images list file$' >/dev/null
sleep 0.3
xdotool key ctrl+a type --delay 5 "$level"
for _ in 1 2 3; do
    sleep 0.5
    xdotool search --onlyvisible --name '^Open a images list file$' >/dev/null || break
    xdotool key Return
done
# Pick the diamond on the sheet, so the preview and its number show it, and
# leave the pointer over a map cell so the read-outs show a cell.
xdotool mousemove $((X + 176 + 4 * 32 + 10)) $((Y + 423 + 10)) click 1
xdotool mousemove $((X + 16 + 6 * 32 + 10)) $((Y + 16 + 4 * 32 + 10))
sleep 0.7
import -window root -crop "514x705+$X+$Y" +repage "$out"
kill $pid
INNER
env -u QT_QPA_PLATFORM -u QT_SCALE_FACTOR XDG_RUNTIME_DIR=$(mktemp -d) \
    xvfb-run -a -s "-screen 0 1024x900x24" bash /tmp/trovik-screenshot.$$.sh "$editor" "$level" "$out" "$startup"
rm -f /tmp/trovik-screenshot.$$.sh
echo "wrote $startup and $out"
