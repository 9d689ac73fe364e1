#!/usr/bin/env bash
# Runs the built kvo2ascii under valgrind's memcheck over a few whole runs: valid version 2 and
# version 3 files in every mode and to an output file, an invalid file, a missing file, the usage
# text and a full disk; then kvo2sac and kvo2mseed (built here when the build has them) in each
# encoding over many records, a refusal, a full disk and a batch into a folder. Each run must
# show no memory error and no leak, exit with its usual status, and print the same as the same
# run without valgrind.
#   scripts/valgrind_runs.sh BUILD_DIR
# BUILD_DIR is a build without sanitizers and with -DKVO2ASCII_LINK=none: memcheck finds a
# program's heap by replacing malloc and free in the C library it loads (a leak check of a
# program with the C library linked in would pass without looking), and operator new and delete
# in the C++ runtime it loads (with the runtime linked in, a delete that does not match its new
# would go unseen).
# Installs valgrind when it is missing (valgrind-runs in scripts/packages.sh).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tally.sh"

build=$(cd "${1:?usage: scripts/valgrind_runs.sh BUILD_DIR}" && pwd)
install_purposes valgrind-runs
binary=$build/kvo2ascii
if ! grep -q 'NEEDED.*libstdc++' <<<"$(readelf -d "$binary")"; then
    echo "valgrind_runs: $binary does not load the C++ runtime;" \
        "build it with -DKVO2ASCII_LINK=none" >&2
    exit 2
fi

"$build/make_event_set" --fuzz-seeds "$SCRATCH/seeds"
cd "$SCRATCH"
cp seeds/event_file/v2_full.kvo v2.kvo
cp seeds/event_file/v3_full.kvo v3.kvo
cp seeds/event_file/version_4.kvo invalid.kvo
cp "$EXAMPLE" example.kvo

runs=0

# check EXPECTED_STATUS ARGUMENTS...: standard output goes to a file, or to $stdout_device when
# that is set; an output file out.txt named in ARGUMENTS is compared as well.
check() {
    local expected=$1
    shift
    runs=$((runs + 1))
    local log=valgrind_$runs.log status=0 plain_status=0
    local out_valgrind=${stdout_device:-stdout_$runs.valgrind}
    local out_plain=${stdout_device:-stdout_$runs.plain}
    rm -f out.txt
    local program=${program:-$binary}
    valgrind --leak-check=full --error-exitcode=1 --log-file="$log" \
        "$program" "$@" >"$out_valgrind" 2>"stderr_$runs.valgrind" || status=$?
    [[ -e out.txt ]] && mv out.txt out_$runs.valgrind
    "$program" "$@" >"$out_plain" 2>"stderr_$runs.plain" || plain_status=$?
    [[ -e out.txt ]] && mv out.txt out_$runs.plain

    local problem=""
    # The error summary tells memcheck's findings (leaks included, with --leak-check=full) apart
    # from the program's own status 1.
    grep -q "ERROR SUMMARY: 0 errors from 0 contexts" "$log" || problem+=" memcheck found errors;"
    [[ $status -eq $expected ]] || problem+=" status $status, expected $expected;"
    [[ $plain_status -eq $expected ]] || problem+=" status $plain_status without valgrind;"
    if [[ -z ${stdout_device:-} ]] && ! cmp -s "$out_valgrind" "$out_plain"; then
        problem+=" standard output differs from the run without valgrind;"
    fi
    cmp -s "stderr_$runs.valgrind" "stderr_$runs.plain" ||
        problem+=" standard error differs from the run without valgrind;"
    if [[ -e out_$runs.plain || -e out_$runs.valgrind ]] &&
        ! cmp -s "out_$runs.valgrind" "out_$runs.plain"; then
        problem+=" output file differs from the run without valgrind;"
    fi
    if [[ -n $problem ]]; then
        fail "${program##*/} $*:$problem"
        cat "$log"
    else
        pass "${program##*/} $* (status $status, memcheck clean)"
    fi
}

for file in v2.kvo v3.kvo example.kvo; do
    check 0 "$file"
    check 0 /d "$file"
    check 0 /h "$file"
done
check 0 v3.kvo out.txt
check 0 /d v2.kvo out.txt
check 1 invalid.kvo
check 1 missing.kvo
check 1 missing.kvo out_never_made.txt
check 0 /?
check 1 /x v3.kvo
stdout_device=/dev/full check 255 v3.kvo

# The exporters: libmseed packs records from a buffer it may move and free, and the SAC writer
# builds the whole file in memory.
cp seeds/event_file/v3_several_blocks.kvo long.kvo
for exporter in kvo2sac kvo2mseed; do
    cmake --build "$build" --target "$exporter" >/dev/null 2>&1 || true
    if [[ ! -x $build/$exporter ]]; then
        echo "skipped: $exporter is not built in $build"
        continue
    fi
    program=$build/$exporter check 0 -t A example.kvo out.txt
    program=$build/$exporter check 0 -t A long.kvo out.txt
    program=$build/$exporter check 1 -t PARKFIELD example.kvo out.txt
    program=$build/$exporter check 255 -t A example.kvo /dev/full
    # A batch: two files written into the folder, an invalid one named between them.
    mkdir -p folder
    program=$build/$exporter check 1 -t A -o folder example.kvo invalid.kvo long.kvo
done
if [[ -x $build/kvo2mseed ]]; then
    for encoding in 1 10; do
        program=$build/kvo2mseed check 0 -t A -e "$encoding" -r 256 long.kvo out.txt
    done
fi

finish
