#!/usr/bin/env bash
# Checks that each ELF program named is built hardened: a position-independent
# executable, a stack protector, and a relocation table made read-only and
# bound at start (full RELRO, BIND_NOW). Prints one line per program; exits 1
# when one lacks any of them.
#
#   check_hardening.sh PROGRAM...
#
# The checked library calls of _FORTIFY_SOURCE cannot be checked here: a
# program only shows them when one of its calls has a buffer of a size known
# when compiling, and the editor's reads and copies all go into buffers sized
# at run time.
set -uo pipefail
status=0
for program in "$@"; do
    missing=()
    header=$(readelf -hW "$program" 2>&1) || { echo "FAIL: $program: not an ELF file" >&2; status=1; continue; }
    dynamic=$(readelf -dW "$program") symbols=$(readelf --dyn-syms -W "$program")
    segments=$(readelf -lW "$program")
    grep -q 'Type: *DYN' <<<"$header" && grep -q 'FLAGS_1.*PIE' <<<"$dynamic" || missing+=("PIE")
    grep -q '__stack_chk_fail' <<<"$symbols" || missing+=("stack protector")
    grep -q 'GNU_RELRO' <<<"$segments" || missing+=("RELRO")
    grep -qE 'FLAGS.*BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic" || missing+=("BIND_NOW")
    if [[ ${#missing[@]} -eq 0 ]]; then
        echo "hardened: $program"
    else
        echo "FAIL: $program lacks: ${missing[*]}" >&2
        status=1
    fi
done
exit $status
