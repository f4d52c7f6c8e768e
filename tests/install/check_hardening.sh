#!/usr/bin/env bash
# Checks that each ELF program named is built hardened: a position-independent
# executable, a stack protector, a relocation table made read-only and bound
# at start (full RELRO, BIND_NOW), stack-clash probes, and indirect-branch
# landing pads. Prints one line per program; exits 1 when one lacks any of
# them.
#
#   check_hardening.sh PROGRAM...
#
# Stack clash: no instruction moves the stack pointer by more than a page at
# once; with -fstack-clash-protection a larger frame is taken a page at a
# time, each page touched. (Frames of a size known only at run time are
# probed in a loop, which only shows where such a frame exists.)
# Landing pads (-fcf-protection): every function of the program's namespace
# that can be called from elsewhere starts with ENDBR64. This needs the
# symbol table, so a stripped program is not checked for it, and says so.
# The CET note itself cannot be checked: the linker keeps it only when every
# input has it, and Debian 12's C library start-up files do not.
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
    # One pass over the code: "move ADDRESS OPERATION AMOUNT" for each
    # constant move of the stack pointer, and "pad NAME yes|no" for each
    # global or weak function, both in the program's own namespace when the
    # program has its symbol table (the sanitizers' and libFuzzer's run-time
    # libraries are linked in but not built here), else in all the code.
    # The landing pad is read from the bytes (F3 0F 1E FA), at the start or
    # where a first jump leads: clang's UndefinedBehaviorSanitizer puts a jump
    # over type data first, which the disassembler reads as instructions.
    facts=$(awk -F '\t' '
        !code { if ($0 == "end of symbols") code = 1; else { split($0, f, " "); if (f[2] ~ /^[TW]$/) { global[f[3]] = 1; symbols = 1 } }
                next }
        function hex(s,  i, v) { v = 0; for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1; return v }
        function finish(  at) {
            if (!pad) return
            at = bytes ~ /^f30f1efa/ ? 1 : (hop >= 0 && substr(bytes, 2 * hop + 1, 8) == "f30f1efa")
            print "pad", name, (at ? "yes" : "no")
            pad = 0
        }
        /^[0-9a-f]+ <.*>:$/ {
            finish()
            name = $0; sub(/^[0-9a-f]+ </, "", name); sub(/>:$/, "", name)
            entry = $0; sub(/ .*/, "", entry)
            ours = name ~ /^_ZZ?N[rVKRO]*6trovik/
            pad = ours && (name in global); bytes = ""; hop = -1; first = 1
            next
        }
        /^ *[0-9a-f]+:/ {
            address = $1; sub(/:$/, "", address); sub(/^ +/, "", address)
            if (pad && length(bytes) < 32) { raw = $2; gsub(/ /, "", raw); bytes = bytes raw }
            if (NF < 3) next
            split($3, instruction, " +")
            if (pad && first && instruction[1] == "jmp") hop = hex(instruction[2]) - hex(entry)
            first = 0
            if ((ours || !symbols) && instruction[1] ~ /^(sub|add)$/ && instruction[2] ~ /^rsp,0x/)
                print "move", address, instruction[1], substr(instruction[2], 5)
        }
        END { finish() }' <(nm --defined-only "$program" 2>/dev/null; echo "end of symbols") <(objdump -d -M intel "$program"))
    big=()
    while read -r _ address operation amount; do
        # 64-bit arithmetic: "add rsp,0xff...f000" takes 4096 bytes.
        [[ $operation == add ]] && amount=$((-amount)) || amount=$((amount))
        ((amount > 4096)) && big+=("$address")
    done < <(grep '^move ' <<<"$facts")
    [[ ${#big[@]} -eq 0 ]] || missing+=("stack-clash probes (one move of more than a page at ${big[*]:0:4})")
    note=""
    if [[ $(readelf -SW "$program") != *' .symtab '* ]]; then
        note=" (stripped: landing pads not checked)"
    else
        pads=$(grep -c '^pad ' <<<"$facts") bare=$(grep -c '^pad .* no$' <<<"$facts")
        if ((pads == 0)); then
            missing+=("landing pads (no function of namespace trovik found)")
        elif ((bare > 0)); then
            missing+=("landing pads ($bare of $pads functions start without ENDBR64)")
        fi
    fi
    if [[ ${#missing[@]} -eq 0 ]]; then
        echo "hardened: $program$note"
    else
        lacks=$(printf '; %s' "${missing[@]}")
        echo "FAIL: $program lacks: ${lacks#; }" >&2
        status=1
    fi
done
exit $status
