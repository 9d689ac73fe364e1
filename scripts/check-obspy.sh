#!/usr/bin/env bash
# The module with ObsPy itself, installed as a user installs it: ../shared/tools/obspy-venv
# (beside the repository's top folder) makes, once, a venv of ObsPy 1.5 over Debian's python3; a
# fresh venv over /usr/bin/python3 (--system-site-packages) sees that venv's packages through a
# .pth file, and `pip install --no-build-isolation .` of this tree installs the package into it.
# There python/tests/test_obspy.py and test_trace.py run against the installed package (its
# entry points: obspy.read finds the format KVO) and the programs of the native build, and none
# of them may skip. The fresh venv goes with the scratch folder; the ObsPy venv is left as made.
#
# The venv tool lives outside the repository: where it is absent, this says so loudly and passes.
# KVO2ASCII_OBSPY_VENV_TOOL names another one.
# Usage: scripts/check-obspy.sh
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tally.sh"

top=$(git -C "$SOURCE_DIR" rev-parse --show-toplevel 2>/dev/null || echo "$SOURCE_DIR")
# Beside the repository's top folder; a clone elsewhere finds it where the workplace keeps it.
tool=${KVO2ASCII_OBSPY_VENV_TOOL:-$top/../shared/tools/obspy-venv}
if [ -z "${KVO2ASCII_OBSPY_VENV_TOOL:-}" ] && [ ! -x "$tool" ] && [ -x /work/shared/tools/obspy-venv ]; then
    tool=/work/shared/tools/obspy-venv
fi
if [ ! -x "$tool" ]; then
    echo "!!! $tool is missing: the tests with ObsPy (python/tests/test_obspy.py) did NOT run" >&2
    echo "!!! (it lives beside the repository; KVO2ASCII_OBSPY_VENV_TOOL names another)" >&2
    exit 0
fi
install_purposes build suite pip-test

echo "--- the ObsPy venv: $tool"
if ! obspy_python=$("$tool"); then
    fail "$tool made no venv (its message is above)"
    finish
fi
obspy_site=$("$obspy_python" -c 'import sysconfig; print(sysconfig.get_path("purelib"))')
version=$("$obspy_python" -W ignore -c 'import obspy; print(obspy.__version__)')
pass "$obspy_python imports ObsPy $version, from $obspy_site"

# The programs the tests compare with, from the native build.
build_native kvo2ascii kvo2sac make_event_set make_event_file
# kvo2mseed where the build has libmseed (the tests that need it say so).
cmake --build "$NATIVE_BUILD" -j --target kvo2mseed >/dev/null 2>&1 || true
mseed=$NATIVE_BUILD/kvo2mseed
[ -x "$mseed" ] || mseed=

echo "--- pip install --no-build-isolation . (this tree) into a fresh venv over the ObsPy venv"
VENV=$SCRATCH/venv
# Readable by the other user that the hazards run some writers as.
chmod 755 "$SCRATCH"
/usr/bin/python3 -m venv --system-site-packages "$VENV"
site=$("$VENV/bin/python" -c 'import sysconfig; print(sysconfig.get_path("purelib"))')
echo "$obspy_site" >"$site/obspy-venv.pth"
status=0
(cd "$SOURCE_DIR" && "$VENV/bin/pip" install --no-build-isolation .) >"$SCRATCH/pip.txt" 2>&1 ||
    status=$?
if [ "$status" -eq 0 ]; then
    pass "pip install --no-build-isolation .: $(tail -n 1 "$SCRATCH/pip.txt")"
else
    fail "pip install --no-build-isolation .: status $status"
    sed 's/^/        | /' "$SCRATCH/pip.txt" | tail -n 40
    finish
fi
where=$(cd "$SCRATCH" && "$VENV/bin/python" -W ignore -c \
    'import kvo, obspy; print(kvo.__file__); print(obspy.__file__)')
if [[ $(sed -n 1p <<<"$where") == "$site"/kvo/* &&
      $(sed -n 2p <<<"$where") == "$obspy_site"/* ]]; then
    pass "the venv imports kvo from its own site-packages and ObsPy from the ObsPy venv"
else
    fail "the venv imports: $where"
fi

# venv_pytest ARGUMENT...: the venv's pytest on the tests given, with the programs of the native
# build, run in the scratch folder; it passes when pytest ends with 0 and nothing skipped.
venv_pytest() {
    local status=0 summary
    (cd "$SCRATCH" && env PYTHONDONTWRITEBYTECODE=1 \
        KVO2ASCII="$NATIVE_BUILD/kvo2ascii" KVO2SAC="$NATIVE_BUILD/kvo2sac" \
        KVO2MSEED="$mseed" \
        KVO2ASCII_MAKE_EVENT_SET="$NATIVE_BUILD/make_event_set" \
        KVO2ASCII_MAKE_EVENT_FILE="$NATIVE_BUILD/make_event_file" \
        KVO2ASCII_SOURCE_DIR="$SOURCE_DIR" KVO2ASCII_CMAKE=cmake \
        "$VENV/bin/python" -m pytest -q -rs -p no:cacheprovider "$@") \
        >"$SCRATCH/pytest.txt" 2>&1 || status=$?
    summary=$(tail -n 1 "$SCRATCH/pytest.txt")
    if [ "$status" -eq 0 ] && ! grep -q "skipped" <<<"$summary"; then
        pass "pytest: status 0, $summary"
    else
        fail "pytest: status $status, $summary (nothing may skip here)"
        sed 's/^/        | /' "$SCRATCH/pytest.txt" | tail -n 60
    fi
}

echo "--- python/tests/test_obspy.py and test_trace.py in that venv"
venv_pytest "$SOURCE_DIR/python/tests/test_obspy.py" "$SOURCE_DIR/python/tests/test_trace.py"

echo "--- the hazards of kvo quakeml and kvo stationxml (python/tests/test_hazards.py) there"
venv_pytest -k "quakeml or stationxml" "$SOURCE_DIR/python/tests/test_hazards.py"
finish
