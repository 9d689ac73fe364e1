#!/usr/bin/env bash
# Installs the Debian 12 packages of the given purposes that are missing (apt-get as root, else
# through sudo) and, for the suite, its decimal-comma locale. The lists are in scripts/packages.sh.
#
#   scripts/install-packages.sh PURPOSE... [--optional PURPOSE...]
#     build     to build the program and run it (cmake, g++, make)
#     module    the Python module kvo with its miniSEED writer, and kvo2mseed (pybind11, numpy, libmseed)
#     suite     to run the whole test suite with nothing skipped (GoogleTest, groff, strace, ...)
#     release   the release checks and the rest of CI (valgrind, lintian, mingw-w64, wine, qemu, ...)
#     python    the Python module kvo and its tests (pybind11, numpy, pytest)
#     mseed     kvo2mseed and the module's miniSEED writer (libmseed, pkg-config)
#     man       man, to read the installed manual page
#     deb       to make the Debian package (cpack -G DEB)
#     fuzz      libFuzzer (clang)
#     plot      gnuplot, for the README's plot
#   scripts/install-packages.sh --list    every purpose and its packages, each check's own too
#
# Already installed packages are left alone, so a second run installs nothing and needs no root.
# The purposes after --optional are installed where they can be; where not (no root, no sudo,
# apt-get fails), a note says what the build leaves out, and the status is still 0.
set -euo pipefail
source "$(dirname "$0")/packages.sh"

usage() { sed -n '2,20s/^# \{0,1\}//p' "$0"; }
case ${1:-} in
    '') usage >&2; exit 2 ;;
    -h | --help) usage; exit 0 ;;
    --list)
        for purpose in $(package_purposes); do
            list=PACKAGES_${purpose//-/_}[@]
            echo "$purpose: $(printf '%s\n' "${!list}" | awk '!seen[$0]++' | tr '\n' ' ')"
        done
        exit 0 ;;
esac
required=() optional=()
while [ $# -gt 0 ] && [ "$1" != --optional ]; do required+=("$1"); shift; done
[ $# -eq 0 ] || { shift; optional=("$@"); }
[ ${#required[@]} -eq 0 ] || install_purposes "${required[@]}"
[ ${#optional[@]} -eq 0 ] || install_optional "${optional[@]}"
