# Shared by the check scripts: Debian packages, the native build, a scratch folder, and the tally
# of passed and failed checks. Sourced, never run.

SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The native build that the cross builds are compared with (the README's build folder).
NATIVE_BUILD=${KVO2ASCII_NATIVE_BUILD:-$SOURCE_DIR/build}

source "$SOURCE_DIR/scripts/packages.sh"

# build_native TARGET...: the native build of the given targets (configured when missing).
build_native() {
    if [ ! -f "$NATIVE_BUILD/CMakeCache.txt" ]; then
        cmake -S "$SOURCE_DIR" -B "$NATIVE_BUILD" >/dev/null
    fi
    cmake --build "$NATIVE_BUILD" -j --target "$@" >/dev/null
}

# build_cross FOLDER TOOLCHAIN TARGET...: a release build with a toolchain file, no tests, the
# program linked fully statically (it runs with no library of the target beside it).
build_cross() {
    local folder=$1 toolchain=$2
    shift 2
    cmake -S "$SOURCE_DIR" -B "$folder" -DCMAKE_TOOLCHAIN_FILE="$SOURCE_DIR/cmake/$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DKVO2ASCII_TESTS=OFF -DKVO2ASCII_LINK=full >/dev/null
    cmake --build "$folder" -j --target "$@" >/dev/null
}

# A scratch folder for the run, removed on exit after any cleanup the script registers.
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/kvo2ascii-check.XXXXXX")
CLEANUP=()
remove_scratch() {
    local step
    for step in "${CLEANUP[@]}"; do eval "$step"; done
    rm -rf "$SCRATCH"
}
trap remove_scratch EXIT

# check_dump BINARY MODE_ARGUMENT GOLDEN: runs BINARY on the example from inside examples/ and
# compares what it prints with tests/golden/GOLDEN.
check_dump() {
    local binary=$1 golden=$SOURCE_DIR/tests/golden/$3 status=0
    (cd "$SOURCE_DIR/examples" && "$binary" ${2:+"$2"} synthetic_event.kvo) >"$SCRATCH/dump.txt" ||
        status=$?
    if [ "$status" -eq 0 ] && cmp -s "$SCRATCH/dump.txt" "$golden"; then
        pass "${binary#$SCRATCH/} ${2:+$2 }synthetic_event.kvo: status 0, $(wc -l <"$golden") lines identical to tests/golden/$3"
    else
        fail "${binary#$SCRATCH/} ${2:+$2 }synthetic_event.kvo: status $status, $(cmp "$SCRATCH/dump.txt" "$golden" 2>&1 || true)"
    fi
}

# check_page PAGE: groff -ww finds nothing to warn about, man -l renders it with its sections.
# A PAGE ending in .gz is read through gzip -dc.
check_page() {
    local page=$1 warnings rendered
    if [[ $page == *.gz ]]; then
        warnings=$(gzip -dc "$page" | groff -ww -z -man 2>&1)
    else
        warnings=$(groff -ww -z -man "$page" 2>&1)
    fi
    if [ -z "$warnings" ]; then
        pass "groff -ww -z -man ${page#$SCRATCH/}: no warnings"
    else
        fail "groff -ww -z -man ${page#$SCRATCH/}: $warnings"
    fi
    rendered=$(MANWIDTH=80 man --warnings -l -P cat "$page" 2>"$SCRATCH/man.err")
    local sections
    sections=$(grep -c -E '^(NAME|SYNOPSIS|DESCRIPTION|OPTIONS|OUTPUT|EXIT STATUS|EVENT FILE FORMAT|EXAMPLES|NOTES)$' <<<"$rendered" || true)
    if [ ! -s "$SCRATCH/man.err" ] && [ "$sections" -eq 9 ] &&
        grep -qF 'kvo2ascii [ /d /h /? ] InputFile [ OutputFile ]' <<<"$rendered"; then
        pass "man -l ${page#$SCRATCH/}: $(wc -l <<<"$rendered") lines, all 9 sections, the usage line; begins:"
        sed -n '1,8p' <<<"$rendered" | sed 's/^/        | /'
    else
        fail "man -l ${page#$SCRATCH/}: $sections of 9 sections; $(cat "$SCRATCH/man.err")"
    fi
}

PASSED=0
FAILED=0
pass() { PASSED=$((PASSED + 1)); echo "ok    $*"; }
fail() { FAILED=$((FAILED + 1)); echo "FAIL  $*"; }

# Prints the tally and ends the script, with status 1 when any check failed.
finish() {
    echo "$PASSED passed, $FAILED failed"
    [ "$FAILED" -eq 0 ]
    exit
}
