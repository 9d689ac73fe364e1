#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` in the build makes kvo2ascii_<version>_<arch>.deb; its
# control fields are right, it holds the program and its manual page under /usr, and the
# program unpacked from it (dpkg-deb -x, into a scratch folder) dumps the example file exactly
# as the golden output says.
#
# Installs groff-base and man-db when they are missing.
# Usage: scripts/check-package.sh   (KVO2ASCII_NATIVE_BUILD names the build, default build;
#                                    the package is left in <build>/package)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

need_package groff groff-base
need_package man man-db
need_package dpkg-deb dpkg
# cpack installs from the build after bringing every target up to date, one job at a time; a
# parallel build first leaves it nothing to do.
build_native all

echo "--- cpack -G DEB"
(cd "$NATIVE_BUILD" && cpack -G DEB -B "$NATIVE_BUILD/package") | grep -E '^CPack: - package' | sed 's/^/  /'
DEB=$(ls -t "$NATIVE_BUILD"/package/kvo2ascii_*.deb | head -n 1)
dpkg-deb -f "$DEB" | sed 's/^/  /'

field() { dpkg-deb -f "$DEB" "$1"; }
# A statically linked program needs no other package; a dynamically linked one needs the C library.
if readelf -l "$NATIVE_BUILD/kvo2ascii" | grep -q 'program interpreter'; then
    depends_ok() { field Depends | grep -q 'libc6'; }
else
    depends_ok() { [ -z "$depends" ]; }
fi
depends=$(field Depends)
version=$(sed -n 's/^project(kvo2ascii VERSION \([0-9.]*\).*/\1/p' "$SOURCE_DIR/CMakeLists.txt")
if [ "$(field Package)" = kvo2ascii ] && [ "$(field Version)" = "$version" ] &&
    [ "$(field Section)" = science ] && [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] &&
    [ -n "$(field Maintainer)" ] && depends_ok; then
    pass "${DEB##*/}: package kvo2ascii $version, section science, depends on ${depends:-nothing}"
else
    fail "${DEB##*/}: control fields: $(dpkg-deb -f "$DEB" Package Version Section Architecture Depends | tr '\n' ' ')"
fi

contents=$(dpkg-deb -c "$DEB" | awk '{print $NF}' | grep -v '/$')
if [ "$contents" = $'./usr/bin/kvo2ascii\n./usr/share/man/man1/kvo2ascii.1' ]; then
    pass "contents: $(tr '\n' ' ' <<<"$contents")"
else
    fail "contents: $(tr '\n' ' ' <<<"$contents")"
fi

UNPACKED=$SCRATCH/unpacked
dpkg-deb -x "$DEB" "$UNPACKED"
check_dump "$UNPACKED/usr/bin/kvo2ascii" "" synthetic_event_both.txt
check_page "$UNPACKED/usr/share/man/man1/kvo2ascii.1"
finish
