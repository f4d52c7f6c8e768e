#!/usr/bin/env bash
# Plays an ordinary user with a fresh home who starts trovik's installed
# launcher, in an X server of this script's own: as the user nobody when run
# as root, else as the user who runs it.
#
#   user_session.sh [--keep-installed | --upgrade NEW_PREFIX] PREFIX VERSION
#
# PREFIX holds bin/trovik and lib/trovik, and VERSION is the version the
# launcher must report. Checks that the first start makes the user's program
# folder from the installed one and runs the editor from there, with the
# program's icon; that Load Map of a sample level and a Save Map under a bare
# name work there; after an upgrade to NEW_PREFIX's program folder, another
# build whose binary has the same time stamp (as reproducible builds give),
# that the next start runs the new binary and keeps the user's files; that the
# level tool reads the user's folder by itself; that without a usable folder
# of their own the installed editor starts, with a one-line reason. Then, with
# a stand-in for the editor, the launcher's own decisions: when the copy of
# the binary is in step, leftovers of a start that was killed, and folders
# someone else could change.
# Without --upgrade (or with --keep-installed, for an installed system that
# must stay as it is) the installed folder is not changed.
set -uo pipefail
# The homes made here are writable by their owner only: the launcher runs no
# folder that others could change.
umask 022
keep_installed=false upgrade=
case ${1-} in
--keep-installed) keep_installed=true && shift ;;
--upgrade) upgrade=$2 && shift 2 ;;
esac
root=$1 version=$2
window_icon_sizes=(32 48 64)
main_title='Korvane Diamonds'
scratch=$(mktemp -d)
chmod 755 "$scratch"
xvfb=
editor=
cleanup() {
    [[ -z $editor ]] || kill "$editor" 2>/dev/null
    [[ -z $xvfb ]] || kill "$xvfb" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
passed="the user's session passed"
# shellcheck source=checks.sh
source "$(dirname "$0")/checks.sh"
needed=(Xvfb xdotool xprop dash)
[[ $(id -u) -ne 0 ]] || needed+=(setpriv unshare)
for tool in "${needed[@]}"; do
    command -v "$tool" >/dev/null || fail "this test needs the program $tool: scripts/deps.sh installs it"
done
[[ $failures -eq 0 ]] || finish

launcher=$root/bin/trovik
installed=$root/lib/trovik
as_user=() user=$(id -un)
if [[ $(id -u) -eq 0 ]]; then
    user=nobody
    as_user=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups --)
fi
user_dir() { # a folder of the user's own
    mkdir -p "$1"
    [[ $(id -u) -ne 0 ]] || chown "$(id -u nobody):$(id -g nobody)" "$1"
}
user_dir "$scratch/run"
chmod 700 "$scratch/run"

# Options of the launcher itself; a wrong one makes no folder.
user_dir "$scratch/home-options"
launch() { "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$scratch/home-options" "$launcher" "$@"; }
[[ $(launch --version 2>&1) == "trovik $version" ]] || fail "launcher: --version does not print 'trovik $version'"
out=$(launch --help)
grep -q '^usage: trovik$' <<<"$out" || fail "launcher: --help prints no usage"
out=$(launch level.lvl 2>&1)
[[ $? -eq 2 && $out == 'trovik: takes no arguments'* ]] || fail "launcher: an argument is not refused with status 2: $out"
[[ -z $(ls -A "$scratch/home-options") ]] || fail "launcher: refusing an argument made files in the home"

# An X server without access control, so that the user can reach it.
exec {announce}>"$scratch/display"
Xvfb -displayfd "$announce" -screen 0 1024x900x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
exec {announce}>&-
for _ in $(seq 200); do
    [[ $(wc -l <"$scratch/display") -ge 1 ]] && break
    sleep 0.1
done
display=$(head -n1 "$scratch/display")
[[ -n $display ]] || { fail "Xvfb did not start"; finish; }
export DISPLAY=:$display

# Starts the launcher as the user, with the environment assignments given,
# and waits for the editor's window; sets $editor and $window. Returns 1 when
# no window came, after saying why.
start() {
    "${as_user[@]}" env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$scratch/run" "$@" \
        "$launcher" >"$scratch/stdout" 2>"$scratch/stderr" &
    editor=$! window=
    for _ in $(seq 300); do
        window=$(xdotool search --onlyvisible --name "^$main_title\$" 2>/dev/null | head -n1)
        [[ -z $window ]] || break
        if xdotool search --onlyvisible --name '^trovik$' >/dev/null 2>&1; then
            fail "the editor showed a start-up error box"
            return 1
        fi
        kill -0 "$editor" 2>/dev/null || { fail "the editor ended: $(cat "$scratch/stderr")"; editor=; return 1; }
        sleep 0.1
    done
    [[ -n $window ]] || { fail "the editor showed no window within 30 s"; return 1; }
}
stop() {
    [[ -z $editor ]] || { kill "$editor" 2>/dev/null; wait "$editor" 2>/dev/null; }
    editor=
}
# Whether the editor runs the file $1 itself: the same file, not a path, as
# a process in a mount namespace of its own shows another path.
runs() { [[ /proc/$editor/exe -ef $1 ]]; }
running() { readlink "/proc/$editor/exe"; }

# Presses a button at ($1, $2) of the window until the dialog titled $3 shows,
# then types $4 into its name box and confirms.
answer() {
    local x=$1 y=$2 title=$3 typed=$4 dialog= try
    for try in 1 2 3 4; do
        xdotool mousemove --window "$window" "$x" "$y" click 1
        for _ in $(seq 50); do
            dialog=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1)
            [[ -z $dialog ]] || break 2
            sleep 0.1
        done
    done
    [[ -n $dialog ]] || { fail "no dialog \"$title\""; return 1; }
    for _ in $(seq 100); do
        [[ $(xdotool getwindowfocus -f 2>/dev/null) == "$dialog" ]] && break
        sleep 0.1
    done
    xdotool key ctrl+a type --delay 20 "$typed"
    xdotool key Return
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "the dialog \"$title\" did not close"
    return 1
}
save() { answer 76 464 'Save this Level' "$1"; }
load() { answer 76 490 'Open a images list file' "$1"; }

# Waits until file $1 holds the bytes of file $2.
wait_bytes() {
    for _ in $(seq 100); do
        cmp -s "$1" "$2" && return 0
        sleep 0.1
    done
    fail "$1 does not hold what $2 holds"
    return 1
}

# The base level as a level file: wall sprite $1 on the border, sand $2
# inside, file numbers from 41.
base_level() {
    local wall sand row
    wall=$(printf '%03d : ' "$(($1 + 40))") sand=$(printf '%03d : ' "$(($2 + 40))")
    row=$(printf "$wall%.0s" {1..15})
    printf '%s\r\n' "$row"
    for _ in {1..10}; do printf '%s%s%s\r\n' "$wall" "$(printf "$sand%.0s" {1..13})" "$wall"; done
    printf '%s\r\n' "$row"
}

home=$scratch/home
user_dir "$home"
folder=$home/.local/share/trovik
echo "-- the user $user, with a fresh home, starts $launcher"

# First start: the folder is made from the installed one and the editor runs
# from there; a sample level loads, and bare names save into the folder.
echo "-- first start (at $SECONDS s)"
first_start=false
if start HOME="$home"; then
    first_start=true
    runs "$folder/trovik" || fail "first start: the editor runs $(running), not $folder/trovik"
    [[ -s $scratch/stderr ]] && fail "first start: the launcher said: $(cat "$scratch/stderr")"
    diff -r "$installed" "$folder" >/dev/null || fail "first start: $folder differs from the installed folder"
    owner=$(stat -c %u "$folder/Trovik.ini")
    [[ $owner == "$(stat -c %u "$home")" ]] || fail "first start: the user does not own the copied Trovik.ini"
    xprop -id "$window" _NET_WM_ICON >"$scratch/icon" 2>&1
    for size in "${window_icon_sizes[@]}"; do
        grep -q "Icon ($size x $size)" "$scratch/icon" || fail "the window's icon has no $size x $size picture"
    done
    wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*= "\(.*\)", "\(.*\)"$/\2/p')
    grep -qx "StartupWMClass=$wm_class" "$root/share/applications/"*.desktop ||
        fail "the window's class '$wm_class' is not the desktop entry's StartupWMClass"

    load levels/01_first_steps.lvl && save sample.lvl &&
        wait_bytes "$folder/sample.lvl" "$installed/levels/01_first_steps.lvl"
    xdotool mousemove --window "$window" 76 517 click 1
    base_level 65 66 >"$scratch/base-65.lvl"
    save mine.lvl && wait_bytes "$folder/mine.lvl" "$scratch/base-65.lvl"
    [[ $(stat -c %u "$folder/mine.lvl" 2>/dev/null) == "$owner" ]] || fail "the saved level is not the user's"
fi
stop

# The user changes their configuration (a steel-wall border) and removes a
# sample level and the font; then the installed folder is upgraded to another
# build whose binary has the same time stamp and other bytes.
if $first_start && [[ -n $upgrade ]] && ! $keep_installed; then
    "${as_user[@]}" sed -i '2s/^65/30/' "$folder/Trovik.ini"
    cp "$folder/Trovik.ini" "$scratch/users.ini"
    "${as_user[@]}" rm "$folder/levels/03_locked_vault.lvl" "$folder/Korvane_Sprites.txt"
    if [[ $(stat -c %y "$upgrade/lib/trovik/trovik") != "$(stat -c %y "$installed/trovik")" ]] ||
        cmp -s "$upgrade/lib/trovik/trovik" "$installed/trovik"; then
        fail "the upgrade's binary does not have the installed one's time stamp and other bytes"
    fi
    cp -a --remove-destination "$upgrade/lib/trovik/." "$installed/"
    echo "-- second start, after an upgrade with the same time stamps (at $SECONDS s)"
    if start HOME="$home"; then
        runs "$folder/trovik" || fail "second start: the editor runs $(running), not $folder/trovik"
        cmp -s "/proc/$editor/exe" "$installed/trovik" || fail "second start: the editor that runs is not the new binary"
        cmp -s "$folder/Trovik.ini" "$scratch/users.ini" || fail "second start: the user's Trovik.ini was overwritten"
        cmp -s "$folder/Korvane_Sprites.txt" "$installed/Korvane_Sprites.txt" ||
            fail "second start: the missing font was not put back"
        [[ -e $folder/levels/03_locked_vault.lvl ]] && fail "second start: a sample level the user removed came back"
        cmp -s "$folder/mine.lvl" "$scratch/base-65.lvl" || fail "second start: the user's level changed"
        base_level 30 66 >"$scratch/base-30.lvl"
        xdotool mousemove --window "$window" 76 517 click 1
        save mine2.lvl && wait_bytes "$folder/mine2.lvl" "$scratch/base-30.lvl"
    fi
    stop
fi
ls -A "$folder" 2>/dev/null | grep -e '\.new\.' -e '^\.trovik-copy' && fail "the launcher left temporary files in $folder"
leftovers=$(cd "$home" && find . -mindepth 1 ! -path './.local' ! -path './.local/share' ! -path './.local/share/trovik*')
[[ -z $leftovers ]] || fail "the home holds more than the program folder: $leftovers"

# The level tool finds the user's folder by itself: a first sprite number of
# the user's own shows in the map it exports.
if $first_start && [[ -x $root/bin/trovik-level ]]; then
    echo "-- trovik-level with the user's folder (at $SECONDS s)"
    "${as_user[@]}" sed -i '6s/.*/7/' "$folder/Trovik.ini"
    exported=$scratch/exported
    user_dir "$exported"
    "${as_user[@]}" env -i HOME="$home" "$root/bin/trovik-level" export "$folder/levels/01_first_steps.lvl" \
        -o "$exported/first.tmx" 2>"$scratch/stderr" || fail "trovik-level export failed: $(cat "$scratch/stderr")"
    grep -q '<property name="first sprite number" type="int" value="7"' "$exported/first.tmx" ||
        fail "trovik-level did not read the user's Trovik.ini"
fi

# Without a folder of the user's own, the installed editor starts, and the
# launcher says why in one line.
expect_fallback() {
    local what=$1 reason=$2
    shift 2
    echo "-- $what (at $SECONDS s)"
    if "$@"; then
        runs "$installed/trovik" || fail "$what: the editor runs $(running), not the installed one"
        [[ $(wc -l <"$scratch/stderr") -eq 1 && $(<"$scratch/stderr") == "trovik: $reason; starting the editor installed in "* ]] ||
            fail "$what: the launcher said: $(cat "$scratch/stderr")"
    fi
    stop
}
expect_fallback "no HOME" "HOME is not set to an absolute path" start
readonly_home=$scratch/home-readonly
user_dir "$readonly_home"
chmod 555 "$readonly_home"
expect_fallback "a read-only home" "cannot make $readonly_home/.local/share/trovik" start HOME="$readonly_home"
if [[ $(id -u) -eq 0 ]]; then
    # Homes on a file system of their own, in a mount namespace of this
    # test's own, the user's: one mounted noexec, one too small for the binary.
    start_mounted() { # OPTIONS HOME
        local as_user=(unshare --mount sh -c 'mount -t tmpfs -o "$1" tmpfs "$2" && shift 2 && exec "$@"'
                       - "$1,mode=0755,uid=$(id -u nobody),gid=$(id -g nobody)" "$2" "${as_user[@]}")
        start HOME="$2"
    }
    if unshare --mount true 2>/dev/null; then
        home=$scratch/home-noexec
        user_dir "$home"
        expect_fallback "a noexec home" "cannot run programs from $home/.local/share/trovik (is it mounted noexec?)" \
            start_mounted noexec "$home"
        home=$scratch/home-full
        user_dir "$home"
        binary_kb=$(du -k "$installed/trovik" | cut -f1)
        room_kb=$(($(du -sk "$installed" | cut -f1) - binary_kb + binary_kb / 2))
        expect_fallback "a home too full for the binary" "cannot copy the editor into $home/.local/share/trovik" \
            start_mounted "size=${room_kb}k" "$home"
    else
        echo "-- no mount namespace here: homes mounted noexec or full were not tried"
    fi
fi

# The launcher's own decisions, with a stand-in for the editor that prints
# which binary ran: a copy of the installed launcher beside a copy of the
# installed folder whose binary is the stand-in, with its checksum as the
# install writes it.
echo "-- the launcher's decisions, with a stand-in editor (at $SECONDS s)"
stand_in=$scratch/stand-in
mkdir -p "$stand_in/bin" "$stand_in/lib"
cp "$launcher" "$stand_in/bin/trovik"
cp -r "$installed" "$stand_in/lib/trovik"
stand_in_folder=$stand_in/lib/trovik
printf '#!/bin/sh\nprintf "%%s\\n" "$0"\n' >"$stand_in_folder/trovik"
(cd "$stand_in_folder" && sha256sum trovik >trovik.sha256)
homes=$scratch/homes
mkdir -p "$homes"
# Starts the stand-in's launcher as the user, with HOME=$1 and the other
# assignments given; sets $ran (the binary that ran) and $said (stderr).
stand_in_start() {
    local home=$1
    shift
    ran=$("${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" "$@" "$stand_in/bin/trovik" 2>"$scratch/stderr")
    said=$(<"$scratch/stderr")
}
# Checks that the last launch ran the copy in folder $2, saying nothing.
ran_own() {
    [[ $ran == "$2/trovik" && -z $said ]] || fail "$1: the launcher ran '$ran' and said '$said', not $2/trovik"
}
# Checks that the last launch ran the installed stand-in after the one line
# "trovik: $2; starting the editor installed in ... instead".
ran_installed() {
    local what=$1 reason=$2
    [[ $ran == "$stand_in/bin/../lib/trovik/trovik" ]] || fail "$what: the launcher ran '$ran', not the installed editor"
    [[ $(wc -l <"$scratch/stderr") -eq 1 && $said == "trovik: $reason; starting the editor installed in $stand_in/bin/../lib/trovik instead" ]] ||
        fail "$what: the launcher said: $said"
}

# A path in a message is printed as it is, backslashes too, on one line: a
# control character shows as \xHH.
odd_home=$homes/$'back\\slash \\c new\nline'
user_dir "$odd_home"
chmod 555 "$odd_home"
stand_in_start "$odd_home"
ran_installed "a home named with backslashes and a newline" "cannot make ${odd_home//$'\n'/'\x0a'}/.local/share/trovik"

# The copy of the binary is compared with the installed one by the installed
# checksum: a start that finds it in step copies nothing, and a copy changed
# after it was recorded is replaced. Without an installed checksum the bytes
# decide.
home=$homes/in-step folder=$home/.local/share/trovik
user_dir "$home"
stand_in_start "$home"
ran_own "first start in a fresh home" "$folder"
cmp -s "$folder/trovik.sha256" "$stand_in_folder/trovik.sha256" || fail "the first start did not record the installed checksum"
copy=$(stat -c %i "$folder/trovik")
stand_in_start "$home"
ran_own "a start in step" "$folder"
[[ $(stat -c %i "$folder/trovik") == "$copy" ]] || fail "a start in step copied the binary again"
"${as_user[@]}" sh -c 'printf "# changed\n" >>"$1"' - "$folder/trovik"
stand_in_start "$home"
ran_own "a start after the copy changed" "$folder"
cmp -s "$folder/trovik" "$stand_in_folder/trovik" || fail "a copy changed after it was recorded was not replaced"
mv "$stand_in_folder/trovik.sha256" "$scratch/stand-in.sha256"
copy=$(stat -c %i "$folder/trovik")
stand_in_start "$home"
ran_own "a start in step without an installed checksum" "$folder"
[[ $(stat -c %i "$folder/trovik") == "$copy" ]] || fail "without an installed checksum, a copy in step was copied again"
touch -r "$stand_in_folder/trovik" "$scratch/stamp"
printf '# another build\n' >>"$stand_in_folder/trovik"
touch -r "$scratch/stamp" "$stand_in_folder/trovik"
stand_in_start "$home"
cmp -s "$folder/trovik" "$stand_in_folder/trovik" || fail "without an installed checksum, another binary was not copied"
mv "$scratch/stand-in.sha256" "$stand_in_folder/trovik.sha256"
(cd "$stand_in_folder" && sha256sum trovik >trovik.sha256)

# Leftovers of a killed start, .trovik-copy.PID with the launcher's mark, are
# removed when PID is not running (or is the start's own, so an earlier
# start's); so is the one leftover of the 1.0.0 launcher that cannot be a
# user's, its copy of the binary, trovik.new.PID. A running start's folder,
# one without the mark and every other name stay, a user's levels.new.2024/
# among them.
home=$homes/leftovers folder=$home/.local/share/trovik
user_dir "$home"
"${as_user[@]}" mkdir -p "$folder"
"${as_user[@]}" true &
wait $!
dead=$!
"${as_user[@]}" sleep 60 &
running=$!
# Running as the user once setpriv has made way for sleep.
for _ in $(seq 50); do
    [[ $(cat "/proc/$running/comm" 2>/dev/null) == sleep ]] && break
    sleep 0.1
done
removed=(".trovik-copy.$dead/+" "trovik.new.$dead")
kept=(".trovik-copy.$running/+" ".trovik-copy.1$dead/" "levels.new.$dead/" "Trovik.ini.new.$dead"
      "mine.new.$dead" "Trovik.ini.new.backup" "trovik.new.backup" "levels.new.12x/")
for name in "${removed[@]}" "${kept[@]}"; do
    case $name in
    */+) "${as_user[@]}" mkdir -p "$folder/${name%+}copy" &&
        "${as_user[@]}" touch "$folder/${name%+}copy/half" "$folder/${name%+}.made-by-trovik" ;;
    */) "${as_user[@]}" mkdir -p "$folder/$name" && "${as_user[@]}" touch "$folder/$name/half" ;;
    *) "${as_user[@]}" sh -c 'printf "half\n" >"$1"' - "$folder/$name" ;;
    esac
done
# This start's own PID: a marked folder an earlier start of that number left,
# holding a half copy that this start's own copy must not land in.
"${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" sh -c \
    'mkdir -p "$1/.trovik-copy.$$/copy" && touch "$1/.trovik-copy.$$/.made-by-trovik" "$1/.trovik-copy.$$/copy/half" && exec "$2"' \
    - "$folder" "$stand_in/bin/trovik" >/dev/null 2>&1
kill "$running"
for name in "${removed[@]}"; do
    [[ -e $folder/${name%/+} ]] && fail "leftovers: $name was not removed"
done
for name in "${kept[@]}"; do
    [[ -e $folder/${name%/+} ]] || fail "leftovers: $name, not a leftover of a dead start, was removed"
done
# Of the copy folders only the two kept stay: the start's own went with its copies.
copies=$(cd "$folder" && ls -A | grep '^\.trovik-copy\.' | sort | tr '\n' ' ')
[[ $copies == "$(printf '%s\n' ".trovik-copy.1$dead" ".trovik-copy.$running" | sort | tr '\n' ' ')" ]] ||
    fail "leftovers: the copy folders left are $copies"
diff -r "$stand_in_folder/levels" "$folder/levels" >/dev/null || fail "leftovers: the copied levels/ holds more than the installed one"
[[ -z $(find "$folder" -name 'half' -path '*/levels/*') ]] || fail "leftovers: a leftover ended up inside levels/"

# A program folder runs only when no one but the user (and root above it)
# can change it: otherwise the installed editor runs, after one line.
refused_when() { # WHAT REASON CHANGE...: from a folder made by a first start
    local what=$1 reason=$2
    shift 2
    "$@"
    stand_in_start "$home"
    ran_installed "$what" "$reason"
}
fresh() { # a fresh home with its program folder made
    home=$homes/$1 folder=$homes/$1/.local/share/trovik
    user_dir "$home"
    stand_in_start "$home"
    ran_own "first start in $home" "$folder"
}
fresh group-writable-folder
refused_when "a group-writable folder" "$folder is writable by its group or by others" chmod g+w "$folder"
fresh others-writable-binary
refused_when "a binary others can write" "$folder/trovik is writable by its group or by others" chmod o+w "$folder/trovik"
fresh group-writable-home
refused_when "a group-writable home" "$home is writable by its group or by others" chmod g+w "$home"
# Through a link, the folders where it leads count.
open=$scratch/open
mkdir -p "$open"
chmod 777 "$open"
user_dir "$open/share"
fresh linked
"${as_user[@]}" rm -r "$home/.local/share"
"${as_user[@]}" ln -s "$open/share" "$home/.local/share"
refused_when "a folder through a link into a folder others can write" "$(realpath "$open") is writable by its group or by others" true
# Sticky folders (as /tmp) may be writable by all: no one else can move
# what the user put there.
sticky=$scratch/sticky
mkdir -p "$sticky"
chmod 1777 "$sticky"
user_dir "$sticky/mine"
home=$homes/sticky
user_dir "$home"
stand_in_start "$home" XDG_DATA_HOME="$sticky/mine"
ran_own "a folder in a sticky folder" "$sticky/mine/trovik"
if [[ $(id -u) -eq 0 ]]; then
    fresh others-binary
    refused_when "a binary of another user" "$folder/trovik belongs to another user" chown root "$folder/trovik"
    # Another user's trovik folder where XDG_DATA_HOME points.
    shared=$scratch/shared
    mkdir -p "$shared"
    chmod 1777 "$shared"
    cp -r "$stand_in_folder" "$shared/trovik"
    home=$homes/shared
    user_dir "$home"
    stand_in_start "$home" XDG_DATA_HOME="$shared"
    ran_installed "another user's folder in XDG_DATA_HOME" "$shared/trovik belongs to another user"
else
    echo "-- not root: folders and binaries of other users were not tried"
fi

finish
