#!/usr/bin/env bash
# The Windows build beside the Linux build.
#
# Cross-compiles kvo2ascii for 64-bit Windows with Debian's mingw-w64 (statically linked), runs it
# under wine in a fresh wine prefix, and runs the Linux build on the same inputs in a twin
# folder. For every case: the exit statuses match; standard output and the output file end every
# line in carriage return and line feed, and are byte-identical to the Linux build's once CRLF
# is turned into LF; both folders hold the same files afterwards, and the input is unharmed.
# Then the refusal of an output path naming the input is checked with Windows' own spellings.
#
# Installs g++-mingw-w64-x86-64-win32, wine and wine64 when they are missing.
# Usage: scripts/check-windows.sh   (KVO2ASCII_NATIVE_BUILD names the Linux build, default build)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

started=$SECONDS
need_package x86_64-w64-mingw32-g++-win32 g++-mingw-w64-x86-64-win32
need_package wine wine wine64
echo "packages: $((SECONDS - started)) s"

started=$SECONDS
build_native kvo2ascii make_event_set
build_cross "$SOURCE_DIR/build-windows" mingw-w64-x86_64.cmake kvo2ascii
LINUX_EXE=$NATIVE_BUILD/kvo2ascii
WINDOWS_EXE=$SOURCE_DIR/build-windows/kvo2ascii.exe
echo "builds: $((SECONDS - started)) s ($(x86_64-w64-mingw32-objdump -p "$WINDOWS_EXE" |
    awk '/DLL Name/ {printf "%s%s", sep, $3; sep=", "}') are all the DLLs it needs)"

started=$SECONDS
export WINEDEBUG=-all WINEPREFIX=$SCRATCH/wineprefix
wineboot -i >/dev/null 2>&1
CLEANUP+=("wineserver -k >/dev/null 2>&1 || true")
echo "wine prefix: $((SECONDS - started)) s"

EXAMPLE=$SOURCE_DIR/examples/synthetic_event.kvo
INPUTS=$SCRATCH/inputs
mkdir -p "$INPUTS/folder"
cp "$EXAMPLE" "$INPUTS/synthetic_event.kvo"
cp "$EXAMPLE" "$INPUTS/copy.kvo"
"$NATIVE_BUILD/make_event_set" "$INPUTS" >/dev/null
: >"$INPUTS/empty.kvo"
head -c 100 "$EXAMPLE" >"$INPUTS/short.kvo"
printf 'not an event file\n' >"$INPUTS/text.kvo"
printf 'previous contents, longer than a header report would be if it were cut short\n' \
    >"$INPUTS/old.txt"

# A fresh copy of the inputs for one run, with a hard link to the example.
lay_out() {
    cp -r "$INPUTS" "$1"
    ln "$1/synthetic_event.kvo" "$1/hard.kvo"
}

lines_of() { wc -l <"$1" | tr -d ' '; }

# crlf_text WINDOWS_FILE LINUX_FILE: empty when the Windows file ends every line in CRLF and is
# the Linux file after CRLF->LF; otherwise what differs.
crlf_text() {
    local bare
    bare=$(LC_ALL=C grep -a -c -v $'\r$' "$1" || true)
    if [ "$bare" -ne 0 ]; then
        echo "$bare lines without CR"
    elif ! sed 's/\r$//' "$1" | cmp -s - "$2"; then
        echo "differs from Linux after CRLF->LF"
    fi
}

describe_text() {
    local lines
    lines=$(lines_of "$1")
    case $lines in
        0) echo "empty" ;;
        1) echo "1 line CRLF, identical after CRLF->LF" ;;
        *) echo "$lines lines CRLF, identical after CRLF->LF" ;;
    esac
}

case_number=0
# run_case NAME OUTPUT_FILE ARGUMENT...: OUTPUT_FILE is "-" when the dump goes to standard output,
# and "kept:FILE" for an output file that the run must leave as it was.
# An argument @FULL@ stands for a relative path to /dev/full.
run_case() {
    local name=$1 output=$2
    shift 2
    case_number=$((case_number + 1))
    local linux_dir=$SCRATCH/linux/$case_number windows_dir=$SCRATCH/windows/$case_number
    mkdir -p "$SCRATCH/linux" "$SCRATCH/windows"
    lay_out "$linux_dir"
    lay_out "$windows_dir"
    local full arguments=()
    full=$(realpath --relative-to="$linux_dir" /dev/full)
    for argument in "$@"; do arguments+=("${argument/@FULL@/$full}"); done

    local linux_status=0 windows_status=0
    (cd "$linux_dir" && "$LINUX_EXE" "${arguments[@]}") >"$linux_dir.stdout" || linux_status=$?
    (cd "$windows_dir" && wine "$WINDOWS_EXE" "${arguments[@]}") >"$windows_dir.stdout" ||
        windows_status=$?

    local problems=() difference
    [ "$linux_status" -eq "$windows_status" ] ||
        problems+=("status $windows_status on Windows, $linux_status on Linux")
    difference=$(crlf_text "$windows_dir.stdout" "$linux_dir.stdout")
    [ -z "$difference" ] || problems+=("standard output: $difference")
    local summary="status $linux_status on both; stdout $(describe_text "$windows_dir.stdout")"
    if [ "${output#kept:}" != "$output" ]; then
        output=${output#kept:}
        if cmp -s "$linux_dir/$output" "$INPUTS/$output" && cmp -s "$windows_dir/$output" "$INPUTS/$output"; then
            summary+="; $output left as it was on both"
        else
            problems+=("$output was changed")
        fi
    elif [ "$output" != - ]; then
        if [ -f "$linux_dir/$output" ] && [ -f "$windows_dir/$output" ]; then
            difference=$(crlf_text "$windows_dir/$output" "$linux_dir/$output")
            [ -z "$difference" ] || problems+=("$output: $difference")
            summary+="; $output $(describe_text "$windows_dir/$output")"
        elif [ -f "$linux_dir/$output" ] || [ -f "$windows_dir/$output" ]; then
            problems+=("$output written by one build only")
        else
            summary+="; $output not created"
        fi
    fi
    [ "$(cd "$linux_dir" && ls)" = "$(cd "$windows_dir" && ls)" ] ||
        problems+=("the folders hold different files")
    cmp -s "$windows_dir/synthetic_event.kvo" "$EXAMPLE" && cmp -s "$linux_dir/synthetic_event.kvo" "$EXAMPLE" ||
        problems+=("the example input was changed")
    if [ ${#problems[@]} -eq 0 ]; then
        pass "$name: $summary"
    else
        fail "$name: $(IFS=';'; echo "${problems[*]}")"
    fi
}

started=$SECONDS
echo "--- Windows build against Linux build"
run_case "example, report and samples" - synthetic_event.kvo
run_case "example, report only" - /h synthetic_event.kvo
run_case "example, samples only" - /d synthetic_event.kvo
run_case "example into a file" out.txt synthetic_event.kvo out.txt
run_case "existing output file is emptied first" old.txt /h synthetic_event.kvo old.txt
for event in "$INPUTS"/v[23]_*.kvo; do
    run_case "${event##*/}" - "${event##*/}"
done
run_case "usage asked for" - "/?"
run_case "no arguments" -
run_case "unknown option" - /x synthetic_event.kvo
run_case "/d and /h together" - /d /h synthetic_event.kvo
run_case "four arguments" - a.kvo b.kvo c.kvo d.kvo
run_case "missing input creates no output" out.txt missing.kvo out.txt
run_case "a folder as input" - folder
run_case "empty file" - empty.kvo
run_case "file shorter than a header" - short.kvo
run_case "text file" - text.kvo
run_case "invalid input leaves the output file alone" kept:old.txt text.kvo old.txt
run_case "output names the input" - synthetic_event.kvo synthetic_event.kvo
run_case "output names the input as ./" - synthetic_event.kvo ./synthetic_event.kvo
run_case "output names the input through a folder" - synthetic_event.kvo folder/../synthetic_event.kvo
run_case "output is a hard link to the input" - synthetic_event.kvo hard.kvo
run_case "three paths: the last is written, the middle one left alone" out.txt synthetic_event.kvo middle.txt out.txt
run_case "output is a copy of the input" copy.kvo synthetic_event.kvo copy.kvo
run_case "write to a full device" - synthetic_event.kvo @FULL@

linux_status=0 windows_status=0
(cd "$INPUTS" && "$LINUX_EXE" synthetic_event.kvo >&-) || linux_status=$?
(cd "$INPUTS" && wine "$WINDOWS_EXE" synthetic_event.kvo >&-) || windows_status=$?
if [ "$linux_status" -eq "$windows_status" ]; then
    pass "standard output closed: status $linux_status on both"
else
    fail "standard output closed: status $windows_status on Windows, $linux_status on Linux"
fi

echo "--- Windows spellings of the input as output, refused"
spelling_number=0
for spelling in 'SYNTHETIC_EVENT.KVO' '.\synthetic_event.kvo' 'folder\..\Synthetic_Event.kvo' \
    '@WINDOWS_FOLDER@\synthetic_event.kvo' 'HARD.KVO'; do
    spelling_number=$((spelling_number + 1))
    folder=$SCRATCH/spellings/$spelling_number
    mkdir -p "$SCRATCH/spellings"
    lay_out "$folder"
    windows_folder=$(cd "$folder" && wine winepath -w . 2>/dev/null | tr -d '\r')
    spelling=${spelling/@WINDOWS_FOLDER@/${windows_folder%\\}}
    status=0
    (cd "$folder" && wine "$WINDOWS_EXE" synthetic_event.kvo "$spelling") >"$folder.stdout" ||
        status=$?
    expected="Can't open output file $spelling."$'\r'
    if [ "$status" -eq 1 ] && [ "$(cat "$folder.stdout")" = "$expected" ] &&
        cmp -s "$folder/synthetic_event.kvo" "$EXAMPLE"; then
        pass "output $spelling: status 1, \"Can't open output file $spelling.\" CRLF, input intact"
    else
        fail "output $spelling: status $status, stdout: $(od -An -c "$folder.stdout" | tr -s ' ' | head -3)"
    fi
done
echo "runs: $((SECONDS - started)) s"
finish
