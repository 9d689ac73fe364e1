#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` in the build makes kvo2ascii_<version>_<arch>.deb, which
# Debian's checker, lintian, passes without an error or a warning; its control fields are right
# and its Depends are those of the program's shared libraries; it holds the program, the
# compressed manual page, the copyright file (Debian's machine-readable form, with the text of
# LICENSE) and the changelog of this version. dpkg installs it into a scratch root whose
# package database holds this host's C library, verifies its files and removes it without a
# trace; the installed program dumps the example file exactly as the golden output says and
# man -l renders the installed page.
# Then a packager's build: Debian's build flags (dpkg-buildflags, all hardening), build type
# None, prefix /usr; its package must show lintian no hardening tag either.
#
# Installs groff-base, man-db, dpkg-dev and lintian when they are missing.
# Usage: scripts/check-package.sh   (KVO2ASCII_NATIVE_BUILD names the build, default build;
#                                    the package is left in <build>/package)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

need_package groff groff-base
need_package man man-db
need_package dpkg-deb dpkg
# cpack fills Depends with dpkg-shlibdeps; without it, it leaves Depends out and says no more.
need_package dpkg-shlibdeps dpkg-dev
need_package lintian lintian
# cpack installs from the build after bringing every target up to date, one job at a time; a
# parallel build first leaves it nothing to do.
build_native all

# make_package BUILD: cpack -G DEB in BUILD, into BUILD/package; prints the package's path.
make_package() {
    (cd "$1" && cpack -G DEB -B "$1/package") | grep -E '^CPack: - package' | sed 's/^/  /' >&2
    ls -t "$1"/package/kvo2ascii_*.deb | head -n 1
}

# run_lintian DEB: lintian with every tag shown (-I --pedantic), indented; "fails" when lintian
# does or prints an error or a warning. The tags are left in $SCRATCH/lintian.txt.
run_lintian() {
    local status=0
    lintian -I --pedantic --fail-on error,warning "$1" >"$SCRATCH/lintian.txt" 2>&1 || status=$?
    sed 's/^/        | /' "$SCRATCH/lintian.txt"
    [ "$status" -eq 0 ] && ! grep -qE '^[EW]: ' "$SCRATCH/lintian.txt"
}

echo "--- cpack -G DEB"
DEB=$(make_package "$NATIVE_BUILD")
dpkg-deb -f "$DEB" | sed 's/^/  /'

echo "--- lintian -I --pedantic ${DEB##*/}"
if run_lintian "$DEB"; then
    pass "lintian: no error, no warning ($(grep -cE '^[IPX]: ' "$SCRATCH/lintian.txt" || true) other tags)"
else
    fail "lintian: errors or warnings above"
fi

echo "--- control fields and contents"
field() { dpkg-deb -f "$DEB" "$1"; }
version=$(sed -n 's/^project(kvo2ascii VERSION \([0-9.]*\).*/\1/p' "$SOURCE_DIR/CMakeLists.txt")
if [ "$(field Package)" = kvo2ascii ] && [ "$(field Version)" = "$version" ] &&
    [ "$(field Section)" = science ] && [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] &&
    [ -n "$(field Maintainer)" ]; then
    pass "${DEB##*/}: package kvo2ascii $version, section science, maintainer $(field Maintainer)"
else
    fail "${DEB##*/}: control fields: $(dpkg-deb -f "$DEB" Package Version Section Architecture | tr '\n' ' ')"
fi

UNPACKED=$SCRATCH/unpacked
dpkg-deb -x "$DEB" "$UNPACKED"
BINARY=$UNPACKED/usr/bin/kvo2ascii
DOC=$UNPACKED/usr/share/doc/kvo2ascii
PAGE=$UNPACKED/usr/share/man/man1/kvo2ascii.1.gz

# Depends names the package of each shared library the program loads: libc6 for libc.so.6,
# libstdc++6 for libstdc++.so.6; nothing when it loads none.
needed=$(readelf -d "$BINARY" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
depends=$(field Depends)
depends_ok=yes
grep -q 'libc\.so\.6' <<<"$needed" && { grep -q 'libc6 (>=' <<<"$depends" || depends_ok=no; }
grep -q 'libstdc++' <<<"$needed" && { grep -q 'libstdc++6 (>=' <<<"$depends" || depends_ok=no; }
[ -z "$needed" ] && [ -n "$depends" ] && depends_ok=no
if [ "$depends_ok" = yes ]; then
    pass "the program loads ${needed:-no library }and the package depends on ${depends:-nothing}"
else
    fail "the program loads ${needed:-no library }but the package depends on ${depends:-nothing}"
fi

contents=$(dpkg-deb -c "$DEB" | awk '{print $NF}' | grep -v '/$' | sort)
expected='./usr/bin/kvo2ascii
./usr/share/doc/kvo2ascii/changelog.gz
./usr/share/doc/kvo2ascii/copyright
./usr/share/man/man1/kvo2ascii.1.gz'
if [ "$contents" = "$expected" ]; then
    pass "contents: $(tr '\n' ' ' <<<"$contents")"
else
    fail "contents: $(tr '\n' ' ' <<<"$contents")"
fi

# gzip -9n: no file name (flag bit 3) and no time stamp in the header, best compression (2).
gzip_9n() {
    local header
    header=$(od -An -tu1 -N10 "$1" | tr -s ' ' | sed 's/^ //')
    read -r id1 id2 method flags t0 t1 t2 t3 extra _ <<<"$header"
    [ "$id1 $id2 $method" = "31 139 8" ] && [ $((flags & 8)) -eq 0 ] &&
        [ "$t0$t1$t2$t3" = 0000 ] && [ "$extra" -eq 2 ]
}
if gzip_9n "$PAGE" && gzip -dc "$PAGE" | cmp -s - "$SOURCE_DIR/man/kvo2ascii.1"; then
    pass "the page is man/kvo2ascii.1 compressed as gzip -9n makes it"
else
    fail "the page is not man/kvo2ascii.1 compressed with gzip -9n"
fi

# The changelog parses as a Debian changelog and its latest entry is this version.
if gzip_9n "$DOC/changelog.gz" &&
    [ "$(gzip -dc "$DOC/changelog.gz" | dpkg-parsechangelog -l - -S Version)" = "$version" ]; then
    pass "changelog.gz: gzip -9n, latest entry $version"
else
    fail "changelog.gz: not gzip -9n, or its latest entry is not $version"
fi

# The copyright file: the machine-readable format, one paragraph for all files, its Copyright
# field the line of LICENSE and its license text the rest of LICENSE.
copyright=$DOC/copyright
license_text=$(awk '/^License: /{on=1; next} on && /^ /{sub(/^ /, ""); print ($0 == "." ? "" : $0)}' \
    "$copyright")
format='Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'
if [ "$(head -n 1 "$copyright")" = "$format" ] &&
    grep -qx 'Files: \*' "$copyright" && grep -qx 'License: Expat' "$copyright" &&
    grep -q 'MIT license' "$copyright" &&
    grep -qxF "Copyright (c) $(sed -n 's/^Copyright: //p' "$copyright")" "$SOURCE_DIR/LICENSE" &&
    [ "$license_text" = "$(sed '1,/^Copyright (c) /d' "$SOURCE_DIR/LICENSE" | sed '/./,$!d')" ]; then
    pass "copyright: machine-readable, the MIT (Expat) license, text and copyright line of LICENSE"
else
    fail "copyright: not the machine-readable form of LICENSE:"
    sed 's/^/        | /' "$copyright"
fi

echo "--- dpkg --root: install, verify, run, remove"
ROOT=$SCRATCH/root
mkdir -p "$ROOT/var/lib/dpkg/info" "$ROOT/var/lib/dpkg/updates"
# The root's package database holds this host's C library, so the Depends are checked for real.
dpkg-query -s libc6 >"$ROOT/var/lib/dpkg/status"
for package in $(dpkg-query -W -f '${binary:Package}\n' libc6); do
    : >"$ROOT/var/lib/dpkg/info/$package.list"
done
if dpkg --root="$ROOT" -i "$DEB" >"$SCRATCH/dpkg.txt" 2>&1 &&
    [ "$(dpkg-query --root="$ROOT" -W -f '${db:Status-Status}' kvo2ascii)" = installed ] &&
    dpkg --root="$ROOT" --verify kvo2ascii; then
    pass "dpkg --root -i: installed with its dependencies met, every file as its md5sum says"
else
    fail "dpkg --root -i: $(cat "$SCRATCH/dpkg.txt")"
fi
check_dump "$ROOT/usr/bin/kvo2ascii" "" synthetic_event_both.txt
check_page "$ROOT/usr/share/man/man1/kvo2ascii.1.gz"
dpkg --root="$ROOT" -r kvo2ascii >/dev/null
left=$(cd "$ROOT" && find . -mindepth 1 -not -path './var' -not -path './var/lib' -not -path './var/lib/dpkg*')
if [ -z "$left" ]; then
    pass "dpkg --root -r: nothing of the package left"
else
    fail "dpkg --root -r left: $(tr '\n' ' ' <<<"$left")"
fi

echo "--- a packager's build: dpkg-buildflags (hardening=+all), build type None, prefix /usr"
PACKAGER=$SCRATCH/packager
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CMake takes no CPPFLAGS; Debian's own tools hand them over in CXXFLAGS, as here.
PACKAGER_CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
# Flags already in the environment (CI's -Werror) come last.
CXXFLAGS="$PACKAGER_CXXFLAGS${CXXFLAGS:+ $CXXFLAGS}" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)${LDFLAGS:+ $LDFLAGS}" \
    cmake -S "$SOURCE_DIR" -B "$PACKAGER" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    -DKVO2ASCII_TESTS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$PACKAGER" -j --target kvo2ascii >/dev/null
# Build type None: the packager's flags and the project's warnings, no optimisation level or
# -DNDEBUG of a build type besides the packager's own -O2.
main_command=$(grep -F '"command"' "$PACKAGER/compile_commands.json" | grep -F 'src/run/main.cpp')
unfortified=$(grep -F '"command"' "$PACKAGER/compile_commands.json" | grep -vcF -- -D_FORTIFY_SOURCE || true)
if [ "$unfortified" -eq 0 ] && grep -qF -- -D_FORTIFY_SOURCE <<<"$PACKAGER_CXXFLAGS"; then
    pass "every source is compiled with the packager's -D_FORTIFY_SOURCE"
else
    fail "$unfortified sources compiled without -D_FORTIFY_SOURCE"
fi
levels=$(grep -oE -- ' -O[0-9sgz]? ' <<<"$main_command" | wc -l)
if grep -qF -- "$PACKAGER_CXXFLAGS" <<<"$main_command" && [ "$levels" -eq 1 ] &&
    ! grep -qF -- -DNDEBUG <<<"$main_command"; then
    pass "main.cpp is compiled with the packager's flags and no build type's flags"
else
    fail "main.cpp is not compiled with just the packager's flags: $main_command"
fi
PACKAGER_DEB=$(make_package "$PACKAGER")
# hardening-no-fortify-functions is lintian's guess from the program's imports: it shows when
# no call of the program needed a checked variant (every size the compiler can bound is proved
# safe) while the C++ runtime linked in, which is not built with fortification, imports plain
# ones. That the packager's -D_FORTIFY_SOURCE reaches every compile is checked above; PIE,
# RELRO and BINDNOW lintian reads off the program itself.
if run_lintian "$PACKAGER_DEB" &&
    ! grep -v 'hardening-no-fortify-functions' "$SCRATCH/lintian.txt" | grep -q 'hardening-'; then
    pass "lintian: no error, no warning, no hardening tag but the fortify guess: the packager's flags reach the program"
else
    fail "lintian on the packager's build: errors, warnings or hardening tags above"
fi
# DESTDIR and the configured prefix: the program's two files, and the library's headers,
# archive, CMake package and pkg-config file in Debian's multiarch folder, the pkg-config file
# naming the prefix (not DESTDIR).
DESTDIR="$SCRATCH/destdir" cmake --install "$PACKAGER" >/dev/null
installed=$(cd "$SCRATCH/destdir" && find . -type f | sort)
libdir=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
program=$(grep -vE "^\./(usr/include/kvo/[a-z_]+\.h|$libdir/(libkvo\.a|cmake/kvo/kvo[A-Za-z-]+\.cmake|pkgconfig/kvo\.pc))$" \
    <<<"$installed" | tr '\n' ' ')
if [ "$program" = "./usr/bin/kvo2ascii ./usr/share/man/man1/kvo2ascii.1 " ] &&
    grep -qx "./$libdir/libkvo.a" <<<"$installed" &&
    grep -qx "./$libdir/cmake/kvo/kvoConfig.cmake" <<<"$installed" &&
    grep -qx './usr/include/kvo/kvo.h' <<<"$installed" &&
    grep -qx 'prefix=/usr' "$SCRATCH/destdir/$libdir/pkgconfig/kvo.pc"; then
    pass "DESTDIR=<scratch> cmake --install, prefix /usr: ${program}and the library: $(grep -c "^\./usr/include/kvo/" <<<"$installed") headers, /$libdir/libkvo.a, its CMake package and kvo.pc (prefix=/usr)"
else
    fail "DESTDIR=<scratch> cmake --install, prefix /usr: $(tr '\n' ' ' <<<"$installed")"
fi
finish
