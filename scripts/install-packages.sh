#!/usr/bin/env bash
# Installs the Debian packages of the given purposes that are missing (apt-get, as root or
# through sudo), and for the suite its decimal-comma locale. The lists are in scripts/packages.sh.
#   scripts/install-packages.sh PURPOSE...
#     build     to build the program and run it
#     suite     to run the whole test suite, nothing skipped for want of a tool or a locale
#     release   the release checks and the rest of CI (scripts/check-*.sh, valgrind, benchmark)
#   and each check's own (check-windows, ...), fuzz, plot: --list shows every purpose's packages.
set -euo pipefail
source "$(dirname "$0")/packages.sh"

usage() { sed -n '2,8s/^# \{0,1\}//p' "$0"; }
case ${1:-} in
    '' ) usage >&2; exit 2 ;;
    -h | --help) usage; exit 0 ;;
    --list)
        for purpose in $(package_purposes); do
            list=PACKAGES_${purpose//-/_}[@]
            echo "$purpose: $(printf '%s\n' "${!list}" | awk '!seen[$0]++' | tr '\n' ' ')"
        done
        exit 0 ;;
esac
install_purposes "$@"
