#!/usr/bin/env bash
# The Python module through pip, as the README's From Python section installs it: in a fresh
# clone of this repository (its HEAD), `pip install --no-build-isolation .` in a new venv over
# /usr/bin/python3 (--system-site-packages, for Debian's numpy and the build's setuptools and
# pybind11) builds the extension with the project's CMake build, only the library, the miniSEED
# writer and the module, nothing of the programs or the tests. The venv's python imports kvo from
# its own site-packages, reads the example as the golden dump lists it, finds the metadata with
# the project's version and the entry points (the command kvo, the ObsPy plugin KVO), writes
# miniSEED; pip's launcher bin/kvo is there. Then `python3 -m build --no-isolation --wheel` in
# the clone makes kvo-<version>-<tags>.whl, which pip installs into a second venv, checked the
# same way.
#
# Installs the Debian packages it needs when they are missing (check-pip in scripts/packages.sh:
# the module's build with libmseed, python3-venv, python3-pip, python3-build, git).
# Usage: scripts/check-pip.sh
set -euo pipefail
source "$(dirname "$0")/lib.sh"

install_purposes build check-pip

CLONE=$SCRATCH/clone
if ! git -C "$SOURCE_DIR" rev-parse --verify -q HEAD >/dev/null; then
    echo "error: $SOURCE_DIR is no git clone with a commit to clone" >&2
    exit 1
fi
git clone -q "$SOURCE_DIR" "$CLONE"
echo "--- pip install --no-build-isolation . (a fresh clone of $(git -C "$SOURCE_DIR" rev-parse --short HEAD), a venv over /usr/bin/python3)"
VENV=$SCRATCH/venv
/usr/bin/python3 -m venv --system-site-packages "$VENV"
site=$("$VENV/bin/python" -c 'import sysconfig; print(sysconfig.get_path("platlib"))')
status=0
(cd "$CLONE" && "$VENV/bin/pip" install --no-build-isolation .) >"$SCRATCH/pip.txt" 2>&1 || status=$?
if [ "$status" -eq 0 ] && grep -q "^Successfully installed kvo-$PROJECT_VERSION\$" "$SCRATCH/pip.txt"; then
    pass "pip install --no-build-isolation .: status 0, $(tail -n 1 "$SCRATCH/pip.txt")"
else
    fail "pip install --no-build-isolation .: status $status"
    sed 's/^/        | /' "$SCRATCH/pip.txt" | tail -n 40
    finish
fi
# What the CMake build under build-pip/ compiled: the objects of the library, the host layer (the
# writers' guarded output), the miniSEED writer and the module only.
compiled=$(cd "$CLONE/build-pip" && find . -name '*.o' | sed -n 's|.*/CMakeFiles/\([^/]*\)\.dir/.*|\1|p' | sort -u | tr '\n' ' ')
executables=$(cd "$CLONE/build-pip" && find . -type f -perm -u+x ! -name '*.so' ! -name '*.sh' \
    ! -path '*/CMakeFiles/*' | tr '\n' ' ')
if [ "$compiled" = "kvo kvo2ascii_host kvo_mseed kvo_python " ] && [ -z "$executables" ]; then
    pass "the build compiled only the targets ${compiled}(the library, the host layer, the miniSEED writer, the module) and linked no program"
else
    fail "the build compiled ${compiled}and linked ${executables:-no program}"
fi
check_python_package "pip install" "$site" "$VENV/bin/python"
check_launcher "pip install" "$VENV/bin/kvo" "$VENV/bin/python3"

echo "--- python3 -m build --no-isolation --wheel (the same clone), the wheel installed into a second venv"
status=0
(cd "$CLONE" && /usr/bin/python3 -m build --no-isolation --wheel) >"$SCRATCH/build.txt" 2>&1 || status=$?
wheel=$(cd "$CLONE/dist" 2>/dev/null && ls kvo-"$PROJECT_VERSION"-*.whl 2>/dev/null | head -n 1)
if [ "$status" -eq 0 ] && [ -n "$wheel" ]; then
    pass "python3 -m build --no-isolation --wheel: status 0, dist/$wheel"
else
    fail "python3 -m build --no-isolation --wheel: status $status, no dist/kvo-$PROJECT_VERSION-*.whl"
    sed 's/^/        | /' "$SCRATCH/build.txt" | tail -n 40
    finish
fi
contents=$(/usr/bin/python3 -c 'import sys, zipfile; print(" ".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' \
    "$CLONE/dist/$wheel")
sources=$(cd "$SOURCE_DIR/python" && ls kvo/*.py | tr '\n' ' ')
extension=kvo/_kvo$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
expected=$(printf '%s\n' $sources "$extension" \
    $(printf "kvo-$PROJECT_VERSION.dist-info/%s\n" LICENSE METADATA RECORD WHEEL entry_points.txt top_level.txt) |
    sort | tr '\n' ' ')
if [ "$contents " = "$expected" ]; then
    pass "the wheel holds $contents"
else
    fail "the wheel holds $contents; expected $expected"
fi
WHEEL_VENV=$SCRATCH/wheel-venv
/usr/bin/python3 -m venv --system-site-packages "$WHEEL_VENV"
status=0
"$WHEEL_VENV/bin/pip" install "$CLONE/dist/$wheel" >"$SCRATCH/pip-wheel.txt" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
    pass "pip install dist/$wheel: status 0"
else
    fail "pip install dist/$wheel: status $status: $(tail -n 5 "$SCRATCH/pip-wheel.txt")"
fi
check_python_package "the wheel" \
    "$("$WHEEL_VENV/bin/python" -c 'import sysconfig; print(sysconfig.get_path("platlib"))')" \
    "$WHEEL_VENV/bin/python"
check_launcher "the wheel" "$WHEEL_VENV/bin/kvo" "$WHEEL_VENV/bin/python3"
finish
