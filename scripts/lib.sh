# Shared by the check scripts: Debian packages, the native build, a scratch folder, and the tally
# of passed and failed checks. Sourced, never run.

SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The native build that the cross builds are compared with (the README's build folder).
NATIVE_BUILD=${KVO2ASCII_NATIVE_BUILD:-$SOURCE_DIR/build}
# The example event file shipped with the sources.
EXAMPLE=$SOURCE_DIR/examples/synthetic_event.kvo

source "$SOURCE_DIR/scripts/packages.sh"

# Jobs of each build and ctest run.
JOBS=${KVO2ASCII_JOBS:-$(nproc)}

# build_native TARGET...: the native build of the given targets, with its tests (a cross check
# runs its end-to-end rows with the native build's runner).
build_native() {
    if [ ! -f "$NATIVE_BUILD/CMakeCache.txt" ] ||
        grep -qx 'KVO2ASCII_TESTS:BOOL=OFF' "$NATIVE_BUILD/CMakeCache.txt"; then
        cmake -S "$SOURCE_DIR" -B "$NATIVE_BUILD" -DKVO2ASCII_TESTS=ON >/dev/null
    fi
    cmake --build "$NATIVE_BUILD" -j "$JOBS" --target "$@" >/dev/null
}

# run_cross_tests FOLDER TOOLCHAIN [CTEST ARGUMENT...]: a release build with a toolchain file,
# the programs linked fully statically (they run with no library of the target beside them),
# and its tests (tests/cross), run by ctest through the toolchain's emulator with the native
# build's end-to-end runner. Its status is ctest's.
run_cross_tests() {
    local folder=$1 toolchain=$2 started=$SECONDS
    shift 2
    build_native kvo2ascii kvo2sac make_event_file make_event_set kvo2ascii_end_to_end_tests
    cmake -S "$SOURCE_DIR" -B "$folder" -DCMAKE_TOOLCHAIN_FILE="$SOURCE_DIR/cmake/$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DKVO2ASCII_TESTS=ON -DKVO2ASCII_LINK=full \
        -DKVO2ASCII_HOST_BUILD="$NATIVE_BUILD" >"$SCRATCH/configure.log" 2>&1 ||
        { cat "$SCRATCH/configure.log"; return 1; }
    grep -E '^-- (End-to-end rows|Link form)' "$SCRATCH/configure.log"
    cmake --build "$folder" -j "$JOBS" >/dev/null
    echo "builds: $((SECONDS - started)) s"
    started=$SECONDS
    local status=0
    ctest --test-dir "$folder" -j "$JOBS" --output-on-failure "$@" || status=$?
    echo "tests: $((SECONDS - started)) s"
    return "$status"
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

# The manual page's section headings, their count, and a pattern for the lines of a rendering
# that show them.
MANUAL_SECTIONS=(NAME SYNOPSIS DESCRIPTION OPTIONS OUTPUT "EXIT STATUS" "EVENT FILE FORMAT" EXAMPLES NOTES)
MANUAL_SECTION_COUNT=${#MANUAL_SECTIONS[@]}
MANUAL_SECTION_LINE="^($(IFS='|'; echo "${MANUAL_SECTIONS[*]}"))\$"

# The usage line, as the manual page's synopsis shows it.
USAGE_LINE='kvo2ascii [ /d /h /? ] InputFile [ OutputFile ]'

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
    sections=$(grep -c -E "$MANUAL_SECTION_LINE" <<<"$rendered" || true)
    if [ ! -s "$SCRATCH/man.err" ] && [ "$sections" -eq "$MANUAL_SECTION_COUNT" ] &&
        grep -qF "$USAGE_LINE" <<<"$rendered"; then
        pass "man -l ${page#$SCRATCH/}: $(wc -l <<<"$rendered") lines, all $MANUAL_SECTION_COUNT sections, the usage line; begins:"
        sed -n '1,8p' <<<"$rendered" | sed 's/^/        | /'
    else
        fail "man -l ${page#$SCRATCH/}: $sections of $MANUAL_SECTION_COUNT sections; $(cat "$SCRATCH/man.err")"
    fi
}

# The entry points of the Python package kvo (pyproject.toml), as importlib.metadata lists them.
EXPECTED_ENTRY_POINTS='console_scripts: kvo = kvo.cli:main
obspy.plugin.waveform: KVO = kvo.obspy_plugin
obspy.plugin.waveform.KVO: isFormat = kvo.obspy_plugin:is_format
obspy.plugin.waveform.KVO: readFormat = kvo.obspy_plugin:read_format'
# The project's version (CMakeLists.txt), which the package's metadata carries.
PROJECT_VERSION=$(sed -n 's/^project([a-z0-9]* VERSION \([0-9.]*\) .*/\1/p' "$SOURCE_DIR/CMakeLists.txt")

# check_python_package WHAT PACKAGE_DIR PYTHON [VARIABLE=VALUE...]: PYTHON, run in examples/
# with the variables set, imports kvo from PACKAGE_DIR/kvo; reads the example, samples as the
# golden dump lists them; finds the metadata kvo-<version> beside the package, with the
# project's version and exactly the entry points above; and writes the example as miniSEED with
# Event.write_mseed. WHAT names the install in the report.
check_python_package() {
    local what=$1 package_dir=$2 python=$3 out listed
    shift 3
    out=$(cd "$SOURCE_DIR/examples" && env PYTHONDONTWRITEBYTECODE=1 "$@" "$python" -c '
import importlib.metadata as metadata, os, tempfile
import kvo
print(os.path.dirname(kvo.__file__))
distribution = metadata.distribution("kvo")
beside = os.path.realpath(distribution.locate_file("kvo/__init__.py")) == os.path.realpath(kvo.__file__)
print(distribution.version, "beside the package" if beside else "elsewhere: " + str(distribution.locate_file("")))
groups = ("console_scripts", "obspy.plugin.waveform", "obspy.plugin.waveform.KVO")
listed = [p for group in groups for p in metadata.entry_points(group=group) if p.dist.name == "kvo"]
# The package declares these and no others.
assert sorted(listed) == sorted(distribution.entry_points), distribution.entry_points
for point in sorted(listed, key=lambda p: (groups.index(p.group), p.name)):
    print(f"{point.group}: {point.name} = {point.value}")
event = kvo.read("synthetic_event.kvo")
with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "ev.mseed")
    try:
        event.write_mseed(path, network="XX", station="TEST", channel="HNZ")
        print("write_mseed", os.path.getsize(path), "bytes")
    except NotImplementedError as error:
        print("write_mseed: NotImplementedError", error)
print(event.header.start_time, event.data.size)
print("\n".join(map(str, event.data.tolist())))' 2>&1) || true
    listed=$(sed '1,/^Data:$/d' "$SOURCE_DIR/tests/golden/synthetic_event_both.txt")
    local points=$(sed -n '3,6p' <<<"$out") mseed=$(sed -n 7p <<<"$out")
    if [ "$(sed -n 1p <<<"$out")" = "$package_dir/kvo" ]; then
        pass "$what: $python imports kvo from ${package_dir#$SCRATCH/}/kvo"
    else
        fail "$what: $python: $(head -n 3 <<<"$out")"
        return
    fi
    if [ "$(sed -n 2p <<<"$out")" = "$PROJECT_VERSION beside the package" ] &&
        [ "$points" = "$EXPECTED_ENTRY_POINTS" ]; then
        pass "$what: importlib.metadata finds kvo $PROJECT_VERSION beside the package, with the entry points $(tr '\n' ';' <<<"$points")"
    else
        fail "$what: the metadata: $(sed -n 2p <<<"$out"); entry points: $(tr '\n' ';' <<<"$points")"
    fi
    if [[ $mseed =~ ^write_mseed\ [0-9]+\ bytes$ ]] && [ "$(cut -d ' ' -f 2 <<<"$mseed")" -gt 0 ] &&
        [ $(($(cut -d ' ' -f 2 <<<"$mseed") % 256)) -eq 0 ]; then
        pass "$what: Event.write_mseed writes the example ($(cut -d ' ' -f 2- <<<"$mseed"), whole records)"
    else
        fail "$what: Event.write_mseed: $mseed"
    fi
    if [ "$(sed -n 8p <<<"$out")" = "2004-09-28 10:21:30+00:00 4000" ] &&
        [ "$(sed '1,8d' <<<"$out")" = "$listed" ]; then
        pass "$what: kvo.read(\"synthetic_event.kvo\") gives $(sed -n 8p <<<"$out") samples, those of tests/golden/synthetic_event_both.txt"
    else
        fail "$what: kvo.read: $(sed -n 8,10p <<<"$out")"
    fi
}

# check_launcher WHAT FILE INTERPRETER: FILE, the command kvo, is an executable script for
# INTERPRETER that runs kvo.cli's main.
check_launcher() {
    if [ -x "$2" ] && [ "$(head -n 1 "$2")" = "#!$3" ] && grep -q '^from kvo\.cli import main$' "$2"; then
        pass "$1: ${2#$SCRATCH/}, an executable script for $3 that runs kvo.cli:main"
    else
        fail "$1: ${2#$SCRATCH/}: $(ls -l "$2" 2>&1; head -n 1 "$2" 2>/dev/null)"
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
