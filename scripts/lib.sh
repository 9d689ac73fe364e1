# Shared by the check scripts: Debian packages, the native build, a scratch folder, and the tally
# of passed and failed checks. Sourced, never run.

SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The native build that the cross builds are compared with (the README's build folder).
NATIVE_BUILD=${KVO2ASCII_NATIVE_BUILD:-$SOURCE_DIR/build}
# The example event file shipped with the sources.
EXAMPLE=$SOURCE_DIR/examples/synthetic_event.kvo

source "$SOURCE_DIR/scripts/packages.sh"

# build_native TARGET...: the native build of the given targets. A build folder made here is
# configured without the tests, which need GoogleTest; the README's test command turns them on.
build_native() {
    if [ ! -f "$NATIVE_BUILD/CMakeCache.txt" ]; then
        cmake -S "$SOURCE_DIR" -B "$NATIVE_BUILD" -DKVO2ASCII_TESTS=OFF >/dev/null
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
    # The stubs and the mark of a typed package, as python/kvo has them, beside the package.
    local typed missing=""
    for typed in $(cd "$SOURCE_DIR/python/kvo" && ls ./*.pyi py.typed); do
        cmp -s "$package_dir/kvo/$typed" "$SOURCE_DIR/python/kvo/$typed" || missing+=" ${typed#./}"
    done
    if [ -z "$missing" ]; then
        pass "$what: the stubs and py.typed beside the package, as python/kvo has them"
    else
        fail "$what: not beside the package as python/kvo has them:$missing"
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

# The case runner of the cross checks: one command line run by the native build and by the build
# under test, each in a fresh copy of the same inputs, and the two runs compared. A script sets
# first:
#   CASE_INPUTS     the folder each run starts from a copy of (cp -a: hard links in it stay links)
#   REFERENCE       the native build's command (an array), REFERENCE_NAME its name ("Linux")
#   CANDIDATE       the command of the build under test (an array: wine X.exe, qemu-s390x X),
#                   CANDIDATE_NAME its name
# and defines same_text CANDIDATE_FILE REFERENCE_FILE, which prints how the candidate's text
# differs from the native build's and nothing when it is right, and describe_text FILE, a few
# words on a right text for the summary.
case_number=0

# shorten TEXT: TEXT, or for a long one its ends and its length, for a line of the report.
shorten() {
    if [ ${#1} -le 72 ]; then
        echo "$1"
    else
        echo "${1:0:30}...${1: -30} (${#1} characters)"
    fi
}

# lay_out FOLDER: a fresh copy of the inputs.
lay_out() {
    cp -a "$CASE_INPUTS" "$1"
}

# run_in FOLDER COMMAND...: runs COMMAND in FOLDER, standard error into FOLDER.stderr and
# standard output into FOLDER.stdout, or where STDOUT_TO says: ">>FILE" appended to FILE,
# "<>FILE" FILE opened for reading and writing, "&>>FILE" and "&<>FILE" the same with standard
# error on it too (2>&1), "closed" no standard output. Returns its status.
run_in() {
    local folder=$1
    shift
    : >"$folder.stdout"
    case ${STDOUT_TO:-} in
        '>>'*) (cd "$folder" && exec "$@" >>"${STDOUT_TO#>>}") ;;
        '<>'*) (cd "$folder" && exec "$@" 1<>"${STDOUT_TO#<>}") ;;
        '&>>'*) (cd "$folder" && exec "$@" >>"${STDOUT_TO#&>>}" 2>&1) ;;
        '&<>'*) (cd "$folder" && exec "$@" 1<>"${STDOUT_TO#&<>}" 2>&1) ;;
        closed) (cd "$folder" && exec "$@" >&-) ;;
        '') (cd "$folder" && exec "$@") >"$folder.stdout" ;;
        *) echo "run_in: STDOUT_TO=$STDOUT_TO" >&2; return 99 ;;
    esac 2>"$folder.stderr"
}

# The inputs' names and sums, taken at the first run, so CASE_INPUTS stays as it is from then on.
note_inputs() {
    [ ! -f "$SCRATCH/inputs.md5" ] || return 0
    (cd "$CASE_INPUTS" && find . | sort) >"$SCRATCH/inputs.names"
    (cd "$CASE_INPUTS" && find . -type f -print0 | sort -z | xargs -0 md5sum) >"$SCRATCH/inputs.md5"
}

# changed_inputs FOLDER EXCEPT: the files of the inputs that FOLDER no longer holds as they were,
# leaving out EXCEPT (the output file the run writes). One md5sum a folder keeps the runs quick.
changed_inputs() {
    local folder=$1
    skip="./$2" awk 'substr($0, 35) != ENVIRON["skip"]' "$SCRATCH/inputs.md5" >"$folder.md5"
    (cd "$folder" && md5sum --quiet -c "$folder.md5" 2>/dev/null || true) | sed -n 's|^\./\(.*\): FAILED.*|\1|p'
}

# other_names FOLDER EXPECTED: the names FOLDER holds that the list EXPECTED does not, and those
# it lacks (marked "-").
other_names() {
    (cd "$1" && find . | sort) | comm -3 - "$2" | sed -e 's|^\t|-|' -e 's|^\(-\?\)\./|\1|' | tr '\n' ' '
}

# run_case NAME OUTPUT ARGUMENT...: OUTPUT is "-" when the run writes no output file, FILE (a
# path as given) for an output file that both builds must write or neither, and "kept:FILE" for
# one that the run must leave as it was. An argument @FULL@ stands for a relative path to
# /dev/full; STDOUT_TO, set for the call, sends standard output elsewhere (see run_in). Both
# runs must end in the same status and print the same standard output and standard error; each
# folder then holds its inputs, with their bytes, and the output written, nothing else.
run_case() {
    local name=$1 output=$2
    shift 2
    case_number=$((case_number + 1))
    local reference_dir=$SCRATCH/reference/$case_number candidate_dir=$SCRATCH/candidate/$case_number
    mkdir -p "$SCRATCH/reference" "$SCRATCH/candidate"
    lay_out "$reference_dir"
    lay_out "$candidate_dir"
    local full argument arguments=()
    full=$(realpath --relative-to="$reference_dir" /dev/full)
    for argument in "$@"; do arguments+=("${argument/@FULL@/$full}"); done

    local reference_status=0 candidate_status=0
    run_in "$reference_dir" "${REFERENCE[@]}" "${arguments[@]}" || reference_status=$?
    run_in "$candidate_dir" "${CANDIDATE[@]}" "${arguments[@]}" || candidate_status=$?

    local problems=() difference stream
    [ "$reference_status" -eq "$candidate_status" ] ||
        problems+=("status $candidate_status on $CANDIDATE_NAME, $reference_status on $REFERENCE_NAME")
    local summary="status $reference_status on both"
    for stream in stdout stderr; do
        difference=$(same_text "$candidate_dir.$stream" "$reference_dir.$stream")
        if [ -n "$difference" ]; then
            problems+=("$stream: $difference")
        elif [ "$stream" = stdout ] || [ -s "$reference_dir.$stream" ]; then
            summary+="; $stream $(describe_text "$candidate_dir.$stream")"
        fi
    done
    local written=
    if [ "${output#kept:}" != "$output" ]; then
        summary+="; ${output#kept:} left as it was on both"
    elif [ "$output" != - ]; then
        written=$output
        if [ -f "$reference_dir/$output" ] && [ -f "$candidate_dir/$output" ]; then
            difference=$(same_text "$candidate_dir/$output" "$reference_dir/$output")
            [ -z "$difference" ] || problems+=("$(shorten "$output"): $difference")
            summary+="; $(shorten "$output") $(describe_text "$candidate_dir/$output")"
        elif [ -f "$reference_dir/$output" ] || [ -f "$candidate_dir/$output" ]; then
            problems+=("$(shorten "$output") written by one build only")
        else
            summary+="; $(shorten "$output") not created"
        fi
    fi
    # Afterwards each folder holds the inputs as they were and the output written, nothing else.
    note_inputs
    local changed folder others
    changed=$( (changed_inputs "$reference_dir" "$written"; changed_inputs "$candidate_dir" "$written") |
        sort -u | tr '\n' ' ')
    [ -z "$changed" ] || problems+=("inputs changed: $changed")
    { cat "$SCRATCH/inputs.names"
      [ -z "$written" ] || [ ! -e "$reference_dir/$written" ] || echo "./$written"; } |
        sort -u >"$SCRATCH/expected.names"
    for folder in "$reference_dir" "$candidate_dir"; do
        others=$(other_names "$folder" "$SCRATCH/expected.names")
        [ -z "$others" ] || problems+=("other names in the folder of ${folder#$SCRATCH/}: $others")
    done
    if [ ${#problems[@]} -eq 0 ]; then
        pass "$name: $summary"
    else
        fail "$name: $(IFS=';'; echo "${problems[*]}")"
    fi
}

# add_invalid_inputs FOLDER: files that are no event file, for the rows below: an empty file, one
# that ends inside the header, a text file.
add_invalid_inputs() {
    : >"$1/empty.kvo"
    head -c 100 "$EXAMPLE" >"$1/short.kvo"
    printf 'not an event file\n' >"$1/text.kvo"
}

# run_shared_cases: the rows of every cross check, on inputs that hold synthetic_event.kvo and
# those of add_invalid_inputs.
run_shared_cases() {
    run_case "example into a file" out.txt synthetic_event.kvo out.txt
    run_case "usage asked for" - "/?"
    run_case "unknown option" - /x synthetic_event.kvo
    run_case "missing input creates no output" out.txt missing.kvo out.txt
    run_case "empty file" - empty.kvo
    run_case "file shorter than a header" - short.kvo
    run_case "text file" - text.kvo
    run_case "output names the input as ./" - synthetic_event.kvo ./synthetic_event.kvo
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
