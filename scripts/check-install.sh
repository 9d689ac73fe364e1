#!/usr/bin/env bash
# The installed program: `cmake --install` into a scratch prefix puts bin/kvo2ascii and
# share/man/man1/kvo2ascii.1 there; the installed binary dumps the example file exactly as the
# golden outputs say, and the installed page formats without a warning and is found by man.
#
# Installs the Debian packages it needs when they are missing (check-install in
# scripts/packages.sh: groff-base, man-db).
# Usage: scripts/check-install.sh   (KVO2ASCII_NATIVE_BUILD names the build, default build)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

install_purposes build check-install
build_native kvo2ascii

PREFIX=$SCRATCH/prefix
cmake --install "$NATIVE_BUILD" --prefix "$PREFIX" | sed 's/^/  /'
BINARY=$PREFIX/bin/kvo2ascii
PAGE=$PREFIX/share/man/man1/kvo2ascii.1

echo "--- cmake --install into a scratch prefix"
for file in "$BINARY" "$PAGE"; do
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
