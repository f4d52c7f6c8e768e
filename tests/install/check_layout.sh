#!/usr/bin/env bash
# Installs trovik into scratch roots, once with `cmake --install` and once from
# the .deb that CPack builds, and checks what a user gets: the program folder,
# the launcher and helper, the desktop entry, the icons and the package's
# declared dependencies. When Xvfb is at hand, it also starts the installed
# launcher from another folder and waits for the editor's window.
#
#   check_layout.sh BUILD_DIR CMAKE CPACK
set -uo pipefail
build=$1 cmake=$2 cpack=$3
icon_sizes=(32 48 64 128 256)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# "width height" of a PNG, from its IHDR.
png_size() {
    local bytes
    bytes=$(od -An -tu1 -j16 -N8 "$1" | tr -s ' ')
    read -r w1 w2 w3 w4 h1 h2 h3 h4 <<<"$bytes"
    echo "$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4)) $(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))"
}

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

    local launcher=$prefix/bin/trovik
    if [[ ! -L $launcher ]]; then
        fail "$what: $launcher is not a symbolic link"
    else
        [[ $(readlink "$launcher") != /* ]] || fail "$what: the launcher points to an absolute path, which breaks in a scratch root"
        [[ $(readlink -f "$launcher") == $(readlink -f "$folder/trovik") ]] ||
            fail "$what: the launcher leads to $(readlink -f "$launcher"), not to the program folder's binary"
    fi

    local helper=$prefix/bin/trovik-make-folder own=$scratch/own-$what
    if [[ ! -x $helper ]]; then
        fail "$what: no helper $helper"
    else
        HOME=$scratch/home "$helper" "$own" >/dev/null || fail "$what: the helper failed to make $own"
        diff -r "$folder" "$own" >/dev/null || fail "$what: the folder the helper made differs from the program folder"
        [[ -w $own/Trovik.ini ]] || fail "$what: the copied Trovik.ini is not writable"
        if HOME=$scratch/home "$helper" "$own" 2>/dev/null; then
            fail "$what: the helper copied over a folder that exists"
        fi
    fi

    local desktop=$prefix/share/applications/trovik.desktop
    if [[ ! -f $desktop ]]; then
        fail "$what: no desktop entry"
    else
        desktop-file-validate "$desktop" || fail "$what: desktop-file-validate refuses $desktop"
        grep -qx 'Exec=trovik' "$desktop" || fail "$what: the desktop entry does not start the launcher"
        grep -qx 'Icon=trovik' "$desktop" || fail "$what: the desktop entry does not name the icon"
    fi

    local size icon
    for size in "${icon_sizes[@]}"; do
        icon=$prefix/share/icons/hicolor/${size}x${size}/apps/trovik.png
        if [[ ! -f $icon ]]; then
            fail "$what: no icon $icon"
        elif [[ $(png_size "$icon") != "$size $size" ]]; then
            fail "$what: $icon is $(png_size "$icon"), not $size x $size"
        fi
    done
}

# 1. cmake --install into a scratch root.
DESTDIR=$scratch/destdir "$cmake" --install "$build" --prefix /usr >/dev/null || fail "cmake --install failed"
check_prefix "$scratch/destdir/usr" install

# 2. The .deb: build it, read its control fields, unpack it.
(cd "$scratch" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1) ||
    { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
debs=("$scratch"/package/trovik_*.deb)
deb=${debs[0]}
if [[ ! -f $deb ]]; then
    fail "cpack made no trovik_*.deb"
else
    echo "-- package: $(basename "$deb")"
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "   Depends: $depends"
    for needed in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
        [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] ||
            fail "package: Depends lacks $needed"
    done
    [[ $(dpkg-deb -f "$deb" Package) == trovik ]] || fail "package: not named trovik"
    outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -vE '^\./(usr/.*)?$' || true)
    [[ -z $outside ]] || fail "package: files outside /usr: $outside"
    dpkg-deb -x "$deb" "$scratch/debroot" || fail "dpkg-deb -x failed"
    check_prefix "$scratch/debroot/usr" package
fi

# 3. The unpacked launcher, started from another folder, finds its
# configuration and font: a failure there would show an error box titled
# "trovik" before the main window.
if [[ -x $scratch/debroot/usr/bin/trovik ]] && command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
    cat >"$scratch/start.sh" <<'START'
cd /
"$1" 2>/dev/null &
editor=$!
result=1
for _ in $(seq 150); do
    if xdotool search --onlyvisible --name '^trovik$' >/dev/null 2>&1; then result=2; break; fi
    if xdotool search --onlyvisible --name '^Korvane Diamonds$' >/dev/null 2>&1; then result=0; break; fi
    sleep 0.1
done
kill $editor
exit $result
START
    # A display number of its own, away from other test runs on the machine;
    # a second try if the server could not start.
    for try in 1 2; do
        XDG_RUNTIME_DIR=$scratch xvfb-run -a -n $((200 + RANDOM % 600)) \
            bash "$scratch/start.sh" "$scratch/debroot/usr/bin/trovik"
        result=$?
        [[ $result -eq 1 && $try -eq 1 ]] || break
    done
    case $result in
    0) echo "-- the unpacked launcher opened the editor's window" ;;
    2) fail "the unpacked editor showed a start-up error box" ;;
    *) fail "the unpacked editor showed no window within 15 s" ;;
    esac
else
    echo "-- no xvfb-run or xdotool: the unpacked launcher was not started"
fi

[[ $failures -eq 0 ]] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "all checks passed"
