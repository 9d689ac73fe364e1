#!/usr/bin/env bash
# The Windows build beside the Linux build.
#
# Cross-compiles kvo2ascii for 64-bit Windows with Debian's mingw-w64 (statically linked), runs it
# under wine in a fresh wine prefix, and runs the Linux build on the same inputs in a twin
# folder. For every case: the exit statuses match; standard output, standard error and the
# output file end every line in carriage return and line feed, and are byte-identical to the
# Linux build's once CRLF is turned into LF; both folders hold the same files afterwards, and the
# inputs are unharmed. The cases include names outside every ANSI code page, paths longer than
# Windows' 260 characters and standard output on the input. Then the refusal of an output path
# naming the input is checked with Windows' own spellings, messages on a console (a
# pseudo-terminal), what only Windows has (cmd and .bat redirections onto the input, the input
# through a second drive letter, device names as output), and the release zip: built, unpacked,
# and its programs run: kvo2sac.exe writes the same SAC bytes as the Linux kvo2sac and refuses
# what it refuses, with the same status and message. Last, a Windows user's first steps with the
# zip: the version resource Windows shows, read back with wrestool; README-Windows.txt, its first
# steps run in the unpacked folder and its Command Prompt recipes run under wine cmd on a folder
# of awkward names, the same recipes as the README's cookbook.
#
# Installs the Debian packages it needs when they are missing (check-windows in
# scripts/packages.sh: mingw-w64, wine, groff-base, unzip, icoutils, python3).
# Usage: scripts/check-windows.sh   (KVO2ASCII_NATIVE_BUILD names the Linux build, default build)
set -euo pipefail
# Arguments and file names in UTF-8, for bash and for wine alike.
export LC_ALL=C.UTF-8
source "$(dirname "$0")/lib.sh"

started=$SECONDS
install_purposes build check-windows
echo "packages: $((SECONDS - started)) s"

started=$SECONDS
WINDOWS_BUILD=$SOURCE_DIR/build-windows
build_native kvo2ascii kvo2sac make_event_set
build_cross "$WINDOWS_BUILD" mingw-w64-x86_64.cmake kvo2ascii kvo2sac
LINUX_EXE=$NATIVE_BUILD/kvo2ascii
WINDOWS_EXE=$WINDOWS_BUILD/kvo2ascii.exe
# dlls_of EXE: the DLLs a Windows program imports, comma-separated.
dlls_of() {
    x86_64-w64-mingw32-objdump -p "$1" | awk '/DLL Name/ {printf "%s%s", sep, $3; sep=", "}'
}
echo "builds: $((SECONDS - started)) s ($(dlls_of "$WINDOWS_EXE") are all the DLLs it needs)"

started=$SECONDS
export WINEDEBUG=-all WINEPREFIX=$SCRATCH/wineprefix
wineboot -i >/dev/null 2>&1
CLEANUP+=("wineserver -k >/dev/null 2>&1 || true")
echo "wine prefix: $((SECONDS - started)) s"

CASE_INPUTS=$SCRATCH/inputs
mkdir -p "$CASE_INPUTS/folder"
cp "$EXAMPLE" "$CASE_INPUTS/synthetic_event.kvo"
cp "$EXAMPLE" "$CASE_INPUTS/copy.kvo"
ln "$CASE_INPUTS/synthetic_event.kvo" "$CASE_INPUTS/hard.kvo"
"$NATIVE_BUILD/make_event_set" "$CASE_INPUTS" >/dev/null
add_invalid_inputs "$CASE_INPUTS"
printf 'previous contents, longer than a header report would be if it were cut short\n' \
    >"$CASE_INPUTS/old.txt"
cp "$CASE_INPUTS/old.txt" "$CASE_INPUTS/old.sac"
# Names from Latin-1, Cyrillic, the CJK plane and past U+FFFF (a surrogate pair in UTF-16); and
# the names the ANSI code page's best fit would take Łodź.txt and Ωmega.kvo for.
NAMES=(é Ж 中 😀)
for name in "${NAMES[@]}"; do cp "$EXAMPLE" "$CASE_INPUTS/in_$name.kvo"; done
cp "$EXAMPLE" "$CASE_INPUTS/Omega.kvo"
cp "$CASE_INPUTS/old.txt" "$CASE_INPUTS/Lodz.txt"
# Relative paths of about 300 characters through twelve folders.
DEEP=deep
for level in 01 02 03 04 05 06 07 08 09 10 11 12; do DEEP+=/folder_${level}_of_a_deep_tree; done
mkdir -p "$CASE_INPUTS/$DEEP"
cp "$EXAMPLE" "$CASE_INPUTS/$DEEP/event.kvo"

REFERENCE=("$LINUX_EXE") REFERENCE_NAME=Linux
CANDIDATE=(wine "$WINDOWS_EXE") CANDIDATE_NAME=Windows

lines_of() { wc -l <"$1" | tr -d ' '; }

# same_text WINDOWS_FILE LINUX_FILE: empty when the Windows file ends every line in CRLF and is
# the Linux file after CRLF->LF; otherwise what differs.
same_text() {
    local bare
    bare=$(grep -a -c -v $'\r$' "$1" || true)
    if [ "$bare" -ne 0 ]; then
        echo "$bare lines without CR"
    elif ! sed 's/\r$//' "$1" | cmp -s - "$2"; then
        echo "differs from Linux after CRLF->LF"
    fi
}

describe_text() {
    case $(lines_of "$1") in
        0) echo "empty" ;;
        1) echo "\"$(shorten "$(tr -d '\r\n' <"$1")")\" CRLF, identical after CRLF->LF" ;;
        *) echo "$(lines_of "$1") lines CRLF, identical after CRLF->LF" ;;
    esac
}

started=$SECONDS
echo "--- Windows build against Linux build"
run_case "example, report and samples" - synthetic_event.kvo
run_case "example, report only" - /h synthetic_event.kvo
run_case "example, samples only" - /d synthetic_event.kvo
run_shared_cases
run_case "existing output file is emptied first" old.txt /h synthetic_event.kvo old.txt
for event in "$CASE_INPUTS"/v[23]_*.kvo; do
    run_case "${event##*/}" - "${event##*/}"
done
run_case "no arguments" -
run_case "/d and /h together" - /d /h synthetic_event.kvo
run_case "four arguments" - a.kvo b.kvo c.kvo d.kvo
run_case "a folder as input" - folder
run_case "invalid input leaves the output file alone" kept:old.txt text.kvo old.txt
run_case "output names the input" - synthetic_event.kvo synthetic_event.kvo
run_case "output names the input through a folder" - synthetic_event.kvo folder/../synthetic_event.kvo
run_case "output is a hard link to the input" - synthetic_event.kvo hard.kvo
run_case "three paths: the last is written, the middle one left alone" out.txt synthetic_event.kvo middle.txt out.txt
run_case "output is a copy of the input, refused" kept:copy.kvo synthetic_event.kvo copy.kvo
run_case "write to a full device" - synthetic_event.kvo @FULL@
run_case "another event file as the output, refused" kept:v2_empty_texts.kvo /h synthetic_event.kvo \
    v2_empty_texts.kvo
STDOUT_TO='>>v2_empty_texts.kvo' run_case "standard output appended to another event file" \
    kept:v2_empty_texts.kvo /h synthetic_event.kvo
STDOUT_TO=closed run_case "standard output closed" - synthetic_event.kvo
STDOUT_TO='>>synthetic_event.kvo' run_case "standard output appended to the input" - synthetic_event.kvo
STDOUT_TO='<>synthetic_event.kvo' run_case "standard output opened read-write on the input" - synthetic_event.kvo
STDOUT_TO='>>synthetic_event.kvo' run_case "standard output on the input, the dump into a file" \
    out.txt synthetic_event.kvo out.txt
STDOUT_TO='>>text.kvo' run_case "standard output on an invalid input" kept:text.kvo text.kvo
STDOUT_TO='>>copy.kvo' run_case "standard output appended to a copy of the input" - synthetic_event.kvo
# Standard error on the input as well: no message may land there, whatever the run says.
STDOUT_TO='&>>synthetic_event.kvo' run_case "standard output and error appended to the input" - \
    synthetic_event.kvo
STDOUT_TO='&>>synthetic_event.kvo' run_case "both appended to the input, an output that cannot be opened" - \
    synthetic_event.kvo folder/missing/out.txt
STDOUT_TO='&<>synthetic_event.kvo' run_case "both read-write on the input" - synthetic_event.kvo
STDOUT_TO='&>>text.kvo' run_case "both appended to an invalid input" kept:text.kvo text.kvo
STDOUT_TO='<>synthetic_event.kvo' run_case "a bad command line, standard output on the input" - \
    /d /h synthetic_event.kvo
STDOUT_TO='&>>synthetic_event.kvo' run_case "/? with both appended to the input" - "/?" synthetic_event.kvo

echo "--- names outside the ANSI code page, long paths"
for name in "${NAMES[@]}"; do
    run_case "in_$name.kvo into out_$name.txt" "out_$name.txt" "in_$name.kvo" "out_$name.txt"
done
run_case "in_中.kvo, report to standard output" - /h in_中.kvo
run_case "Łodź.txt beside Lodz.txt" Łodź.txt /h synthetic_event.kvo Łodź.txt
run_case "missing Ωmega.kvo beside Omega.kvo" - /h Ωmega.kvo
run_case "missing 中😀.kvo creates no out_😀.txt" out_😀.txt 中😀.kvo out_😀.txt
run_case "input and output paths of $((${#DEEP} + 10)) characters" "$DEEP/out.txt" "$DEEP/event.kvo" "$DEEP/out.txt"
run_case "output path of $((${#DEEP} + 10)) characters names the input" - "$DEEP/event.kvo" "$DEEP/event.kvo"
run_case "output path through .. names the input" - "$DEEP/event.kvo" "$DEEP/../${DEEP##*/}/event.kvo"

echo "--- Windows spellings of the input as output, refused"
spelling_number=0
for pair in 'synthetic_event.kvo SYNTHETIC_EVENT.KVO' 'synthetic_event.kvo .\synthetic_event.kvo' \
    'synthetic_event.kvo folder\..\Synthetic_Event.kvo' \
    'synthetic_event.kvo @WINDOWS_FOLDER@\synthetic_event.kvo' 'synthetic_event.kvo HARD.KVO' \
    'in_é.kvo IN_É.KVO' 'in_Ж.kvo IN_ж.KVO' 'in_😀.kvo IN_😀.KVO' \
    "$DEEP/event.kvo ${DEEP//\//\\}\\EVENT.KVO"; do
    read -r input spelling <<<"$pair"
    spelling_number=$((spelling_number + 1))
    folder=$SCRATCH/spellings/$spelling_number
    mkdir -p "$SCRATCH/spellings"
    lay_out "$folder"
    windows_folder=$(cd "$folder" && wine winepath -w . 2>/dev/null | tr -d '\r')
    spelling=${spelling/@WINDOWS_FOLDER@/${windows_folder%\\}}
    status=0
    (cd "$folder" && wine "$WINDOWS_EXE" "$input" "$spelling") >"$folder.stdout" || status=$?
    expected="Can't open output file $spelling."$'\r'
    shown=$(shorten "$spelling")
    if [ "$status" -eq 1 ] && [ "$(cat "$folder.stdout")" = "$expected" ] &&
        cmp -s "$folder/$input" "$EXAMPLE"; then
        pass "input $input, output $shown: status 1, \"Can't open output file ...\" CRLF, input intact"
    else
        fail "input $input, output $shown: status $status, stdout: $(head -c 200 "$folder.stdout")"
    fi
done

echo "--- what only Windows has: cmd and .bat redirections, another drive letter, device names"
# windows_case NAME STATUS STDOUT STDERR COMMAND...: COMMAND, run in a fresh copy of the inputs
# (which drive E: shows as E:\current), must end in STATUS and print STDOUT and STDERR (texts
# without their CRLF line ends; "" for nothing), leave every input as it was and make no file.
# Drive E: is a second drive over the same files, with a volume serial number of its own.
mkdir -p "$SCRATCH/windows/drive_e"
printf '1234abcd\n' >"$SCRATCH/windows/drive_e/.windows-serial"
ln -sfn "$SCRATCH/windows/drive_e" "$WINEPREFIX/dosdevices/e:"
windows_number=0
windows_case() {
    local name=$1 status=$2 stdout=$3 stderr=$4
    shift 4
    windows_number=$((windows_number + 1))
    local folder=$SCRATCH/windows/$windows_number actual=0 problems=() changed others
    lay_out "$folder"
    ln -sfn "$folder" "$SCRATCH/windows/drive_e/current"
    (cd "$folder" && "$@") >"$folder.stdout" 2>"$folder.stderr" </dev/null || actual=$?
    [ "$actual" -eq "$status" ] || problems+=("status $actual")
    [ "$(tr -d '\r' <"$folder.stdout")" = "$stdout" ] ||
        problems+=("stdout: $(head -c 200 "$folder.stdout")")
    [ "$(tr -d '\r' <"$folder.stderr")" = "$stderr" ] ||
        problems+=("stderr: $(head -c 200 "$folder.stderr")")
    changed=$(changed_inputs "$folder" "" | tr '\n' ' ')
    [ -z "$changed" ] || problems+=("inputs changed: $changed")
    others=$(other_names "$folder" "$SCRATCH/inputs.names")
    [ -z "$others" ] || problems+=("other names in the folder: $others")
    if [ ${#problems[@]} -eq 0 ]; then
        pass "$name: status $status${stdout:+, stdout \"$stdout\"}${stderr:+, stderr \"$stderr\"}, inputs intact, no file made"
    else
        fail "$name: $(IFS=';'; echo "${problems[*]}")"
    fi
}
# cmd finds kvo2ascii on wine's PATH; the .bat passes its arguments on as a user's script would.
CMD=(env "WINEPATH=$(wine winepath -w "$WINDOWS_BUILD" 2>/dev/null | tr -d '\r')" wine cmd /c)
printf '@kvo2ascii %%1 %%2 >> %%1 2>&1\r\n@exit /b %%errorlevel%%\r\n' >"$SCRATCH/append.bat"
BAT=$(wine winepath -w "$SCRATCH/append.bat" 2>/dev/null | tr -d '\r')
windows_case "cmd: >> the input 2>&1" 1 "" "" \
    "${CMD[@]}" 'kvo2ascii synthetic_event.kvo >> synthetic_event.kvo 2>&1'
windows_case "cmd: >> the input 2>&1, an output that cannot be opened" 1 "" "" \
    "${CMD[@]}" 'kvo2ascii synthetic_event.kvo folder\missing\out.txt >> synthetic_event.kvo 2>&1'
windows_case "cmd: >> the input 2>&1, an invalid command line" 1 "" "" \
    "${CMD[@]}" 'kvo2ascii /d /h synthetic_event.kvo >> synthetic_event.kvo 2>&1'
windows_case "cmd: >> the input, the message on standard error" 1 "" \
    "Can't write the dump to the input file synthetic_event.kvo." \
    "${CMD[@]}" 'kvo2ascii synthetic_event.kvo >> synthetic_event.kvo'
windows_case "cmd: kvo2sac with 2>> the input, its note not there" 0 "" "" \
    "${CMD[@]}" 'kvo2sac synthetic_event.kvo out.sac 2>> synthetic_event.kvo && del out.sac'
windows_case "cmd: kvo2sac refusing, with 2>> the input" 1 "" "" \
    "${CMD[@]}" 'kvo2sac -t TOOLONG synthetic_event.kvo out.sac 2>> synthetic_event.kvo'
windows_case "cmd: kvo2sac into another event file, refused" 1 "" \
    "kvo2sac: output file v2_empty_texts.kvo is an event file, which is never overwritten" \
    "${CMD[@]}" 'kvo2sac -t A synthetic_event.kvo v2_empty_texts.kvo'
windows_case ".bat with %1 %2 >> %1 2>&1, an output that cannot be opened" 1 "" "" \
    "${CMD[@]}" "$BAT" synthetic_event.kvo 'folder\missing\out.txt'
windows_case ".bat with %1 %2 >> %1 2>&1, no output file" 1 "" "" \
    "${CMD[@]}" "$BAT" synthetic_event.kvo
# The input through drive E:, the output by its own folder: the same file index under another
# volume serial number.
windows_case "E:\\current\\synthetic_event.kvo into its hard link hard.kvo, refused" 1 \
    "Can't open output file hard.kvo." "" \
    wine "$WINDOWS_EXE" 'E:\current\synthetic_event.kvo' hard.kvo
windows_case "E:\\current\\synthetic_event.kvo into synthetic_event.kvo, refused" 1 \
    "Can't open output file synthetic_event.kvo." "" \
    wine "$WINDOWS_EXE" 'E:\current\synthetic_event.kvo' synthetic_event.kvo
windows_case "cmd: E:\\current\\synthetic_event.kvo >> hard.kvo, refused" 1 "" \
    "Can't write the dump to the input file E:\\current\\synthetic_event.kvo." \
    "${CMD[@]}" 'kvo2ascii E:\current\synthetic_event.kvo >> hard.kvo'
# Device names in any case, folder and extension open a port or a printer: refused.
for device in aux.kvo AUX PRN prn.txt COM1 com9.dump LPT1 'lpt3 .txt' 'folder\Aux.kvo' COM1: COM¹.txt; do
    windows_case "output $device, a device, refused" 1 "Can't open output file $device." "" \
        wine "$WINDOWS_EXE" /h synthetic_event.kvo "$device"
done
windows_case "output NUL, a sink, allowed" 0 "" "" wine "$WINDOWS_EXE" synthetic_event.kvo NUL
windows_case "output com10.txt and auxiliary.kvo are files" 0 "" "" \
    "${CMD[@]}" 'kvo2ascii /h synthetic_event.kvo com10.txt && kvo2ascii /h synthetic_event.kvo auxiliary.kvo && del com10.txt auxiliary.kvo'
# CON is the console, where a user may mean to see the dump.
con_folder=$SCRATCH/windows/con
lay_out "$con_folder"
con_status=0
script -qec "cd $(printf %q "$con_folder") && wine $(printf %q "$WINDOWS_EXE") /h synthetic_event.kvo CON" \
    /dev/null </dev/null >"$con_folder.console" || con_status=$?
con_text=$(sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\x1b\][^\x07]*\x07//g' "$con_folder.console" | tr -d '\r')
if [ "$con_status" -eq 0 ] && [ "$con_text" = "$(cd "$con_folder" && "$LINUX_EXE" /h synthetic_event.kvo)" ] &&
    [ -z "$(other_names "$con_folder" "$SCRATCH/inputs.names")" ]; then
    pass "output CON, the console: status 0, the console shows the report, no file made"
else
    fail "output CON: status $con_status; the console shows: $(head -3 <<<"$con_text")"
fi

echo "--- messages on a console (a pseudo-terminal, through script)"
# What the console shows, without wine's cursor and title sequences and the CRs. Its console
# turns tabs into spaces, so the Linux build's text is compared with its tabs expanded.
console_text() {
    sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\x1b\][^\x07]*\x07//g' "$1" | tr -d '\r'
}
# console_case NAME ARGUMENT...: the Windows build's message on a console is the Linux build's
# message, character for character.
console_number=0
console_case() {
    local name=$1
    shift
    console_number=$((console_number + 1))
    local folder=$SCRATCH/console/$console_number linux_status=0 windows_status=0 command
    mkdir -p "$SCRATCH/console"
    lay_out "$folder"
    (cd "$folder" && "$LINUX_EXE" "$@") >"$folder.linux" || linux_status=$?
    command="cd $(printf %q "$folder") && wine $(printf %q "$WINDOWS_EXE")$(printf ' %q' "$@")"
    script -qec "$command" /dev/null >"$folder.console" </dev/null || windows_status=$?
    local shown first
    shown=$(console_text "$folder.console")
    first=$(expand "$folder.linux" | grep -m 1 .)
    if [ "$linux_status" -eq "$windows_status" ] && [ "$shown" = "$(expand "$folder.linux")" ]; then
        pass "$name: status $linux_status on both; the console shows \"$first\"$([ "$(lines_of "$folder.linux")" -eq 1 ] || echo " and the rest")"
    else
        fail "$name: status $windows_status on Windows, $linux_status on Linux; the console shows: $(head -3 <<<"$shown")"
    fi
}
if script -qec true /dev/null >/dev/null 2>&1 </dev/null; then
    console_case "missing Ωmega.kvo" /h Ωmega.kvo
    console_case "missing 中文.kvo" 中文.kvo out.txt
    console_case "usage asked for" "/?"
else
    echo "skipped: script cannot open a pseudo-terminal here"
fi
echo "runs: $((SECONDS - started)) s"

echo "--- the release zip"
started=$SECONDS
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$WINDOWS_BUILD/CMakeCache.txt")
ZIP_NAME=kvo2ascii-$VERSION-win64
ZIP=$WINDOWS_BUILD/$ZIP_NAME.zip
UNZIPPED=$SCRATCH/unzipped/$ZIP_NAME
rm -f "$ZIP"
(cd "$WINDOWS_BUILD" && cpack -G ZIP >"$SCRATCH/cpack.log" 2>&1) || cat "$SCRATCH/cpack.log"
if [ -f "$ZIP" ] && unzip -q "$ZIP" -d "$SCRATCH/unzipped"; then
    files=$(cd "$SCRATCH/unzipped" && find . -type f | sort | tr '\n' ' ')
    expected=""
    for file in LICENSE.txt README-Windows.txt README.md kvo2ascii.exe kvo2ascii.txt kvo2sac.exe \
        kvo2sac.txt synthetic_event.kvo; do
        expected+="./$ZIP_NAME/$file "
    done
    if [ "$files" = "$expected" ]; then
        pass "cpack -G ZIP: ${ZIP#$SOURCE_DIR/}, $(stat -c %s "$ZIP") bytes, holds $files"
    else
        fail "$ZIP_NAME.zip holds $files, not $expected"
    fi
else
    fail "cpack -G ZIP made no $ZIP_NAME.zip that unzip can unpack"
fi

for program in kvo2ascii kvo2sac; do
    exe=$UNZIPPED/$program.exe
    [ -f "$exe" ] || continue
    sections=$(x86_64-w64-mingw32-objdump -h "$exe" | awk '$2 ~ /^\.debug/ {printf " %s", $2}')
    symbols=$(x86_64-w64-mingw32-objdump -t "$exe" | sed -n '/^SYMBOL TABLE:/,$p' |
        grep -c -v -e '^SYMBOL TABLE:' -e '^no symbols' -e '^$' || true)
    if [ -z "$sections" ] && [ "$symbols" -eq 0 ] && [ "$(dlls_of "$exe")" = "KERNEL32.dll, msvcrt.dll" ]; then
        pass "$program.exe: $(stat -c %s "$exe") bytes, no debug sections, no symbols, imports $(dlls_of "$exe")"
    else
        fail "$program.exe: debug sections:${sections:- none}; $symbols symbols; imports $(dlls_of "$exe")"
    fi
done
# The license and the README as they are in the source tree, but for CRLF.
for text in LICENSE.txt:LICENSE README.md:README.md; do
    file=$UNZIPPED/${text%%:*}
    [ -f "$file" ] || continue
    difference=$(same_text "$file" "$SOURCE_DIR/${text#*:}")
    if [ -z "$difference" ]; then
        pass "${text%%:*}: $(describe_text "$file") to ${text#*:}"
    else
        fail "${text%%:*}: $difference"
    fi
done
# The manual page as plain text: its sections and the usage line, no overstrikes or escapes, no
# word broken by a hyphen at a line end.
if [ -f "$UNZIPPED/kvo2ascii.txt" ]; then
    manual=$UNZIPPED/kvo2ascii.txt
    bare=$(grep -a -c -v $'\r$' "$manual" || true)
    sections=$(sed 's/\r$//' "$manual" | grep -c -E "$MANUAL_SECTION_LINE" || true)
    broken=$(grep -a -c -E $'[A-Za-z]-\r$' "$manual" || true)
    if [ "$bare" -eq 0 ] && [ "$sections" -eq "$MANUAL_SECTION_COUNT" ] && [ "$broken" -eq 0 ] &&
        ! grep -q -P '[\x08\x1b]' "$manual" &&
        grep -qF "$USAGE_LINE" "$manual"; then
        pass "kvo2ascii.txt: the manual page, $(lines_of "$manual") lines of plain text CRLF, all $MANUAL_SECTION_COUNT sections, the usage line, no line ending in a hyphenated word"
    else
        fail "kvo2ascii.txt: $bare lines without CR, $sections of $MANUAL_SECTION_COUNT sections, $broken lines ending in a hyphenated word, or overstrikes or escapes: $(grep -a -E $'[A-Za-z]-\r$' "$manual" | head -3 | tr -d '\r' | tr '\n' '|')"
    fi
fi
if [ -f "$UNZIPPED/synthetic_event.kvo" ]; then
    if cmp -s "$UNZIPPED/synthetic_event.kvo" "$EXAMPLE"; then
        pass "synthetic_event.kvo: $(stat -c %s "$EXAMPLE") bytes, examples/synthetic_event.kvo byte for byte"
    else
        fail "synthetic_event.kvo in the zip is not examples/synthetic_event.kvo"
    fi
fi
if [ -f "$UNZIPPED/kvo2sac.txt" ]; then
    manual=$UNZIPPED/kvo2sac.txt
    bare=$(grep -a -c -v $'\r$' "$manual" || true)
    broken=$(grep -a -c -E $'[A-Za-z]-\r$' "$manual" || true)
    if [ "$bare" -eq 0 ] && [ "$broken" -eq 0 ] && ! grep -q -P '[\x08\x1b]' "$manual" &&
        grep -qE '^ +kvo2sac +\[-n +NET\] +\[-t +STA\]' "$manual"; then
        pass "kvo2sac.txt: the manual page, $(lines_of "$manual") lines of plain text CRLF, the synopsis, no line ending in a hyphenated word"
    else
        fail "kvo2sac.txt: $bare lines without CR, $broken lines ending in a hyphenated word, no synopsis, or overstrikes or escapes"
    fi
fi
if [ -f "$UNZIPPED/kvo2ascii.exe" ]; then
    CANDIDATE=(wine "$UNZIPPED/kvo2ascii.exe") CANDIDATE_NAME="the zip's kvo2ascii.exe"
    run_case "the zip's kvo2ascii.exe on the example" - synthetic_event.kvo
    run_case "the zip's kvo2ascii.exe, in_😀.kvo into out_😀.txt" out_😀.txt /h in_😀.kvo out_😀.txt
fi
# kvo2sac.exe beside the Linux kvo2sac: a SAC file is binary, the same bytes on both; messages
# are text, with CRLF on Windows.
if [ -f "$UNZIPPED/kvo2sac.exe" ]; then
    eval "$(declare -f same_text | sed '1s/^same_text/same_text_of_texts/')"
    same_text() {
        if [[ $1 == *.sac ]]; then
            cmp -s "$1" "$2" || echo "differs from the Linux build's: $(cmp "$1" "$2" 2>&1 || true)"
        else
            same_text_of_texts "$1" "$2"
        fi
    }
    eval "$(declare -f describe_text | sed '1s/^describe_text/describe_text_of_texts/')"
    describe_text() {
        if [[ $1 == *.sac ]]; then
            echo "$(stat -c %s "$1") bytes, identical"
        else
            describe_text_of_texts "$1"
        fi
    }
    REFERENCE=("$NATIVE_BUILD/kvo2sac") REFERENCE_NAME="Linux kvo2sac"
    CANDIDATE=(wine "$UNZIPPED/kvo2sac.exe") CANDIDATE_NAME="the zip's kvo2sac.exe"
    run_case "kvo2sac.exe on the example" ev.sac -n XX -t TEST synthetic_event.kvo ev.sac
    run_case "kvo2sac.exe, default station (a note), in_😀.kvo into out_😀.sac" out_😀.sac \
        in_😀.kvo out_😀.sac
    run_case "kvo2sac.exe, a path of about 300 characters" "$DEEP/event.sac" -t DEEP \
        "$DEEP/event.kvo" "$DEEP/event.sac"
    run_case "kvo2sac.exe refuses a station code of 6" - -t TOOLONG synthetic_event.kvo x.sac
    run_case "kvo2sac.exe refuses an invalid file" - text.kvo x.sac
    run_case "kvo2sac.exe refuses the input as the output, by a hard link" kept:hard.kvo -t A \
        synthetic_event.kvo hard.kvo
    run_case "kvo2sac.exe refuses another event file as the output" kept:v2_empty_texts.kvo \
        -t A synthetic_event.kvo v2_empty_texts.kvo
    # The replacement is renamed over the old file (MoveFileExW), nothing left beside it.
    run_case "kvo2sac.exe replaces an existing output whole" old.sac -t A synthetic_event.kvo \
        old.sac
    run_case "kvo2sac.exe into a missing folder: the cause" - -t A synthetic_event.kvo \
        folder/missing/x.sac
    # A batch: the good file named from its codes and start, the invalid one named with its reason.
    run_case "kvo2sac.exe -o folder with a good and an invalid file" \
        folder/XX.TEST..HNZ.D.2004.272.102130.sac -t TEST -o folder synthetic_event.kvo text.kvo
    REFERENCE=("$LINUX_EXE") REFERENCE_NAME=Linux
fi
echo "zip: $((SECONDS - started)) s"

# ----------------------------------------------------------------------------------------------
# A Windows user's first steps with the zip: the version Windows shows for the program, the
# zip's own README and its recipes, run as a user would type or save them.
# ----------------------------------------------------------------------------------------------
started=$SECONDS
echo "--- the README's Windows build: what configuring says of the link form"
# The README's configure line as it stands (into a scratch folder), and the message the README
# says it prints.
# (its lines joined where they end in a backslash, up to the && of the next command).
readme_configure=$(awk '/^cmake -S \. -B build-windows / { command = $0
        while (command ~ /\\$/ && (getline line) > 0) command = substr(command, 1, length(command) - 1) line
        sub(/ *&&.*/, "", command); print command; exit }' "$SOURCE_DIR/README.md")
readme_says=$(grep -o -m 1 'configuring says `[^`]*`' "$SOURCE_DIR/README.md" |
    sed 's/^configuring says `//; s/`$//' || true)
read -r -a words <<<"${readme_configure/-B build-windows/-B $SCRATCH/readme-windows}"
configured=""
if [ ${#words[@]} -gt 0 ]; then
    configured=$(cd "$SOURCE_DIR" && "${words[@]}" 2>&1 | sed -n 's/^-- \(Link form .*\)/\1/p')
fi
if [ -n "$readme_says" ] && [ "$configured" = "$readme_says" ]; then
    pass "the README's \"${readme_configure:0:60}...\" prints \"$configured\", as the README says"
else
    fail "the README's Windows configure line prints \"$configured\"; the README says \"$readme_says\""
fi

echo "--- the version resource of the zip's kvo2ascii.exe, read back with wrestool"
if [ -f "$UNZIPPED/kvo2ascii.exe" ]; then
    exe=$UNZIPPED/kvo2ascii.exe
    resources=$(wrestool -l "$exe" | sed 's/ *$//')
    version_info=$(wrestool -x --raw -t 16 -n 1 "$exe" |
        /usr/bin/python3 "$SOURCE_DIR/scripts/version_resource.py" || true)
    copyright=$(grep -m 1 '^Copyright ' "$SOURCE_DIR/LICENSE")
    holder=$(sed 's/^Copyright (c) [0-9, -]* //' <<<"$copyright")
    expected_info="fixed file version: $VERSION.0
fixed product version: $VERSION.0
040904B0 CompanyName: $holder
040904B0 FileDescription: Converts a KVO seismic event file to plain text
040904B0 FileVersion: $VERSION
040904B0 InternalName: kvo2ascii
040904B0 LegalCopyright: $copyright, $(head -n 1 "$SOURCE_DIR/LICENSE")
040904B0 OriginalFilename: kvo2ascii.exe
040904B0 ProductName: kvo2ascii
040904B0 ProductVersion: $VERSION
Translation: 040904B0"
    if [ "$(wc -l <<<"$resources")" -eq 1 ] && [[ $resources == *"[type=version"* ]] &&
        [ "$version_info" = "$expected_info" ]; then
        pass "kvo2ascii.exe holds one resource, its version ($resources): version $VERSION from the project, license from LICENSE:"
        sed 's/^/        | /' <<<"$version_info"
    else
        fail "kvo2ascii.exe: resources: $resources; version resource read back:"
        diff <(echo "$expected_info") <(echo "$version_info") | sed 's/^/        | /' || true
    fi
fi

echo "--- README-Windows.txt, the zip's own README"
readme_windows=$UNZIPPED/README-Windows.txt
zip_files=$(cd "$UNZIPPED" && find . -type f | sed 's|^\./||' | sort)
# The names that the recipes tell the reader to save or that they write.
RECIPE_FILES="headers.bat headers.csv kvo2txt.bat synthetic_event.txt"
if [ -f "$readme_windows" ]; then
    bare=$(grep -a -c -v $'\r$' "$readme_windows" || true)
    # The first word of each line of the block after "This folder holds:" that is not indented
    # further (a description's second line is). awk reads on to the end after the block, so that
    # sed is never cut off by a closed pipe.
    listed=$(sed 's/\r$//' "$readme_windows" |
        awk '/^This folder holds:$/ { list = 1; next } list && /^    [^ ]/ { print $1 }
             list && /^$/ && seen { list = 0 } list && /^    / { seen = 1 }' | sort)
    # File names, but not a batch file's patterns such as %~nf.txt.
    named=$(grep -a -o -P '(?<![%~\w.-])[\w.-]+\.(bat|csv|exe|kvo|md|png|txt)\b' "$readme_windows" |
        sort -u | tr '\n' ' ')
    strangers=""
    for name in $named; do
        grep -qxF "$name" <<<"$zip_files" || [[ " $RECIPE_FILES " == *" $name "* ]] ||
            strangers+="$name "
    done
    if [ "$bare" -eq 0 ] && ! grep -q -P '[^\x00-\x7f]' "$readme_windows" &&
        [ "$listed" = "$zip_files" ] && [ -z "$strangers" ] &&
        [ "$(head -n 1 "$readme_windows")" = "kvo2ascii $VERSION for 64-bit Windows"$'\r' ]; then
        pass "README-Windows.txt: $(lines_of "$readme_windows") lines of ASCII CRLF; \"This folder holds\" lists the zip's $(wc -l <<<"$zip_files") files; names no file outside the zip but those its recipes save or write ($RECIPE_FILES)"
    else
        fail "README-Windows.txt: $bare lines without CR; lists: $(tr '\n' ' ' <<<"$listed"); names outside the zip: ${strangers:-none}; first line: $(head -n 1 "$readme_windows")"
    fi
fi

# The text blocks of README-Windows.txt (lines indented by four spaces), one file each in the
# folder $1: NN.step-cmd and NN.step-ps1 under "First steps" (a PowerShell line begins with .\),
# NN.cmd (lines typed at the prompt) and NN.bat (a batch file, from @echo off) under the Command
# Prompt recipes, NN.ps1 under the PowerShell recipes. A line typed alone loses its indent.
readme_windows_blocks() {
    mkdir -p "$1"
    sed 's/\r$//' "$2" | awk -v out="$1" '
        /^-+$/ { section = previous; next }
        /^    / {
            if (!in_block) {
                number++
                in_block = 1
                if (section ~ /^First steps/) kind = ($0 ~ /^ *\.\\/) ? "step-ps1" : "step-cmd"
                else if (section ~ /Command Prompt/) kind = ($0 ~ /^    @echo off$/) ? "bat" : "cmd"
                else if (section ~ /PowerShell/) kind = "ps1"
                else kind = "text"
                file = sprintf("%s/%02d.%s", out, number, kind)
            }
            line = substr($0, 5)
            if (kind ~ /^step-|^cmd$/) sub(/^ +/, "", line)
            print line > file
            next
        }
        { in_block = 0; previous = $0 }'
}
# The fenced blocks of the README's Windows recipes, one file each in the folder $1.
readme_windows_recipes() {
    mkdir -p "$1"
    awk -v out="$1" '
        /^### / { windows = ($0 ~ /^### On Windows/) }
        /^## / { windows = 0 }
        windows && /^```/ {
            if (file) { close(file); file = "" } else file = sprintf("%s/%02d", out, ++number)
            next
        }
        file { print > file }' "$SOURCE_DIR/README.md"
}
# crlf FILE: FILE with CRLF line ends, as Notepad saves a batch file.
crlf() { sed 's/$/\r/' "$1"; }
# typed_in FOLDER BLOCK: the lines of BLOCK typed at a Command Prompt in FOLDER, with the zip's
# folder on the PATH; prints what the prompt shows (without its banner). cmd /q: wine's cmd shows
# no commands anyway, a real one would show each before it runs.
ZIP_FOLDER_WINDOWS=$(wine winepath -w "$UNZIPPED" 2>/dev/null | tr -d '\r')
typed_in() {
    (cd "$1" && crlf "$2" | WINEPATH=$ZIP_FOLDER_WINDOWS wine cmd /q) | tail -n +2
}

blocks=$SCRATCH/readme-windows-blocks
[ -f "$readme_windows" ] && readme_windows_blocks "$blocks" "$readme_windows"
readme_windows_recipes "$SCRATCH/readme-recipes"
# README.md shows some of them: each is, line for line, a recipe of README-Windows.txt, whose
# recipes are the ones run below.
recipes_in_readme=0
for fenced in "$SCRATCH/readme-recipes"/*; do
    [ -f "$fenced" ] || continue
    found=no
    for block in "$blocks"/*.cmd "$blocks"/*.bat "$blocks"/*.ps1; do
        if [ -f "$block" ] && cmp -s "$block" "$fenced"; then found=yes; fi
    done
    if [ "$found" = yes ]; then
        recipes_in_readme=$((recipes_in_readme + 1))
    else
        fail "README.md's Windows recipe $(head -n 1 "$fenced")... is no recipe of README-Windows.txt"
    fi
done
if [ "$recipes_in_readme" -gt 0 ]; then
    pass "README.md's $recipes_in_readme Windows recipe blocks are, line for line, recipes of README-Windows.txt"
else
    fail "README.md shows no Windows recipe under \"### On Windows\""
fi

echo "--- README-Windows.txt's first steps, typed at a Command Prompt in the unpacked folder"
step_number=0
for block in "$blocks"/*.step-cmd; do
    [ -f "$block" ] || continue
    while IFS= read -r line; do
        step_number=$((step_number + 1))
        folder=$SCRATCH/steps/$step_number
        mkdir -p "$folder"
        cp -a "$UNZIPPED/." "$folder/windows"
        cp -a "$UNZIPPED/." "$folder/linux"
        echo "$line" >"$folder/line"
        typed_in "$folder/windows" "$folder/line" >"$folder/shown"
        # What the line runs, on Linux: its arguments, without the pager.
        arguments=${line#kvo2ascii}
        arguments=${arguments% | more}
        read -r -a words <<<"$arguments"
        (cd "$folder/linux" && "$LINUX_EXE" "${words[@]}") >"$folder/expected" || true
        # more's prompt, which wine's more puts after a screenful of characters, even inside a line.
        pages=$( (grep -a -o -e '-- More... --' "$folder/shown" || true) | wc -l)
        perl -0pe 's/-- More\.\.\. --\n//g' "$folder/shown" >"$folder/text"
        difference=$(same_text "$folder/text" "$folder/expected")
        if [ -z "$difference" ] && [ -s "$folder/expected" ]; then
            pass "typed \"$line\": $(describe_text "$folder/text") to the Linux build's output$([ "$pages" -eq 0 ] || echo ", shown by more in pages ($pages prompts)")"
        else
            fail "typed \"$line\": ${difference:-nothing to compare}"
        fi
    done <"$block"
done
# grep reads the files itself: grep -q at the end of a pipe can close it while its writer still
# writes, and the writer's SIGPIPE would fail the row (under load).
grep -qxF 'kvo2ascii synthetic_event.kvo | more' "$blocks"/*.step-cmd 2>/dev/null ||
    fail "README-Windows.txt's first steps do not run \"kvo2ascii synthetic_event.kvo | more\""
for block in "$blocks"/*.step-ps1; do
    [ -f "$block" ] && echo "not run (PowerShell): \"$(head -n 1 "$block")\""
done

echo "--- README-Windows.txt's Command Prompt recipes under wine cmd, on a folder of awkward names"
# A station's folder: spaces and letters outside the ANSI code page in its name and in the
# names of its event files, one of which is not a valid event file.
STATION="Station Łódź 2004"
BAD="not an event.kvo"
station=$SCRATCH/station/$STATION
mkdir -p "$station"
cp "$EXAMPLE" "$station/synthetic_event.kvo"
cp "$EXAMPLE" "$station/event 1.kvo"
cp "$CASE_INPUTS/v2_past_midnight.kvo" "$station/Ereignis Ж 中.kvo"
cp "$CASE_INPUTS/v3_rounded_rate.kvo" "$station/événement 2.kvo"
cp "$CASE_INPUTS/v3_nothing_given.kvo" "$station/Łódź, nothing given.kvo"
cp "$CASE_INPUTS/v3_invalid_year.kvo" "$station/$BAD"
# What the Linux build makes of each file: its dump and its header report.
mkdir -p "$SCRATCH/station-linux"
for event in "$station"/*.kvo; do
    name=${event##*/}
    (cd "$station" && "$LINUX_EXE" "$name") >"$SCRATCH/station-linux/${name%.kvo}.txt" || true
    (cd "$station" && "$LINUX_EXE" /h "$name") >"$SCRATCH/station-linux/${name%.kvo}.h" || true
done
# recipe_folder N: a fresh copy of the station's folder for the recipe N.
recipe_folder() {
    local folder=$SCRATCH/recipes/$1/$STATION
    mkdir -p "$folder"
    cp -a "$station/." "$folder"
    echo "$folder"
}
# events_changed FOLDER: the event files of FOLDER that no longer hold their bytes.
events_changed() {
    local event
    for event in "$station"/*.kvo; do
        cmp -s "$event" "$1/${event##*/}" || echo -n "${event##*/} changed; "
    done
}
# dumps_beside FOLDER: empty when every valid X.kvo of FOLDER has the Linux build's dump beside
# it as X.txt (with CRLF), the bad file none, and every event file its bytes; else what is wrong.
dumps_beside() {
    local event name problems
    problems=$(events_changed "$1")
    for event in "$station"/*.kvo; do
        name=${event##*/}
        if [ "$name" = "$BAD" ]; then
            [ ! -e "$1/${name%.kvo}.txt" ] || problems+="${name%.kvo}.txt written; "
        elif [ ! -f "$1/${name%.kvo}.txt" ]; then
            problems+="no ${name%.kvo}.txt; "
        else
            difference=$(same_text "$1/${name%.kvo}.txt" "$SCRATCH/station-linux/${name%.kvo}.txt")
            [ -z "$difference" ] || problems+="${name%.kvo}.txt: $difference; "
        fi
    done
    echo "$problems"
}
# row_pattern: a row of headers.csv as a pattern for grep -P, from the row as expected. The
# Command Prompt writes the name in its code page, a letter outside it as ? or as a letter like
# it (Ł as L), so a letter outside ASCII stands for any one byte; the rest must be as it is.
row_pattern() {
    perl -CSD -pe 's/([\x00-\x7f]+)|[^\x00-\x7f]/defined $1 ? "\\Q$1\\E" : "."/ge'
}

station_events=("$station"/*.kvo)
shown_station="\"$STATION\" (${#station_events[@]} files, $BAD among them)"
recipe_number=0
for block in "$blocks"/*.cmd "$blocks"/*.bat; do
    [ -f "$block" ] || continue
    recipe_number=$((recipe_number + 1))
    folder=$(recipe_folder "$recipe_number")
    first=$(head -n 1 "$block")
    case $(cat "$block") in
    "kvo2ascii synthetic_event.kvo synthetic_event.txt")
        typed_in "$folder" "$block" >"$folder.shown"
        difference=$(same_text "$folder/synthetic_event.txt" "$SCRATCH/station-linux/synthetic_event.txt")
        if [ -f "$folder/synthetic_event.txt" ] && [ -z "$difference" ] && [ ! -s "$folder.shown" ]; then
            pass "typed \"$first\": nothing shown; synthetic_event.txt $(describe_text "$folder/synthetic_event.txt") to the Linux build's dump"
        else
            fail "typed \"$first\": ${difference:-no synthetic_event.txt}; shown: $(head -c 200 "$folder.shown")"
        fi ;;
    "for %f in (*.kvo) do kvo2ascii \"%f\" \"%~nf.txt\"")
        typed_in "$folder" "$block" >"$folder.shown"
        problems=$(dumps_beside "$folder")
        shown=$(tr -d '\r' <"$folder.shown")
        if [ -z "$problems" ] && [ "$shown" = "Invalid KVO event file." ]; then
            pass "typed \"$first\" in $shown_station: each valid X.kvo has X.txt beside it, the Linux build's dump CRLF, $BAD none; the prompt shows \"$shown\""
        else
            fail "typed \"$first\": ${problems}shown: $(head -c 200 <<<"$shown")"
        fi ;;
    "@echo off"$'\n'"rem kvo2txt.bat: "*)
        crlf "$block" >"$folder/kvo2txt.bat"
        status=0
        (cd "$folder" && WINEPATH=$ZIP_FOLDER_WINDOWS wine cmd /c kvo2txt.bat) >"$folder.shown" ||
            status=$?
        problems=$(dumps_beside "$folder")
        expected=$'Invalid KVO event file.\r\nfailed: '"$BAD"$'\r\n1 file(s) failed\r'
        # The same batch file on the folder without the bad file: nothing to say, status 0.
        clean=$(recipe_folder "$recipe_number-clean")
        rm "$clean/$BAD"
        crlf "$block" >"$clean/kvo2txt.bat"
        clean_status=0
        (cd "$clean" && WINEPATH=$ZIP_FOLDER_WINDOWS wine cmd /c kvo2txt.bat) >"$clean.shown" ||
            clean_status=$?
        if [ -z "$problems" ] && [ "$status" -eq 1 ] && [ "$(cat "$folder.shown")" = "$expected" ] &&
            [ "$clean_status" -eq 0 ] && [ ! -s "$clean.shown" ]; then
            pass "wine cmd /c kvo2txt.bat in $shown_station: status (errorlevel) 1; shows \"Invalid KVO event file.\", \"failed: $BAD\", \"1 file(s) failed\" CRLF; each valid X.kvo has X.txt, the Linux build's dump; without $BAD: status 0, nothing shown"
        else
            fail "wine cmd /c kvo2txt.bat: status $status (without $BAD: $clean_status); ${problems}shown: $(tr '\r\n' '|' <"$folder.shown" | head -c 300); without $BAD: $(head -c 200 "$clean.shown")"
        fi ;;
    "@echo off"$'\n'"rem headers.bat: "*)
        crlf "$block" >"$folder/headers.bat"
        status=0
        (cd "$folder" && WINEPATH=$ZIP_FOLDER_WINDOWS wine cmd /c headers.bat) >"$folder.shown" ||
            status=$?
        # The columns: File and the labels of the report's lines but its "!" lines; a row: the
        # file's name, then ", " and the value of each of those lines; the bad file's row, its
        # name and a comma.
        labels=$(sed -n 's/^\([^!][^:]*\): .*/\1/p' "$SCRATCH/station-linux/synthetic_event.h" |
            sed 's/^/, /' | tr -d '\n')
        rows=0 unmatched=""
        if [ -f "$folder/headers.csv" ]; then
            rows=$(($(lines_of "$folder/headers.csv") - 1))
            tail -n +2 "$folder/headers.csv" | tr -d '\r' >"$folder.rows"
            for event in "$station"/*.kvo; do
                name=${event##*/}
                if [ "$name" = "$BAD" ]; then
                    row="$name,"
                else
                    row=$name$(sed -n '/^!/d; s/^[^:]*:/,/p' "$SCRATCH/station-linux/${name%.kvo}.h" |
                        tr -d '\n')
                fi
                [ "$(LC_ALL=C grep -a -c -x -P "$(printf %s "$row" | row_pattern)" "$folder.rows")" -eq 1 ] ||
                    unmatched+="$row|"
            done
        fi
        bare=$(grep -a -c -v $'\r$' "$folder/headers.csv" 2>/dev/null || true)
        if [ "$status" -eq 0 ] && [ ! -s "$folder.shown" ] && [ "${bare:-1}" -eq 0 ] &&
            [ "$(head -n 1 "$folder/headers.csv")" = "File$labels"$'\r' ] &&
            [ "$rows" -eq "${#station_events[@]}" ] && [ -z "$unmatched" ] &&
            [ -z "$(events_changed "$folder")" ]; then
            pass "wine cmd /c headers.bat in $shown_station: status 0; headers.csv CRLF, columns File and the report's $(grep -o ', ' <<<"$labels" | wc -l) labels, a row for each of the $rows files with the values of its report ($BAD: its name, no values); e.g. $(grep -a '^Ereignis' "$folder.rows" | LC_ALL=C sed 's/[\x80-\xff]/?/g' | cut -c 1-90)..."
        else
            fail "wine cmd /c headers.bat: status $status; shown: $(head -c 200 "$folder.shown"); heading: $(head -n 1 "$folder/headers.csv" 2>/dev/null); $rows rows; rows not found: $(head -c 300 <<<"$unmatched")"
        fi ;;
    *)
        fail "README-Windows.txt has a Command Prompt recipe this check does not run: \"$first\"" ;;
    esac
done
[ "$recipe_number" -gt 0 ] || fail "README-Windows.txt has no Command Prompt recipes"
for block in "$blocks"/*.ps1; do
    [ -f "$block" ] && echo "not run (PowerShell, which Debian does not package): \"$(head -n 1 "$block")\""
done
echo "first steps and recipes: $((SECONDS - started)) s"
finish
