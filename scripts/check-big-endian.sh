#!/usr/bin/env bash
# The big-endian build beside the native build.
#
# The event file is little-endian on every host. This cross-compiles kvo2ascii, make_event_file
# and make_event_set statically for s390x (big-endian Linux) and runs them under qemu-user:
# the event files both hosts generate must be the same bytes, and the dumps of the s390x build
# (standard output, standard error, output file and exit status) must be byte-identical to the
# native build's, on the example file, generated version 2 and version 3 files in every mode, and
# invalid inputs. kvo2sac is built for s390x too: its SAC files and messages must be the native
# build's byte for byte.
#
# Installs the Debian packages it needs when they are missing (check-big-endian in
# scripts/packages.sh: g++-s390x-linux-gnu, qemu-user, file).
# Usage: scripts/check-big-endian.sh   (KVO2ASCII_NATIVE_BUILD names the native build, default build)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

started=$SECONDS
install_purposes build check-big-endian
QEMU=$(command -v qemu-s390x)
echo "packages: $((SECONDS - started)) s"

started=$SECONDS
build_native kvo2ascii kvo2sac make_event_file make_event_set
BE_BUILD=$SOURCE_DIR/build-s390x
build_cross "$BE_BUILD" s390x-linux-gnu.cmake kvo2ascii kvo2sac make_event_file make_event_set
echo "builds: $((SECONDS - started)) s; $BE_BUILD/kvo2ascii: $(readelf -h "$BE_BUILD/kvo2ascii" |
    awk -F': +' '/Data:|Machine:/ {printf "%s%s", sep, $2; sep=", "}'), $(file -b "$BE_BUILD/kvo2ascii" |
    grep -o 'statically linked')"

# The comparison proves something only if the cross build really is big-endian.
if grep -q 'Data:.*big endian' <<<"$(readelf -h "$BE_BUILD/kvo2ascii")"; then
    pass "$BE_BUILD/kvo2ascii is a big-endian program"
else
    fail "$BE_BUILD/kvo2ascii is not a big-endian program"
fi

started=$SECONDS
NATIVE_FILES=$SCRATCH/native-files
BE_FILES=$SCRATCH/s390x-files
mkdir -p "$NATIVE_FILES" "$BE_FILES"

# Event files from both hosts' generators: the example's defaults, both ends of the short count
# and the first long one, the largest file, and the varied set.
generate() {
    local run=$1 build=$2 folder=$3
    (cd "$folder" &&
        $run "$build/make_event_file" synthetic_event.kvo &&
        $run "$build/make_event_file" min_100.kvo 100 2 &&
        $run "$build/make_event_file" short_count_65434.kvo 65434 3 &&
        $run "$build/make_event_file" long_count_65435.kvo 65435 4 &&
        $run "$build/make_event_file" max_250000.kvo 250000 5 &&
        $run "$build/make_event_set" . >/dev/null)
}
generate "" "$NATIVE_BUILD" "$NATIVE_FILES"
generate "$QEMU" "$BE_BUILD" "$BE_FILES"

echo "--- generated event files, native against s390x"
if cmp -s "$NATIVE_FILES/synthetic_event.kvo" "$EXAMPLE"; then
    pass "native make_event_file rebuilds examples/synthetic_event.kvo"
else
    fail "native make_event_file no longer rebuilds examples/synthetic_event.kvo"
fi
for file in "$NATIVE_FILES"/*.kvo; do
    name=${file##*/}
    if cmp -s "$file" "$BE_FILES/$name"; then
        pass "$name: $(stat -c %s "$file") bytes, identical from both generators"
    else
        fail "$name differs between the generators: $(cmp "$file" "$BE_FILES/$name" 2>&1 || true)"
    fi
done
GENERATED=("$NATIVE_FILES"/*.kvo)
add_invalid_inputs "$NATIVE_FILES"

CASE_INPUTS=$NATIVE_FILES
REFERENCE=("$NATIVE_BUILD/kvo2ascii") REFERENCE_NAME=native
CANDIDATE=("$QEMU" "$BE_BUILD/kvo2ascii") CANDIDATE_NAME=s390x
# The same bytes on both hosts.
same_text() { cmp -s "$1" "$2" || echo "differs from the native build's"; }
describe_text() { echo "$(stat -c %s "$1") bytes identical"; }

echo "--- dumps, native against s390x"
for file in "${GENERATED[@]}"; do
    name=${file##*/}
    run_case "$name" - "$name"
    run_case "$name /h" - /h "$name"
    run_case "$name /d" - /d "$name"
done
run_shared_cases

# kvo2sac: a SAC file is little-endian on every host, so the big-endian build writes the same
# bytes; so do its messages.
echo "--- kvo2sac, native against s390x"
REFERENCE=("$NATIVE_BUILD/kvo2sac") CANDIDATE=("$QEMU" "$BE_BUILD/kvo2sac")
for name in synthetic_event.kvo v2_past_midnight.kvo v3_long_count.kvo v3_slow_rate.kvo; do
    run_case "kvo2sac $name" out.sac -t TEST "$name" out.sac
done
run_case "kvo2sac, station from the sensor location" out.sac synthetic_event.kvo out.sac
run_case "kvo2sac refuses a start that is no real time" - -c HNZ v2_empty_texts.kvo out.sac
run_case "kvo2sac refuses a file without a rate" - v3_zero_duration_short_data.kvo out.sac
echo "runs: $((SECONDS - started)) s"
finish
