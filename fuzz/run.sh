#!/usr/bin/env bash
# Runs every fuzz target of a TROVIK_FUZZ build for a fixed time each and
# fails on the first finding.
#
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET...]
#
# Each target starts from its seeds (fuzz/corpus/<target> and, for the
# readers, the sample data) copied into BUILD_DIR/fuzz-work/<target>, where
# new inputs and any crashing input are kept; the repository is not written.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=$2
shift 2
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(config font level save text tmx tmj)

# Saving a level syncs the file to disk; a memory-backed folder keeps that cheap.
if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then
    export TMPDIR=/dev/shm
fi

for target in "${targets[@]}"; do
    work=$build/fuzz-work/$target
    mkdir -p "$work/corpus" "$work/artifacts"
    cp "$repo/fuzz/corpus/$target/"* "$work/corpus/"
    case $target in
        config) cp "$repo/data/Trovik.ini" "$work/corpus/sample_Trovik.ini" ;;
        font) cp "$repo/data/Korvane_Sprites.txt" "$work/corpus/sample_font" ;;
    esac
    # A save is written in pieces past its 64 KiB buffer: inputs must reach that
    # far. A dictionary of the format's words, where there is one.
    options=()
    [[ $target == save ]] && options+=(-max_len=262144)
    [[ -f $repo/fuzz/$target.dict ]] && options+=(-dict="$repo/fuzz/$target.dict")
    echo "== $target: ${seconds} s"
    "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
        "${options[@]}" -artifact_prefix="$work/artifacts/" "$work/corpus" 2>&1 | tail -n 25
    status=${PIPESTATUS[0]}
    if [[ $status -ne 0 ]]; then
        echo "$target: finding (exit $status); the input is in $work/artifacts/" >&2
        exit 1
    fi
done
