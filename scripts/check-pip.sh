#!/usr/bin/env bash
# The Python module through pip, as the README's From Python section installs it: in a fresh
# clone of this repository (its HEAD), `pip install --no-build-isolation .` in a new venv over
# /usr/bin/python3 (--system-site-packages, for Debian's numpy and the build's setuptools and
# pybind11) builds the extension with the project's CMake build, only the library, the miniSEED
# writer and the module, nothing of the programs or the tests. The venv's python imports kvo from
# its own site-packages, reads the example as the golden dump lists it, finds the metadata with
# the project's version and the entry points (the command kvo, the ObsPy plugin KVO), writes
# miniSEED; pip's launcher bin/kvo is there. Each pip build is configured afresh from what it is
# given: the clone, moved, builds again; CMAKE_ARGS=-DKVO2ASCII_MSEED=OFF builds a module without
# miniSEED, and the plain build after it one with it again. Then `python3 -m build --no-isolation`
# in the clone makes the source distribution kvo-<version>.tar.gz, which holds every file the
# build reads, and from it the wheel kvo-<version>-<tags>.whl; pip installs the wheel into a
# second venv and the source distribution into a third, each checked the same way.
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

# pip_install WHAT VENV FOLDER SOURCE [VARIABLE=VALUE...]: VENV's pip, run in FOLDER with the
# variables set, installs SOURCE without build isolation; the run ends when it fails.
pip_install() {
    local what=$1 venv=$2 folder=$3 source=$4 status=0
    shift 4
    (cd "$folder" && env "$@" "$venv/bin/pip" install --no-build-isolation "$source") \
        >"$SCRATCH/pip.txt" 2>&1 || status=$?
    if [ "$status" -eq 0 ] && grep -q "^Successfully installed kvo-$PROJECT_VERSION\$" "$SCRATCH/pip.txt"; then
        pass "$what: status 0, $(tail -n 1 "$SCRATCH/pip.txt")"
    else
        fail "$what: status $status"
        sed 's/^/        | /' "$SCRATCH/pip.txt" | tail -n 40
        finish
    fi
}

# has_mseed VENV: what VENV's kvo says of its miniSEED writer (True or False).
has_mseed() {
    (cd / && "$1/bin/python" -c 'import kvo; print(kvo._kvo.has_mseed)' 2>&1)
}

pip_install "pip install --no-build-isolation ." "$VENV" "$CLONE" .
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

echo "--- the same clone moved, then CMAKE_ARGS changed between builds: each configured afresh"
mv "$CLONE" "$SCRATCH/moved"
CLONE=$SCRATCH/moved
pip_install "pip install --no-build-isolation . in the moved clone (its build-pip/ moved with it)" \
    "$VENV" "$CLONE" .
check_python_package "pip install in the moved clone" "$site" "$VENV/bin/python"
pip_install "CMAKE_ARGS=-DKVO2ASCII_MSEED=OFF pip install --no-build-isolation ." "$VENV" "$CLONE" . \
    CMAKE_ARGS=-DKVO2ASCII_MSEED=OFF
without=$(has_mseed "$VENV")
pip_install "pip install --no-build-isolation . (no CMAKE_ARGS)" "$VENV" "$CLONE" .
with=$(has_mseed "$VENV")
if [ "$without $with" = "False True" ]; then
    pass "kvo._kvo.has_mseed: False after the build with CMAKE_ARGS=-DKVO2ASCII_MSEED=OFF, True after the plain one"
else
    fail "kvo._kvo.has_mseed: \"$without\" after CMAKE_ARGS=-DKVO2ASCII_MSEED=OFF, \"$with\" after the plain build; expected False, then True"
fi

echo "--- python3 -m build --no-isolation (the same clone): the source distribution, the wheel made from it"
status=0
(cd "$CLONE" && /usr/bin/python3 -m build --no-isolation) >"$SCRATCH/build.txt" 2>&1 || status=$?
sdist=kvo-$PROJECT_VERSION.tar.gz
wheel=$(cd "$CLONE/dist" 2>/dev/null && ls kvo-"$PROJECT_VERSION"-*.whl 2>/dev/null | head -n 1)
if [ "$status" -eq 0 ] && [ -f "$CLONE/dist/$sdist" ] && [ -n "$wheel" ] &&
    grep -q "^Successfully built $sdist and $wheel\$" "$SCRATCH/build.txt"; then
    pass "python3 -m build --no-isolation: status 0, dist/$sdist and dist/$wheel built from it"
else
    fail "python3 -m build --no-isolation: status $status, dist/: $(ls "$CLONE/dist" 2>&1 | tr '\n' ' ')"
    sed 's/^/        | /' "$SCRATCH/build.txt" | tail -n 40
    finish
fi
# The source distribution holds every file of the clone that the build reads: the project's
# sources but its tests, benchmarks, examples, scripts and documents.
in_sdist=$(tar -tzf "$CLONE/dist/$sdist" | grep -v '/$' | sed -n "s|^kvo-$PROJECT_VERSION/||p" |
    grep -v -e '^PKG-INFO$' -e '^setup\.cfg$' -e '^python/kvo\.egg-info/' | sort)
needed=$(git -C "$CLONE" ls-files | grep -v -E '^(tests|bench|examples|scripts|docs|\.ci)/|^\.gitignore$|^python/tests/' | sort)
if [ "$in_sdist" = "$needed" ]; then
    pass "dist/$sdist holds the $(wc -l <<<"$needed") files of the clone that the build reads (all but tests/, bench/, examples/, scripts/, docs/, .ci/, python/tests/)"
else
    fail "dist/$sdist: $(diff <(echo "$needed") <(echo "$in_sdist") | grep '^[<>]' | head -n 10 | tr '\n' ' ')"
fi
contents=$(/usr/bin/python3 -c 'import sys, zipfile; print(" ".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' \
    "$CLONE/dist/$wheel")
sources=$(cd "$SOURCE_DIR/python" && ls kvo/*.py kvo/*.pyi kvo/py.typed | tr '\n' ' ')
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

echo "--- pip install --no-build-isolation dist/$sdist into a third venv"
SDIST_VENV=$SCRATCH/sdist-venv
/usr/bin/python3 -m venv --system-site-packages "$SDIST_VENV"
pip_install "pip install --no-build-isolation dist/$sdist" "$SDIST_VENV" "$SCRATCH" "$CLONE/dist/$sdist"
check_python_package "the source distribution" \
    "$("$SDIST_VENV/bin/python" -c 'import sysconfig; print(sysconfig.get_path("platlib"))')" \
    "$SDIST_VENV/bin/python"
check_launcher "the source distribution" "$SDIST_VENV/bin/kvo" "$SDIST_VENV/bin/python3"
finish
