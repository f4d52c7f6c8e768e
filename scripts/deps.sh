#!/usr/bin/env bash
# Installs the Debian packages that building, running, testing and packaging
# trovik need. Does nothing when they are all present. Installs as root, or
# through sudo; without either it says what to run as root.
set -euo pipefail

packages=(
    # build; the format every checked-in C++ file is held to (git lists them)
    cmake make g++ qt6-base-dev libgtest-dev libbenchmark-dev clang-format git
    # a font for the window's texts
    fonts-dejavu-core
    # the lower-case table test compares with the Unicode data
    unicode-data
    # access lists on files, for the saving tests; their system call filters;
    # strace, which slows one of two saves at once
    acl libseccomp-dev strace
    # the end-to-end tests in a real X server
    xvfb xauth xdotool x11-utils imagemagick python3
    # ... and what a screen reader gets, through AT-SPI on a bus of their own
    dbus-daemon at-spi2-core python3-pyatspi
    # the package (.deb with computed dependencies: CPack needs file) and its
    # install test
    dpkg-dev file desktop-file-utils appstream lintian
    # scripts/measure_startup.sh
    libx11-dev libxdamage-dev pkg-config
    # bench/leveltool_bench.py: the memory of a refused import
    time
    # the fuzz targets (libFuzzer comes with clang's runtime libraries)
    clang libclang-rt-14-dev
    # trovik-level: PNG through libspng, TMX through expat and zlib, Tiled's JSON
    # maps through nlohmann-json; Tiled (tmxrasterizer, tiled --export-map) is
    # the independent client of its tests; man checks its manual page
    libspng-dev zlib1g-dev libexpat1-dev nlohmann-json3-dev tiled man-db
    # level files on the desktop: the MIME type's tests ask update-mime-database
    # and GIO (gio); strace (above) sees every file the thumbnailer touches
    shared-mime-info libglib2.0-bin
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
        echo "scripts/deps.sh: packages are missing; as root, run: apt-get install ${missing[*]}" >&2
        exit 1
    fi
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
