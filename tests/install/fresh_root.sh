#!/usr/bin/env bash
# Proves the set-up on a fresh machine: in a minimal Debian 12 root, as root,
# with an empty environment and no display, from a clean clone of the current
# branch, runs the README's test command and .ci/run, then builds the package
# as the README's Installing section does, installs it with apt and lets an
# ordinary user with a fresh home start it (user_session.sh).
#
#   tests/install/fresh_root.sh ROOT
#
# Run it as root on a Debian machine. ROOT is made with debootstrap when it
# does not exist (from the mirror apt uses here), and is kept afterwards, so a
# second run reuses it; the clone in ROOT/root/trovik is made anew each time.
# Takes an hour or more: it builds everything three times.
set -euo pipefail
[[ $(id -u) -eq 0 ]] || { echo "fresh_root.sh: run it as root" >&2; exit 2; }
root=$(realpath -m "$1")
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
branch=$(git -C "$repo" rev-parse --abbrev-ref HEAD)

if [[ ! -d $root/usr ]]; then
    mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n1)
    [[ -n $mirror ]] || mirror=$(awk '$1 == "deb" {print $2; exit}' /etc/apt/sources.list)
    command -v debootstrap >/dev/null || apt-get install -y debootstrap
    debootstrap --variant=minbase bookworm "$root" "$mirror"
fi
# apt inside reaches the network as the host does.
cp /etc/resolv.conf "$root/etc/resolv.conf"
if compgen -G '/etc/apt/sources.list.d/*.sources' >/dev/null; then
    rm -f "$root/etc/apt/sources.list"
    cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/"
fi

mounted=()
unmount() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" || umount -l "${mounted[i]}"; done
}
trap unmount EXIT
mount_in() { # PATH MOUNT-ARGUMENTS...
    local path=$root/$1
    shift
    mkdir -p "$path"
    mount "$@" "$path"
    mounted+=("$path")
}
# The root is a mount point of its own, as / is on a machine: mount
# namespaces (the user's session tries homes on file systems of their own)
# need one.
mount_in . --bind "$root"
mount_in proc -t proc proc
mount_in sys -t sysfs sys
mount_in dev/pts --bind /dev/pts
mount_in dev/shm -t tmpfs -o mode=1777 tmpfs

rm -rf "$root/root/trovik"
git clone --quiet --branch "$branch" "$repo" "$root/root/trovik"
echo "== $(git -C "$root/root/trovik" log --oneline -1)"

inside() {
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c "cd /root/trovik && $1"
}
timed() {
    local started=$SECONDS
    echo "== $1"
    inside "$2"
    echo "== $1: passed in $((SECONDS - started)) s"
}
timed "the README's test command" \
    'scripts/deps.sh && cmake -S . -B build && cmake --build build -j"$(nproc)" && ctest --test-dir build --output-on-failure'
timed ".ci/run" 'bash .ci/run'
timed "the package, installed with apt, started by an ordinary user" \
    '(cd build && cpack) && apt-get install -y ./build/trovik_*.deb &&
     tests/install/user_session.sh --keep-installed /usr "$(dpkg-query -W -f="\${Version}" trovik)"'
