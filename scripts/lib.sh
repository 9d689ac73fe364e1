# Shared by the check scripts: Debian packages, the native build, a scratch folder, and the tally
# of passed and failed checks. Sourced, never run.

SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The native build that the cross builds are compared with (the README's build folder).
NATIVE_BUILD=${KVO2ASCII_NATIVE_BUILD:-$SOURCE_DIR/build}

# need_package COMMAND PACKAGE...: installs the Debian packages when COMMAND is missing.
# The package lists are refreshed once per CI run (KVO2ASCII_APT_UPDATED) or per script.
need_package() {
    local command=$1
    shift
    command -v "$command" >/dev/null 2>&1 && return 0
    echo "installing $* (for $command)"
    export DEBIAN_FRONTEND=noninteractive
    if [ -z "${KVO2ASCII_APT_UPDATED:-}" ]; then
        apt-get update -q >/dev/null
        export KVO2ASCII_APT_UPDATED=1
    fi
    apt-get install -y -q --no-install-recommends "$@" >/dev/null
    command -v "$command" >/dev/null 2>&1 || { echo "FAIL: $command still missing"; exit 1; }
}

# build_native TARGET...: the native build of the given targets (configured when missing).
build_native() {
    if [ ! -f "$NATIVE_BUILD/CMakeCache.txt" ]; then
        cmake -S "$SOURCE_DIR" -B "$NATIVE_BUILD" >/dev/null
    fi
    cmake --build "$NATIVE_BUILD" -j --target "$@" >/dev/null
}

# build_cross FOLDER TOOLCHAIN TARGET...: a release build with a toolchain file, no tests.
build_cross() {
    local folder=$1 toolchain=$2
    shift 2
    cmake -S "$SOURCE_DIR" -B "$folder" -DCMAKE_TOOLCHAIN_FILE="$SOURCE_DIR/cmake/$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DKVO2ASCII_TESTS=OFF >/dev/null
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
