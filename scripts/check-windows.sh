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
# and its program run.
#
# Installs g++-mingw-w64-x86-64-win32, wine, wine64, groff-base and unzip when they are missing.
# Usage: scripts/check-windows.sh   (KVO2ASCII_NATIVE_BUILD names the Linux build, default build)
set -euo pipefail
# Arguments and file names in UTF-8, for bash and for wine alike.
export LC_ALL=C.UTF-8
source "$(dirname "$0")/lib.sh"

started=$SECONDS
need_package x86_64-w64-mingw32-g++-win32 g++-mingw-w64-x86-64-win32
need_package wine wine wine64
need_package groff groff-base
need_package unzip unzip
echo "packages: $((SECONDS - started)) s"

started=$SECONDS
WINDOWS_BUILD=$SOURCE_DIR/build-windows
build_native kvo2ascii make_event_set
build_cross "$WINDOWS_BUILD" mingw-w64-x86_64.cmake kvo2ascii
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

EXAMPLE=$SOURCE_DIR/examples/synthetic_event.kvo
CASE_INPUTS=$SCRATCH/inputs
mkdir -p "$CASE_INPUTS/folder"
cp "$EXAMPLE" "$CASE_INPUTS/synthetic_event.kvo"
cp "$EXAMPLE" "$CASE_INPUTS/copy.kvo"
ln "$CASE_INPUTS/synthetic_event.kvo" "$CASE_INPUTS/hard.kvo"
"$NATIVE_BUILD/make_event_set" "$CASE_INPUTS" >/dev/null
: >"$CASE_INPUTS/empty.kvo"
head -c 100 "$EXAMPLE" >"$CASE_INPUTS/short.kvo"
printf 'not an event file\n' >"$CASE_INPUTS/text.kvo"
printf 'previous contents, longer than a header report would be if it were cut short\n' \
    >"$CASE_INPUTS/old.txt"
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
run_case "example into a file" out.txt synthetic_event.kvo out.txt
run_case "existing output file is emptied first" old.txt /h synthetic_event.kvo old.txt
for event in "$CASE_INPUTS"/v[23]_*.kvo; do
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
run_case "output is a copy of the input, refused" kept:copy.kvo synthetic_event.kvo copy.kvo
run_case "write to a full device" - synthetic_event.kvo @FULL@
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
export WINEPATH
WINEPATH=$(wine winepath -w "$WINDOWS_BUILD" 2>/dev/null | tr -d '\r')
printf '@kvo2ascii %%1 %%2 >> %%1 2>&1\r\n@exit /b %%errorlevel%%\r\n' >"$SCRATCH/append.bat"
BAT=$(wine winepath -w "$SCRATCH/append.bat" 2>/dev/null | tr -d '\r')
windows_case "cmd: >> the input 2>&1" 1 "" "" \
    wine cmd /c 'kvo2ascii synthetic_event.kvo >> synthetic_event.kvo 2>&1'
windows_case "cmd: >> the input 2>&1, an output that cannot be opened" 1 "" "" \
    wine cmd /c 'kvo2ascii synthetic_event.kvo folder\missing\out.txt >> synthetic_event.kvo 2>&1'
windows_case "cmd: >> the input 2>&1, an invalid command line" 1 "" "" \
    wine cmd /c 'kvo2ascii /d /h synthetic_event.kvo >> synthetic_event.kvo 2>&1'
windows_case "cmd: >> the input, the message on standard error" 1 "" \
    "Can't write the dump to the input file synthetic_event.kvo." \
    wine cmd /c 'kvo2ascii synthetic_event.kvo >> synthetic_event.kvo'
windows_case ".bat with %1 %2 >> %1 2>&1, an output that cannot be opened" 1 "" "" \
    wine cmd /c "$BAT" synthetic_event.kvo 'folder\missing\out.txt'
windows_case ".bat with %1 %2 >> %1 2>&1, no output file" 1 "" "" \
    wine cmd /c "$BAT" synthetic_event.kvo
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
    wine cmd /c 'kvo2ascii E:\current\synthetic_event.kvo >> hard.kvo'
# Device names in any case, folder and extension open a port or a printer: refused.
for device in aux.kvo AUX PRN prn.txt COM1 com9.dump LPT1 'lpt3 .txt' 'folder\Aux.kvo' COM1: COM¹.txt; do
    windows_case "output $device, a device, refused" 1 "Can't open output file $device." "" \
        wine "$WINDOWS_EXE" /h synthetic_event.kvo "$device"
done
windows_case "output NUL, a sink, allowed" 0 "" "" wine "$WINDOWS_EXE" synthetic_event.kvo NUL
windows_case "output com10.txt and auxiliary.kvo are files" 0 "" "" \
    wine cmd /c 'kvo2ascii /h synthetic_event.kvo com10.txt && kvo2ascii /h synthetic_event.kvo auxiliary.kvo && del com10.txt auxiliary.kvo'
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
    for file in LICENSE.txt README.md kvo2ascii.exe kvo2ascii.txt; do expected+="./$ZIP_NAME/$file "; done
    if [ "$files" = "$expected" ]; then
        pass "cpack -G ZIP: ${ZIP#$SOURCE_DIR/}, $(stat -c %s "$ZIP") bytes, holds $files"
    else
        fail "$ZIP_NAME.zip holds $files, not $expected"
    fi
else
    fail "cpack -G ZIP made no $ZIP_NAME.zip that unzip can unpack"
fi

if [ -f "$UNZIPPED/kvo2ascii.exe" ]; then
    exe=$UNZIPPED/kvo2ascii.exe
    sections=$(x86_64-w64-mingw32-objdump -h "$exe" | awk '$2 ~ /^\.debug/ {printf " %s", $2}')
    symbols=$(x86_64-w64-mingw32-objdump -t "$exe" | sed -n '/^SYMBOL TABLE:/,$p' |
        grep -c -v -e '^SYMBOL TABLE:' -e '^no symbols' -e '^$' || true)
    if [ -z "$sections" ] && [ "$symbols" -eq 0 ] && [ "$(dlls_of "$exe")" = "KERNEL32.dll, msvcrt.dll" ]; then
        pass "kvo2ascii.exe: $(stat -c %s "$exe") bytes, no debug sections, no symbols, imports $(dlls_of "$exe")"
    else
        fail "kvo2ascii.exe: debug sections:${sections:- none}; $symbols symbols; imports $(dlls_of "$exe")"
    fi
fi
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
# The manual page as plain text: its sections and the usage line, no overstrikes or escapes.
if [ -f "$UNZIPPED/kvo2ascii.txt" ]; then
    manual=$UNZIPPED/kvo2ascii.txt
    bare=$(grep -a -c -v $'\r$' "$manual" || true)
    sections=$(sed 's/\r$//' "$manual" | grep -c -E "$MANUAL_SECTIONS" || true)
    if [ "$bare" -eq 0 ] && [ "$sections" -eq 9 ] && ! grep -q -P '[\x08\x1b]' "$manual" &&
        grep -qF 'kvo2ascii [ /d /h /? ] InputFile [ OutputFile ]' "$manual"; then
        pass "kvo2ascii.txt: the manual page, $(lines_of "$manual") lines of plain text CRLF, all 9 sections, the usage line"
    else
        fail "kvo2ascii.txt: $bare lines without CR, $sections of 9 sections, or overstrikes or escapes"
    fi
fi
if [ -f "$UNZIPPED/kvo2ascii.exe" ]; then
    CANDIDATE=(wine "$UNZIPPED/kvo2ascii.exe") CANDIDATE_NAME="the zip's kvo2ascii.exe"
    run_case "the zip's kvo2ascii.exe on the example" - synthetic_event.kvo
    run_case "the zip's kvo2ascii.exe, in_😀.kvo into out_😀.txt" out_😀.txt /h in_😀.kvo out_😀.txt
fi
echo "zip: $((SECONDS - started)) s"
finish
