#!/usr/bin/env bash
# Installs the Debian 12 packages of the given purposes that are missing (apt-get as root, else
# through sudo) and, for the suite, its decimal-comma locale. The lists are in scripts/packages.sh.
#
#   scripts/install-packages.sh PURPOSE...
#     build     to build the program and run it (cmake, g++, make)
#     suite     to run the whole test suite with nothing skipped (GoogleTest, groff, strace, ...)
#     release   the release checks and the rest of CI (valgrind, lintian, mingw-w64, wine, qemu, ...)
#     python    the Python module kvo and its tests (pybind11, numpy, pytest)
#     man       man, to read the installed manual page
#     deb       to make the Debian package (cpack -G DEB)
#     fuzz      libFuzzer (clang)
#     plot      gnuplot, for the README's plot
#   scripts/install-packages.sh --list    every purpose and its packages, each check's own too
#
# Already installed packages are left alone, so a second run installs nothing and needs no root.
set -euo pipefail
source "$(dirname "$0")/packages.sh"

usage() { sed -n '2,16s/^# \{0,1\}//p' "$0"; }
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
install_purposes "$@"
