# Shared by the check scripts: Debian packages, the native build and the cross trees' tests, a
# scratch folder. Sourced, never run.

SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The native build that the cross builds are compared with (the README's build folder).
NATIVE_BUILD=${KVO2ASCII_NATIVE_BUILD:-$SOURCE_DIR/build}
# The example event file shipped with the sources.
EXAMPLE=$SOURCE_DIR/examples/synthetic_event.kvo

source "$SOURCE_DIR/scripts/packages.sh"

# Jobs of each build and ctest run.
JOBS=${KVO2ASCII_JOBS:-$(nproc)}

# build_native TARGET...: the native build of the given targets. A build folder made here is
# configured without the tests, which need GoogleTest; the README's test command turns them on.
build_native() {
    if [ ! -f "$NATIVE_BUILD/CMakeCache.txt" ]; then
        cmake -S "$SOURCE_DIR" -B "$NATIVE_BUILD" -DKVO2ASCII_TESTS=OFF >/dev/null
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
    # The native build's end-to-end runner runs the rows: its tests on.
    if [ ! -f "$NATIVE_BUILD/CMakeCache.txt" ] ||
        grep -qx 'KVO2ASCII_TESTS:BOOL=OFF' "$NATIVE_BUILD/CMakeCache.txt"; then
        cmake -S "$SOURCE_DIR" -B "$NATIVE_BUILD" -DKVO2ASCII_TESTS=ON >/dev/null
    fi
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

# A scratch folder for the run, removed on exit.
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/kvo2ascii-check.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
