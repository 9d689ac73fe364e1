#!/usr/bin/env bash
# The installed program: `cmake --install` into a scratch prefix puts bin/kvo2ascii and
# share/man/man1/kvo2ascii.1 there, and kvo2sac and kvo2mseed (where it is built) beside them
# with their pages; the installed binary dumps the example file exactly as the golden outputs
# say, and the installed page formats without a warning and is found by man. When the build
# makes the Python module, the package kvo is there too, in lib/python3.X/site-packages, with
# its metadata (kvo-<version>.dist-info: the entry points) and the command bin/kvo; the build's
# interpreter imports it from there, reads the example as the golden dump lists it and writes it
# as miniSEED. Installed under a DESTDIR with the prefixes /usr/local and /usr, the package lands
# where that interpreter looks by itself (Debian: lib/python3.X/dist-packages and
# lib/python3/dist-packages).
#
# Installs the Debian packages it needs when they are missing (check-install in
# scripts/packages.sh: groff-base, man-db).
# Usage: scripts/check-install.sh   (KVO2ASCII_NATIVE_BUILD names the build, default build)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

install_purposes build check-install
# Everything the install takes: the programs (kvo2mseed where libmseed is found) and the library.
build_native all

PREFIX=$SCRATCH/prefix
cmake --install "$NATIVE_BUILD" --prefix "$PREFIX" | sed 's/^/  /'
BINARY=$PREFIX/bin/kvo2ascii
PAGE=$PREFIX/share/man/man1/kvo2ascii.1

echo "--- cmake --install into a scratch prefix"
exporters=("$PREFIX/bin/kvo2sac" "$PREFIX/share/man/man1/kvo2sac.1")
if [ -f "$NATIVE_BUILD/kvo2mseed" ]; then
    exporters+=("$PREFIX/bin/kvo2mseed" "$PREFIX/share/man/man1/kvo2mseed.1")
fi
for file in "$BINARY" "$PAGE" "${exporters[@]}"; do
    if [ -f "$file" ]; then pass "installed ${file#$PREFIX/}"; else fail "missing ${file#$PREFIX/}"; fi
done
check_dump "$BINARY" "" synthetic_event_both.txt
check_dump "$BINARY" /h synthetic_event_header.txt
check_page "$PAGE"
if MANWIDTH=80 man -M "$PREFIX/share/man" -P cat kvo2ascii 2>/dev/null | grep -q '^NAME$'; then
    pass "man -M <prefix>/share/man kvo2ascii finds the installed page"
else
    fail "man -M <prefix>/share/man kvo2ascii does not find the installed page"
fi
python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$NATIVE_BUILD/CMakeCache.txt")
if grep -q 'CPACK_DEBIAN_PYTHON_PACKAGE_NAME "python3-kvo"' "$NATIVE_BUILD/CPackConfig.cmake"; then
    echo "--- the Python package kvo, under the scratch prefix"
    # A prefix where the interpreter does not look: the layout of an interpreter or venv there,
    # found with PYTHONPATH, and by the command kvo itself.
    site=$("$python" -c 'import sysconfig; print(sysconfig.get_path("platlib", "posix_prefix", vars={"base": "", "platbase": ""}).lstrip("/"))')
    check_python_package "cmake --install --prefix <scratch>" "$PREFIX/$site" "$python" \
        PYTHONPATH="$PREFIX/$site"
    check_launcher "cmake --install --prefix <scratch>" "$PREFIX/bin/kvo" "$python"
    if grep -qxF "sys.path.insert(0, \"$PREFIX/$site\")" "$PREFIX/bin/kvo"; then
        pass "the command kvo puts ${site} of its prefix on the module path"
    else
        fail "the command kvo does not name ${site} of its prefix: $(cat "$PREFIX/bin/kvo")"
    fi
    if [ -f "$PREFIX/share/man/man1/kvo.1" ]; then
        pass "installed share/man/man1/kvo.1"
    else
        fail "missing share/man/man1/kvo.1"
    fi

    # The prefixes of the interpreter's own layout, each installed under a DESTDIR: the package
    # lands in a folder on that interpreter's own module path, found there without PYTHONPATH.
    for prefix in /usr/local /usr; do
        echo "--- the Python package kvo, cmake --install --prefix $prefix (DESTDIR)"
        destdir=$SCRATCH/destdir$(tr / _ <<<"$prefix")
        DESTDIR=$destdir cmake --install "$NATIVE_BUILD" --prefix "$prefix" --component python >/dev/null
        package=$(cd "$destdir" && find . -path '*/kvo/__init__.py' | sed 's|^\.||; s|/kvo/__init__\.py$||')
        if [ -n "$package" ] && "$python" -c 'import sys; sys.exit(sys.argv[1] not in sys.path)' "$package"; then
            pass "prefix $prefix: the package in $package/kvo, on the module path of $python"
        else
            fail "prefix $prefix: the package in ${package:-nowhere}, not on the module path of $python: $("$python" -c 'import sys; print(sys.path)')"
        fi
        check_python_package "prefix $prefix" "$destdir$package" "$python" PYTHONPATH="$destdir$package"
        check_launcher "prefix $prefix" "$destdir$prefix/bin/kvo" "$python"
        if ! grep -q '^sys\.path' "$destdir$prefix/bin/kvo"; then
            pass "prefix $prefix: the command kvo leaves the module path as the interpreter has it"
        else
            fail "prefix $prefix: the command kvo changes the module path: $(grep '^sys\.path' "$destdir$prefix/bin/kvo")"
        fi
    done
fi
finish
