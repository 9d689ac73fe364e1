#!/usr/bin/env bash
# Installs the Debian 12 packages of the given purposes that are missing (apt-get as root, else
# through sudo) and, for the suite, its decimal-comma locale. The lists are in scripts/packages.sh.
#
#   scripts/install-packages.sh PURPOSE... [--optional PURPOSE...]
#     build     to build the programs and run them (cmake, g++, make)
#     module    the Python module kvo with its miniSEED writer, and kvo2mseed (pybind11, numpy, libmseed)
#     plot      Event.plot and kvo plot (matplotlib)
#     table     kvo.header_table (pandas)
#     pip       pip install . into a venv (python3-venv, python3-pip)
#     man       man, to read the installed manual pages
#     deb       to make the Debian packages (cpack -G DEB)
#     windows   to build the Windows zip (mingw-w64, groff)
#     wine      to try the Windows zip on Linux (wine, unzip)
#     gnuplot   the README's gnuplot recipe
#     suite     to run the whole test suite with nothing skipped (GoogleTest, strace, locales, ...)
#     release   the release checks and the rest of CI (valgrind, lintian, wine, qemu, ...)
#     fuzz      libFuzzer (clang)
#     python, mseed: the two halves of module
#   scripts/install-packages.sh --list [PURPOSE...]    the packages of each purpose (default: all)
#
# Already installed packages are left alone, so a second run installs nothing and needs no root.
# The purposes after --optional are installed where they can be; where not (no root, no sudo,
# apt-get fails), a note says what the build leaves out, and the status is still 0. Without root
# or sudo, one message names everything that root must do.
set -euo pipefail
source "$(dirname "$0")/packages.sh"

usage() { sed -n '2,26s/^# \{0,1\}//p' "$0"; }
case ${1:-} in
    '' | --optional) usage >&2; exit 2 ;;
    -h | --help) usage; exit 0 ;;
    --list)
        shift
        [ $# -gt 0 ] || { mapfile -t purposes < <(package_purposes); set -- "${purposes[@]}"; }
        for purpose in "$@"; do
            packages=()
            add_packages_of packages "$purpose"
            echo "$purpose: $(printf '%s\n' "${packages[@]}" | awk '!seen[$0]++' | tr '\n' ' ' | sed 's/ $//')"
        done
        exit 0 ;;
esac
install_purposes "$@"
