#!/usr/bin/env bash
# Installs trovik into scratch roots, once with `cmake --install` and once from
# the .deb that CPack builds, and checks what a user gets: the program folder,
# the launcher, the desktop entry and AppStream data, the icons, the manual
# pages, the copyright and changelog, the hardened binary, the package's
# control fields and lintian's verdict; the MIME type, thumbnailer and Tiled
# extension of level files. Then an ordinary user with a fresh home starts the
# unpacked package's launcher (user_session.sh), and again after an upgrade to
# a second package built at the same time stamp with other bytes (not
# stripped), as two reproducible builds of different sources are.
#
#   check_layout.sh BUILD_DIR CMAKE CPACK
set -uo pipefail
build=$1 cmake=$2 cpack=$3
here=$(cd "$(dirname "$0")" && pwd)
icon_sizes=(32 48 64 128 256)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch" # the unpacked package is started by another user
# shellcheck source=checks.sh
source "$(dirname "$0")/checks.sh"

# A missing tool is named here rather than showing as a later failure.
declare -A needed=([file]="cpack, to make the .deb" [dpkg-deb]="reading the .deb" [lintian]="checking the .deb"
    [appstreamcli]="checking the AppStream data" [desktop-file-validate]="checking the desktop entry"
    [readelf]="checking the binary" [gzip]="the manual pages" [dash]="checking the launcher"
    [update-mime-database]="checking the MIME type")
for tool in "${!needed[@]}"; do
    command -v "$tool" >/dev/null ||
        fail "this test needs the program $tool (${needed[$tool]}): scripts/deps.sh installs it"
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

# Level files on the desktop: the MIME type (named by the application's id)
# that a scratch MIME database gives *.lvl, the thumbnailer whose Exec line
# draws a sample level with the installed tool, and the Tiled extension.
check_level_files() {
    local prefix=$1 what=$2 id=$3
    local package=$prefix/share/mime/packages/$id.xml mime=$scratch/$what-mime
    if [[ ! -f $package ]]; then
        fail "$what: no MIME type $package"
    else
        mkdir -p "$mime/packages"
        cp /usr/share/mime/packages/freedesktop.org.xml "$package" "$mime/packages/"
        update-mime-database "$mime" || fail "$what: update-mime-database refuses $package"
        grep -qx 'application/x-trovik-level text/plain' "$mime/subclasses" ||
            fail "$what: level files are not a kind of text/plain"
        grep -qx '50:application/x-trovik-level:\*\.lvl' "$mime/globs2" ||
            fail "$what: the MIME database does not give *.lvl the type application/x-trovik-level"
    fi

    local thumbnailer=$prefix/share/thumbnailers/trovik.thumbnailer
    if [[ ! -f $thumbnailer ]]; then
        fail "$what: no thumbnailer $thumbnailer"
    else
        local try exec types words=() word picture=$scratch/$what-thumbnail.png
        try=$(sed -n 's/^TryExec=//p' "$thumbnailer")
        exec=$(sed -n 's/^Exec=//p' "$thumbnailer")
        types=$(sed -n 's/^MimeType=//p' "$thumbnailer")
        [[ -x $prefix/bin/$try ]] || fail "$what: the thumbnailer tries $try, which is not in $prefix/bin"
        [[ ";$types" == *";application/x-trovik-level;"* ]] || fail "$what: the thumbnailer is not for level files"
        # As a host runs it: words first, then %s, %u and %o in each.
        read -ra words <<<"$exec"
        for word in "${!words[@]}"; do
            words[word]=${words[word]//%s/128}
            words[word]=${words[word]//%u/file://$prefix/lib/trovik/levels/01_first_steps.lvl}
            words[word]=${words[word]//%o/$picture}
        done
        env -i HOME="$scratch/no-home" PATH="$prefix/bin:/usr/bin:/bin" "${words[@]}" ||
            fail "$what: the thumbnailer's Exec line failed"
        [[ -f $picture && $(png_size "$picture") == "128 102" ]] || fail "$what: the thumbnail is not 128 x 102"
    fi

    local extension=$prefix/share/trovik/tiled/trovik.js
    grep -q 'tiled.registerMapFormat("trovik",' "$extension" 2>/dev/null ||
        fail "$what: no Tiled extension $extension registering the format trovik"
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
    "$here/check_hardening.sh" "$folder/trovik" >/dev/null || fail "$what: the installed binary is not hardened"
    # The launcher compares the user's copy by this checksum of the file
    # installed, stripped or not.
    (cd "$folder" && sha256sum --quiet --strict -c trovik.sha256 2>/dev/null) ||
        fail "$what: $folder/trovik.sha256 is not the installed binary's checksum"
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

    # The level tool finds the installed program folder by itself, from an
    # empty environment and a home that holds no folder of the user's own.
    local tool=$prefix/bin/trovik-level picture=$scratch/$what-level.png
    if [[ ! -f $tool || ! -x $tool ]]; then
        fail "$what: no executable $tool"
    else
        "$here/check_hardening.sh" "$tool" >/dev/null || fail "$what: trovik-level is not hardened"
        [[ $("$tool" --version) == "trovik-level $version" ]] || fail "$what: trovik-level --version does not say $version"
        env -i HOME="$scratch/no-home" "$tool" render "$folder/levels/01_first_steps.lvl" -o "$picture" ||
            fail "$what: trovik-level could not render a sample level without --folder"
        [[ -f $picture && $(png_size "$picture") == "480 384" ]] || fail "$what: trovik-level's picture is not 480 x 384"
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

    check_level_files "$prefix" "$what" "$id"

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
# Built reproducibly: every file gets this time stamp (any fixed time).
export SOURCE_DATE_EPOCH=1765929600
package() { # OUTPUT_DIR CPACK_OPTIONS...
    local output=$1
    shift
    if ! (cd "$scratch" && "$cpack" -G DEB "$@" --config "$build/CPackConfig.cmake" -B "$output" >"$scratch/cpack.log" 2>&1); then
        cat "$scratch/cpack.log" >&2
        for log in "$output"/_CPack_Packages/*/DEB/*.log; do
            [[ -f $log ]] && { echo "--- $log" && cat "$log"; } >&2
        done
        fail "cpack failed; its output is above"
        finish
    fi
}
echo "-- cpack (at $SECONDS s)"
package "$scratch/package"
debs=("$scratch"/package/trovik_*.deb)
deb=${debs[0]}
[[ -f $deb ]] || { fail "cpack made no trovik_*.deb"; finish; }
echo "-- package: $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
echo "   Depends: $depends"
for needed in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins zlib1g libexpat1 libspng0; do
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

# 3. An ordinary user with a fresh home starts the unpacked package's
# launcher, before and after an upgrade to the second package.
echo "-- cpack, a build with other bytes at the same time stamp (at $SECONDS s)"
package "$scratch/rebuild" -D CPACK_STRIP_FILES=OFF
rebuilt=("$scratch"/rebuild/trovik_*.deb)
dpkg-deb -x "${rebuilt[0]}" "$scratch/rebuiltroot" || fail "dpkg-deb -x of the second package failed"
"$here/user_session.sh" --upgrade "$scratch/rebuiltroot/usr" "$scratch/debroot/usr" "$version" ||
    fail "the user's session failed"

finish
