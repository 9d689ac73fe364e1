#!/usr/bin/env bash
# The installed program: `cmake --install` into a scratch prefix puts bin/kvo2ascii and
# share/man/man1/kvo2ascii.1 there, and kvo2sac and kvo2mseed (where it is built) beside them
# with their pages; the installed binary dumps the example file exactly as the golden outputs
# say, and the installed page formats without a warning and is found by man. When the build
# makes the Python module, lib/python3/dist-packages/kvo is there too, and the build's
# interpreter imports it from there and reads the example as the golden dump lists it.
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
    PACKAGE_DIR=$PREFIX/lib/python3/dist-packages
    read_example=$(cd "$SOURCE_DIR/examples" && PYTHONPATH="$PACKAGE_DIR" PYTHONDONTWRITEBYTECODE=1 \
        "$python" -c '
import kvo
event = kvo.read("synthetic_event.kvo")
print(kvo.__file__)
print(event.header.start_time, event.data.size)
print("\n".join(map(str, event.data.tolist())))' 2>&1) || true
    listed=$(sed '1,/^Data:$/d' "$SOURCE_DIR/tests/golden/synthetic_event_both.txt")
    if [ "$(sed -n 1p <<<"$read_example")" = "$PACKAGE_DIR/kvo/__init__.py" ] &&
        [ "$(sed -n 2p <<<"$read_example")" = "2004-09-28 10:21:30+00:00 4000" ] &&
        [ "$(sed '1,2d' <<<"$read_example")" = "$listed" ]; then
        pass "PYTHONPATH=<prefix>/lib/python3/dist-packages $python: import kvo from the prefix; kvo.read(\"synthetic_event.kvo\") gives $(sed -n 2p <<<"$read_example") samples, those of tests/golden/synthetic_event_both.txt"
    else
        fail "the installed module: $(head -n 3 <<<"$read_example")"
    fi
fi
finish
