# Sourced by the install tests: checks that fail are counted, not fatal, so
# that one run reports every failure.
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# Exits 1 when any check failed, else 0 after saying $passed.
passed=${passed:-all checks passed}
finish() {
    [[ $failures -eq 0 ]] || { echo "$failures check(s) failed" >&2; exit 1; }
    echo "$passed"
    exit 0
}
