#!/usr/bin/env bash
# The installed program: `cmake --install` into a scratch prefix puts bin/kvo2ascii and
# share/man/man1/kvo2ascii.1 there, and kvo2sac and kvo2mseed (where it is built) beside them
# with their pages; the installed binary dumps the example file exactly as the golden outputs
# say, and the installed page formats without a warning and is found by man.
#
# Installs groff-base and man-db when they are missing.
# Usage: scripts/check-install.sh   (KVO2ASCII_NATIVE_BUILD names the build, default build)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

need_package groff groff-base
need_package man man-db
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
finish
