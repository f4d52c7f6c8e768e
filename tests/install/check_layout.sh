#!/usr/bin/env bash
# Installs trovik into scratch roots, once with `cmake --install` and once from
# the .deb that CPack builds, and checks what a user gets: the program folder,
# the launcher, the desktop entry and AppStream data, the icons, the manual
# pages, the copyright and changelog, the hardened binary, the package's
# control fields and lintian's verdict.
#
# Then, in an X server of its own, it plays an ordinary user with a fresh home
# (the user nobody when it runs as root) who starts the unpacked package's
# launcher: the first start makes the user's program folder; Load Map of a
# sample level and a Save Map under a bare name work there; after the
# installed binary changed, the next start runs the new binary and keeps the
# user's files; without a usable folder of their own the installed editor
# starts, with a one-line explanation.
#
#   check_layout.sh BUILD_DIR CMAKE CPACK
set -uo pipefail
build=$1 cmake=$2 cpack=$3
here=$(cd "$(dirname "$0")" && pwd)
icon_sizes=(32 48 64 128 256)
window_icon_sizes=(32 48 64 128)
main_title='Korvane Diamonds'
scratch=$(mktemp -d)
xvfb=
editor=
cleanup() {
    [[ -z $editor ]] || kill "$editor" 2>/dev/null
    [[ -z $xvfb ]] || kill "$xvfb" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
finish() {
    [[ $failures -eq 0 ]] || { echo "$failures check(s) failed" >&2; exit 1; }
    echo "all checks passed"
    exit 0
}

# A missing tool is named here rather than showing as a later failure.
needed=(file dpkg-deb lintian appstreamcli desktop-file-validate readelf gzip Xvfb xdotool xprop)
[[ $(id -u) -ne 0 ]] || needed+=(setpriv unshare)
for tool in "${needed[@]}"; do
    command -v "$tool" >/dev/null || fail "this test needs the program $tool: scripts/deps.sh installs it"
done
[[ $failures -eq 0 ]] || finish

# "width height" of a PNG, from its IHDR.
png_size() {
    local bytes
    bytes=$(od -An -tu1 -j16 -N8 "$1" | tr -s ' ')
    read -r w1 w2 w3 w4 h1 h2 h3 h4 <<<"$bytes"
    echo "$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4)) $(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))"
}

# Whether a file is compressed as Debian wants: gzip -9 (XFL 2), without the
# original name (FLG bit 3) or a time stamp, so that builds are reproducible.
gzip_9n() {
    local header
    header=$(od -An -tu1 -N9 "$1" | tr -s ' ')
    read -r id1 id2 method flags t1 t2 t3 t4 xfl <<<"$header"
    [[ $id1 == 31 && $id2 == 139 && $method == 8 && $((flags & 8)) == 0 && "$t1$t2$t3$t4" == 0000 && $xfl == 2 ]] &&
        gzip -t "$1"
}

# The text of the one XML element $2 in file $1 (enough for the metainfo).
xml_text() { sed -n "s|.*<$2\( [^>]*\)\?>\(.*\)</$2>.*|\2|p" "$1" | head -n1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# Checks an installed tree; $1 is the prefix inside a scratch root.
check_prefix() {
    local prefix=$1 what=$2
    local folder=$prefix/lib/trovik
    echo "-- $what: $prefix"

    [[ -f $folder/trovik && -x $folder/trovik ]] || fail "$what: no executable $folder/trovik"
    [[ $(od -An -c -N4 "$folder/trovik" | tr -d ' ') == '177ELF' ]] || fail "$what: $folder/trovik is not an ELF binary"
    if readelf -d "$folder/trovik" | grep -qE 'RPATH|RUNPATH'; then
        fail "$what: the installed binary still has a run path: $(readelf -d "$folder/trovik" | grep -E 'RPATH|RUNPATH')"
    fi
    "$here/check_hardening.sh" "$folder/trovik" >/dev/null || fail "$what: the installed binary is not hardened"
    [[ -f $folder/Trovik.ini ]] || fail "$what: no Trovik.ini in the program folder"
    local font
    font=$(sed -n '8{s/\r$//;p}' "$folder/Trovik.ini" 2>/dev/null)
    [[ -n $font && -f $folder/$font ]] || fail "$what: Trovik.ini names the font '$font', which is not in the program folder"

    local levels=("$folder"/levels/*.lvl) level
    [[ ${#levels[@]} -ge 3 && -f ${levels[0]} ]] || fail "$what: fewer than three sample levels in $folder/levels"
    for level in "${levels[@]}"; do
        [[ -f $level ]] || continue
        [[ $(wc -l <"$level") -eq 12 ]] || fail "$what: $level has not 12 lines"
        if grep -qvE $'^([0-9]{3,} : ){15}\r$' "$level"; then
            fail "$what: $level has a line that is not 15 file numbers ending in CR LF"
        fi
    done

    # The launcher: a POSIX shell script (dash runs /bin/sh on Debian).
    local launcher=$prefix/bin/trovik
    if [[ ! -f $launcher || ! -x $launcher ]]; then
        fail "$what: no executable launcher $launcher"
    else
        [[ $(head -n1 "$launcher") == '#!/bin/sh' ]] || fail "$what: the launcher does not start with #!/bin/sh"
        dash -n "$launcher" || fail "$what: dash cannot read the launcher"
    fi

    # Every command has its manual page.
    local command page
    for command in "$prefix"/bin/*; do
        page=$prefix/share/man/man1/${command##*/}.1.gz
        if [[ ! -f $page ]]; then
            fail "$what: no manual page for ${command##*/}"
        else
            gzip_9n "$page" || fail "$what: $page is not compressed with gzip -9n"
        fi
    done

    # The AppStream metadata names the desktop entry, and both the id.
    local metainfos=("$prefix"/share/metainfo/*.metainfo.xml)
    local metainfo=${metainfos[0]} id desktop
    if [[ ${#metainfos[@]} -ne 1 || ! -f $metainfo ]]; then
        fail "$what: not exactly one AppStream file in share/metainfo"
    else
        id=$(xml_text "$metainfo" id)
        [[ ${metainfo##*/} == "$id.metainfo.xml" ]] || fail "$what: $metainfo is not named by its id $id"
        [[ $(xml_text "$metainfo" launchable) == "$id.desktop" ]] || fail "$what: the AppStream file does not launch $id.desktop"
        grep -q "<release version=\"$version\"" "$metainfo" || fail "$what: the AppStream file has no release $version"
        local verdict
        verdict=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1)
        echo "$verdict" | sed 's/^/   appstreamcli: /'
        grep -qE '^[EW]:' <<<"$verdict" && fail "$what: appstreamcli reports errors or warnings"
        desktop=$prefix/share/applications/$id.desktop
        if [[ ! -f $desktop ]]; then
            fail "$what: no desktop entry $id.desktop"
        else
            desktop-file-validate "$desktop" || fail "$what: desktop-file-validate refuses $desktop"
            grep -qx 'Exec=trovik' "$desktop" || fail "$what: the desktop entry does not start the launcher"
            grep -qx 'Icon=trovik' "$desktop" || fail "$what: the desktop entry does not name the icon"
            grep -qE '^Categories=(.*;)?Game;' "$desktop" && fail "$what: the desktop entry files an editor among the games"
        fi
    fi
    local others
    others=$(find "$prefix/share/applications" -name '*.desktop' ! -name "$id.desktop")
    [[ -z $others ]] || fail "$what: desktop entries other than $id.desktop: $others"

    local size icon
    for size in "${icon_sizes[@]}"; do
        icon=$prefix/share/icons/hicolor/${size}x${size}/apps/trovik.png
        if [[ ! -f $icon ]]; then
            fail "$what: no icon $icon"
        elif [[ $(png_size "$icon") != "$size $size" ]]; then
            fail "$what: $icon is $(png_size "$icon"), not $size x $size"
        fi
    done

    local doc=$prefix/share/doc/trovik
    [[ $(head -n1 "$doc/copyright" 2>/dev/null) == 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ]] ||
        fail "$what: no machine-readable $doc/copyright"
    if ! gzip_9n "$doc/changelog.gz" 2>/dev/null; then
        fail "$what: no $doc/changelog.gz compressed with gzip -9n"
    else
        [[ $(gzip -dc "$doc/changelog.gz" | head -n1) == "trovik ($version) "* ]] ||
            fail "$what: the changelog does not start with version $version"
    fi
}

# 1. cmake --install into a scratch root.
DESTDIR=$scratch/destdir "$cmake" --install "$build" --prefix /usr >/dev/null || fail "cmake --install failed"
check_prefix "$scratch/destdir/usr" install

# 2. The .deb: build it, read its control fields, ask lintian, unpack it.
echo "-- cpack (at $SECONDS s)"
if ! (cd "$scratch" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1); then
    cat "$scratch/cpack.log" >&2
    for log in "$scratch"/package/_CPack_Packages/*/DEB/*.log; do
        [[ -f $log ]] && { echo "--- $log" && cat "$log"; } >&2
    done
    fail "cpack failed; its output is above"
    finish
fi
debs=("$scratch"/package/trovik_*.deb)
deb=${debs[0]}
[[ -f $deb ]] || { fail "cpack made no trovik_*.deb"; finish; }
echo "-- package: $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
echo "   Depends: $depends"
for needed in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
    [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] ||
        fail "package: Depends lacks $needed"
done
[[ $(dpkg-deb -f "$deb" Package) == trovik ]] || fail "package: not named trovik"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "package: not version $version"
[[ $(dpkg-deb -f "$deb" Section) != games ]] || fail "package: in the games section, without a game"
[[ $(dpkg-deb -f "$deb" Maintainer) == *'<'*@*'>' ]] || fail "package: the maintainer has no address"
outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -vE '^\./(usr/.*)?$' || true)
[[ -z $outside ]] || fail "package: files outside /usr: $outside"
# lintian refuses nothing but errors; its warnings and notes are shown.
lintian_report=$(lintian --display-info --pedantic "$deb" 2>&1)
echo "$lintian_report" | sed 's/^/   lintian: /'
grep -q '^E: ' <<<"$lintian_report" && fail "package: lintian reports errors"
dpkg-deb -x "$deb" "$scratch/debroot" || fail "dpkg-deb -x failed"
check_prefix "$scratch/debroot/usr" package

# 3. An ordinary user with a fresh home starts the unpacked package's launcher.
root=$scratch/debroot/usr
launcher=$root/bin/trovik
installed=$root/lib/trovik
chmod 755 "$scratch"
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
# The binary the editor runs, as the process sees it.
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
if start HOME="$home"; then
    [[ $(running) == "$folder/trovik" ]] || fail "first start: the editor runs $(running), not $folder/trovik"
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
# sample level and the font; then the installed binary changes, as in an
# upgrade of the package.
sed -i '2s/^65/30/' "$folder/Trovik.ini"
cp "$folder/Trovik.ini" "$scratch/users.ini"
rm "$folder/levels/03_locked_vault.lvl" "$folder/Korvane_Sprites.txt"
printf 'a newer build' >>"$installed/trovik"
echo "-- second start, after the installed binary changed (at $SECONDS s)"
if start HOME="$home"; then
    [[ $(running) == "$folder/trovik" ]] || fail "second start: the editor runs $(running), not $folder/trovik"
    cmp -s "/proc/$editor/exe" "$installed/trovik" || fail "second start: the editor that runs is not the new binary"
    cmp -s "$folder/Trovik.ini" "$scratch/users.ini" || fail "second start: the user's Trovik.ini was overwritten"
    cmp -s "$folder/Korvane_Sprites.txt" "$installed/Korvane_Sprites.txt" || fail "second start: the missing font was not put back"
    [[ -e $folder/levels/03_locked_vault.lvl ]] && fail "second start: a sample level the user removed came back"
    cmp -s "$folder/mine.lvl" "$scratch/base-65.lvl" || fail "second start: the user's level changed"
    base_level 30 66 >"$scratch/base-30.lvl"
    xdotool mousemove --window "$window" 76 517 click 1
    save mine2.lvl && wait_bytes "$folder/mine2.lvl" "$scratch/base-30.lvl"
fi
stop
ls -A "$folder" | grep -F '.new.' && fail "the launcher left temporary files in $folder"
leftovers=$(cd "$home" && find . -mindepth 1 ! -path './.local' ! -path './.local/share' ! -path './.local/share/trovik*')
[[ -z $leftovers ]] || fail "the home holds more than the program folder: $leftovers"

# Without a folder of the user's own, the installed editor starts, and the
# launcher says why in one line.
expect_fallback() {
    local what=$1 reason=$2
    shift 2
    echo "-- $what (at $SECONDS s)"
    if "$@"; then
        [[ $(running) == "$installed/trovik" ]] || fail "$what: the editor runs $(running), not the installed one"
        [[ $(wc -l <"$scratch/stderr") -eq 1 ]] && grep -q "^trovik: $reason; starting the editor installed in " "$scratch/stderr" ||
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
    # A home mounted noexec, in a mount namespace of this test's own.
    noexec=$scratch/home-noexec
    user_dir "$noexec"
    start_noexec() {
        local as_user=(unshare --mount sh -c 'mount -t tmpfs -o noexec,mode=0777 tmpfs "$1" && shift && exec "$@"'
                       - "$noexec" "${as_user[@]}")
        start HOME="$noexec"
    }
    if unshare --mount true 2>/dev/null; then
        expect_fallback "a noexec home" "cannot run programs from $noexec/.local/share/trovik (is it mounted noexec?)" start_noexec
    else
        echo "-- no mount namespace here: the noexec home was not tried"
    fi
fi

finish
