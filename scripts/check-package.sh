#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` in the build makes kvo2ascii_<version>_<arch>.deb, which
# Debian's checker, lintian, passes without an error or a warning; its control fields are right
# and its Depends are those of the programs' shared libraries; it holds the three programs
# (kvo2ascii, kvo2sac, kvo2mseed), their compressed manual pages, the copyright file (Debian's
# machine-readable form, with the text of LICENSE) and the changelog of this version. dpkg
# installs it into a scratch root whose package database holds this host's packages that it
# depends on, verifies its files and removes it without a trace; the installed kvo2ascii dumps
# the example file exactly as the golden output says, the installed kvo2sac and kvo2mseed
# convert it, and man -l renders the installed pages.
# When the build makes the Python module, the second package python3-kvo is checked the same
# way: lintian, its control fields (Section python, Source kvo2ascii, Depends on the build's
# Python version, on numpy and its ABI, and on the extension's libraries), its contents, its
# install, verify and removal in the scratch root beside python3 and numpy, the installed
# module reading the example exactly as the golden output lists it, its metadata with the entry
# points (the command kvo, the ObsPy plugin KVO) found by importlib.metadata, the command
# /usr/bin/kvo and its page, and its maintainer scripts, which byte-compile the module on install
# and remove the byte code on removal. cpack itself must not warn.
# Then a packager's build: Debian's build flags (dpkg-buildflags, all hardening), build type
# None, prefix /usr; its packages must show lintian no hardening tag either.
#
# Installs the Debian packages it needs when they are missing (check-package in
# scripts/packages.sh: groff-base, man-db, dpkg-dev, file, lintian, and pkg-config and
# libmseed-dev for kvo2mseed).
# Usage: scripts/check-package.sh   (KVO2ASCII_NATIVE_BUILD names the build, default build;
#                                    the package is left in <build>/package)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tally.sh"

# cpack fills Depends with dpkg-shlibdeps (dpkg-dev); without it, it leaves Depends out and says
# no more.
install_purposes build check-package
if [ -f "$NATIVE_BUILD/CMakeCache.txt" ] && [ ! -f "$NATIVE_BUILD/kvo2mseed" ]; then
    # A build folder configured before libmseed was at hand looks for it again.
    cmake -S "$SOURCE_DIR" -B "$NATIVE_BUILD" >/dev/null
fi
# cpack installs from the build after bringing every target up to date, one job at a time; a
# parallel build first leaves it nothing to do.
build_native all

# check_dump BINARY MODE_ARGUMENT GOLDEN: runs BINARY on the example from inside examples/ and
# compares what it prints with tests/golden/GOLDEN.
check_dump() {
    local binary=$1 golden=$SOURCE_DIR/tests/golden/$3 status=0
    (cd "$SOURCE_DIR/examples" && "$binary" ${2:+"$2"} synthetic_event.kvo) >"$SCRATCH/dump.txt" ||
        status=$?
    if [ "$status" -eq 0 ] && cmp -s "$SCRATCH/dump.txt" "$golden"; then
        pass "${binary#$SCRATCH/} ${2:+$2 }synthetic_event.kvo: status 0, $(wc -l <"$golden") lines identical to tests/golden/$3"
    else
        fail "${binary#$SCRATCH/} ${2:+$2 }synthetic_event.kvo: status $status, $(cmp "$SCRATCH/dump.txt" "$golden" 2>&1 || true)"
    fi
}

# The manual page's section headings, their count, and a pattern for the lines of a rendering
# that show them.
MANUAL_SECTIONS=(NAME SYNOPSIS DESCRIPTION OPTIONS OUTPUT "EXIT STATUS" "EVENT FILE FORMAT" EXAMPLES NOTES)
MANUAL_SECTION_COUNT=${#MANUAL_SECTIONS[@]}
MANUAL_SECTION_LINE="^($(IFS='|'; echo "${MANUAL_SECTIONS[*]}"))\$"

# The usage line, as the manual page's synopsis shows it.
USAGE_LINE='kvo2ascii [ /d /h /? ] InputFile [ OutputFile ]'

# check_page PAGE: groff -ww finds nothing to warn about, man -l renders it with its sections.
# A PAGE ending in .gz is read through gzip -dc.
check_page() {
    local page=$1 warnings rendered
    if [[ $page == *.gz ]]; then
        warnings=$(gzip -dc "$page" | groff -ww -z -man 2>&1)
    else
        warnings=$(groff -ww -z -man "$page" 2>&1)
    fi
    if [ -z "$warnings" ]; then
        pass "groff -ww -z -man ${page#$SCRATCH/}: no warnings"
    else
        fail "groff -ww -z -man ${page#$SCRATCH/}: $warnings"
    fi
    rendered=$(MANWIDTH=80 man --warnings -l -P cat "$page" 2>"$SCRATCH/man.err")
    local sections
    sections=$(grep -c -E "$MANUAL_SECTION_LINE" <<<"$rendered" || true)
    if [ ! -s "$SCRATCH/man.err" ] && [ "$sections" -eq "$MANUAL_SECTION_COUNT" ] &&
        grep -qF "$USAGE_LINE" <<<"$rendered"; then
        pass "man -l ${page#$SCRATCH/}: $(wc -l <<<"$rendered") lines, all $MANUAL_SECTION_COUNT sections, the usage line; begins:"
        sed -n '1,8p' <<<"$rendered" | sed 's/^/        | /'
    else
        fail "man -l ${page#$SCRATCH/}: $sections of $MANUAL_SECTION_COUNT sections; $(cat "$SCRATCH/man.err")"
    fi
}

# make_package BUILD: cpack -G DEB in BUILD, into BUILD/package; prints the path of the
# program's package (the module's, when made, lies beside it as python3-kvo_*). Fails when
# cpack warns (a CMake warning, also one for developers, from the packaging scripts).
make_package() {
    (cd "$1" && cpack -G DEB -B "$1/package") >"$SCRATCH/cpack.txt" 2>&1
    grep -E '^CPack: - package' "$SCRATCH/cpack.txt" | sed 's/^/  /' >&2
    if grep -q 'CMake .*[Ww]arning' "$SCRATCH/cpack.txt"; then
        fail "cpack -G DEB in ${1#$SCRATCH/} warns:" >&2
        sed 's/^/        | /' "$SCRATCH/cpack.txt" >&2
    else
        pass "cpack -G DEB in ${1#$SCRATCH/}: no warning" >&2
    fi
    ls -t "$1"/package/kvo2ascii_*.deb | head -n 1
}

# python_package DEB: the python3-kvo package made with the program's package DEB.
python_package() {
    ls "$(dirname "$1")"/python3-kvo_"$(dpkg-deb -f "$1" Version)"_*.deb 2>/dev/null | head -n 1
}

# Whether the native build makes the Python module (its packaging names the module's package).
if grep -q 'CPACK_DEBIAN_PYTHON_PACKAGE_NAME "python3-kvo"' "$NATIVE_BUILD/CPackConfig.cmake"; then
    WITH_PYTHON=yes
else
    WITH_PYTHON=no
fi

# run_lintian DEB: lintian with every tag shown (-I --pedantic), indented; "fails" when lintian
# does or prints an error or a warning. The tags are left in $SCRATCH/lintian.txt.
run_lintian() {
    local status=0
    lintian -I --pedantic --fail-on error,warning "$1" >"$SCRATCH/lintian.txt" 2>&1 || status=$?
    sed 's/^/        | /' "$SCRATCH/lintian.txt"
    [ "$status" -eq 0 ] && ! grep -qE '^[EW]: ' "$SCRATCH/lintian.txt"
}

# lintian_row DEB: one row, lintian's verdict on the package.
lintian_row() {
    echo "--- lintian -I --pedantic ${1##*/}"
    if run_lintian "$1"; then
        pass "lintian: no error, no warning ($(grep -cE '^[IPX]: ' "$SCRATCH/lintian.txt" || true) other tags)"
    else
        fail "lintian: errors or warnings above"
    fi
}

# check_page_renders PAGE: the compressed manual page PAGE renders with a synopsis, and neither
# groff -ww nor man warns.
check_page_renders() {
    local page=$1 warnings
    warnings=$( (gzip -dc "$page" | groff -ww -z -man) 2>&1;
        MANWIDTH=80 man --warnings -l -P cat "$page" 2>&1 >/dev/null)
    if [ -z "$warnings" ] && grep -q "^SYNOPSIS" <<<"$(MANWIDTH=80 man -l -P cat "$page" 2>/dev/null)"; then
        pass "groff -ww and man -l ${page#$SCRATCH/}: no warnings"
    else
        fail "${page#$SCRATCH/}: $warnings"
    fi
}

echo "--- cpack -G DEB"
DEB=$(make_package "$NATIVE_BUILD")
dpkg-deb -f "$DEB" | sed 's/^/  /'

lintian_row "$DEB"

echo "--- control fields and contents"
field() { dpkg-deb -f "$DEB" "$1"; }
# The project's version, as CMake took it from CMakeLists.txt.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$NATIVE_BUILD/CMakeCache.txt")
if [ "$(field Package)" = kvo2ascii ] && [ "$(field Version)" = "$version" ] &&
    [ "$(field Section)" = science ] && [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] &&
    [ -n "$(field Maintainer)" ]; then
    pass "${DEB##*/}: package kvo2ascii $version, section science, maintainer $(field Maintainer)"
else
    fail "${DEB##*/}: control fields: $(dpkg-deb -f "$DEB" Package Version Section Architecture | tr '\n' ' ')"
fi

UNPACKED=$SCRATCH/unpacked
dpkg-deb -x "$DEB" "$UNPACKED"
DOC=$UNPACKED/usr/share/doc/kvo2ascii

# Depends names the package of each shared library the programs load: libc6 for libc.so.6,
# libstdc++6 for libstdc++.so.6, libmseed2 for kvo2mseed's libmseed.so.2; nothing when they
# load none.
needed=$(for program in kvo2ascii kvo2sac kvo2mseed; do
    readelf -d "$UNPACKED/usr/bin/$program" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
done | sort -u | tr '\n' ' ')
depends=$(field Depends)
depends_ok=yes
grep -q 'libc\.so\.6' <<<"$needed" && { grep -q 'libc6 (>=' <<<"$depends" || depends_ok=no; }
grep -q 'libstdc++' <<<"$needed" && { grep -q 'libstdc++6 (>=' <<<"$depends" || depends_ok=no; }
grep -q 'libmseed\.so\.2' <<<"$needed" && { grep -q 'libmseed2 (>=' <<<"$depends" || depends_ok=no; }
[ -z "$needed" ] && [ -n "$depends" ] && depends_ok=no
if [ "$depends_ok" = yes ]; then
    pass "the programs load ${needed:-no library }and the package depends on ${depends:-nothing}"
else
    fail "the programs load ${needed:-no library }but the package depends on ${depends:-nothing}"
fi

contents=$(dpkg-deb -c "$DEB" | awk '{print $NF}' | grep -v '/$' | sort)
expected='./usr/bin/kvo2ascii
./usr/bin/kvo2mseed
./usr/bin/kvo2sac
./usr/share/doc/kvo2ascii/changelog.gz
./usr/share/doc/kvo2ascii/copyright
./usr/share/man/man1/kvo2ascii.1.gz
./usr/share/man/man1/kvo2mseed.1.gz
./usr/share/man/man1/kvo2sac.1.gz'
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
for program in kvo2ascii kvo2sac kvo2mseed; do
    page=$UNPACKED/usr/share/man/man1/$program.1.gz
    if gzip_9n "$page" && gzip -dc "$page" | cmp -s - "$SOURCE_DIR/man/$program.1"; then
        pass "the page of $program is man/$program.1 compressed as gzip -9n makes it"
    else
        fail "the page of $program is not man/$program.1 compressed with gzip -9n"
    fi
done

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
# The root's package database holds this host's packages that the package depends on (the C
# library, libmseed2), so the Depends are checked for real.
depended=$(field Depends | tr ',' '\n' | sed 's/^ *\([^ ]*\).*/\1/' | grep . | tr '\n' ' ')
# shellcheck disable=SC2086
dpkg-query -s $depended >"$ROOT/var/lib/dpkg/status"
# shellcheck disable=SC2086
for package in $(dpkg-query -W -f '${binary:Package}\n' $depended); do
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
# The installed exporters convert the example; the installed pages render without a warning.
for program in kvo2sac kvo2mseed; do
    status=0
    (cd "$SCRATCH" && "$ROOT/usr/bin/$program" -t TEST "$SOURCE_DIR/examples/synthetic_event.kvo" \
        "example.$program") >"$SCRATCH/$program.txt" 2>&1 || status=$?
    size=$(stat -c %s "$SCRATCH/example.$program" 2>/dev/null || echo 0)
    if [ "$status" -eq 0 ] && [ "$size" -gt 0 ] && [ ! -s "$SCRATCH/$program.txt" ]; then
        pass "installed $program converts the example: status 0, $size bytes"
    else
        fail "installed $program: status $status, $size bytes: $(cat "$SCRATCH/$program.txt")"
    fi
    check_page_renders "$ROOT/usr/share/man/man1/$program.1.gz"
done
dpkg --root="$ROOT" -r kvo2ascii >/dev/null
left=$(cd "$ROOT" && find . -mindepth 1 -not -path './var' -not -path './var/lib' -not -path './var/lib/dpkg*')
if [ -z "$left" ]; then
    pass "dpkg --root -r: nothing of the package left"
else
    fail "dpkg --root -r left: $(tr '\n' ' ' <<<"$left")"
fi

if [ "$WITH_PYTHON" = yes ]; then
    echo "--- python3-kvo"
    PY_DEB=$(python_package "$DEB")
    if [ -n "$PY_DEB" ]; then
        pass "cpack -G DEB made ${PY_DEB##*/} beside ${DEB##*/}"
        dpkg-deb -f "$PY_DEB" | sed 's/^/  /'
        lintian_row "$PY_DEB"
        py_field() { dpkg-deb -f "$PY_DEB" "$1"; }
        PY_UNPACKED=$SCRATCH/python-unpacked
        dpkg-deb -x "$PY_DEB" "$PY_UNPACKED"
        PY_DIR=usr/lib/python3/dist-packages/kvo
        EXTENSION=$(cd "$PY_UNPACKED" && ls $PY_DIR/_kvo.*.so)
        # The extension's file name names the one Python version it loads into.
        py_version=$(sed -n 's/.*_kvo\.cpython-\([0-9]\)\([0-9]*\)-.*/\1.\2/p' <<<"$EXTENSION")
        py_next="${py_version%%.*}.$((${py_version#*.} + 1))"
        py_depends=$(py_field Depends)
        py_needed=$(readelf -d "$PY_UNPACKED/$EXTENSION" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
        py_depends_ok=yes
        for wanted in "python3 (>= $py_version~)" "python3 (<< $py_next)" "python3-numpy (>= " \
            python3-numpy-abi; do
            grep -qF "$wanted" <<<"$py_depends" || py_depends_ok=no
        done
        grep -q 'libc\.so\.6' <<<"$py_needed" && { grep -q 'libc6 (>=' <<<"$py_depends" || py_depends_ok=no; }
        grep -q 'libstdc++' <<<"$py_needed" && { grep -q 'libstdc++6 (>=' <<<"$py_depends" || py_depends_ok=no; }
        if [ "$(py_field Package)" = python3-kvo ] && [ "$(py_field Version)" = "$version" ] &&
            [ "$(py_field Section)" = python ] && [ "$(py_field Source)" = kvo2ascii ] &&
            [ "$(py_field Architecture)" = "$(dpkg --print-architecture)" ] &&
            [ "$py_depends_ok" = yes ]; then
            pass "${PY_DEB##*/}: package python3-kvo $version, section python, source kvo2ascii; the extension for Python $py_version loads ${py_needed}and the package depends on $py_depends"
        else
            fail "${PY_DEB##*/}: control fields: $(dpkg-deb -f "$PY_DEB" Package Version Section Source Architecture Depends | tr '\n' ' ')(the extension loads $py_needed)"
        fi
        py_contents=$(dpkg-deb -c "$PY_DEB" | awk '{print $NF}' | grep -v '/$' | sort)
        # The package's sources, stubs and py.typed, each as it is in python/kvo; its metadata;
        # the command kvo.
        py_sources=$(cd "$SOURCE_DIR/python" && ls kvo/*.py kvo/*.pyi kvo/py.typed)
        py_same=yes
        for py_source in $py_sources; do
            cmp -s "$PY_UNPACKED/${PY_DIR%/kvo}/$py_source" "$SOURCE_DIR/python/$py_source" || py_same=no
        done
        py_expected=$(printf '%s\n' $(sed "s|^|./${PY_DIR%/kvo}/|" <<<"$py_sources") "./$EXTENSION" \
            "./${PY_DIR%/kvo}/kvo-$version.dist-info/METADATA" \
            "./${PY_DIR%/kvo}/kvo-$version.dist-info/entry_points.txt" \
            ./usr/bin/kvo ./usr/share/man/man1/kvo.1.gz \
            ./usr/share/doc/python3-kvo/changelog.gz ./usr/share/doc/python3-kvo/copyright | sort)
        if [ "$py_contents" = "$py_expected" ] && [ "$py_same" = yes ] &&
            cmp -s "$PY_UNPACKED/usr/share/doc/python3-kvo/copyright" "$DOC/copyright" &&
            cmp -s "$PY_UNPACKED/usr/share/doc/python3-kvo/changelog.gz" "$DOC/changelog.gz"; then
            pass "contents: $(tr '\n' ' ' <<<"$py_contents")(the copyright file and changelog those of kvo2ascii)"
        else
            fail "contents: $(tr '\n' ' ' <<<"$py_contents")"
        fi

        # The root's package database gets the host's python3, numpy and the C++ runtime too.
        for package in $(dpkg-query -W -f '${binary:Package}\n' libgcc-s1 libstdc++6 python3 python3-numpy); do
            dpkg-query -s "$package" >>"$ROOT/var/lib/dpkg/status"
            echo >>"$ROOT/var/lib/dpkg/status"
            : >"$ROOT/var/lib/dpkg/info/$package.list"
        done
        # Its maintainer scripts (byte-compiling on install, cleaning on removal) run outside the
        # scratch root, which has no shell of its own; there DPKG_ROOT tells them to leave this
        # host's interpreter alone.
        if dpkg --root="$ROOT" --force-script-chrootless -i "$PY_DEB" >"$SCRATCH/dpkg.txt" 2>&1 &&
            [ "$(dpkg-query --root="$ROOT" -W -f '${db:Status-Status}' python3-kvo)" = installed ] &&
            dpkg --root="$ROOT" --verify python3-kvo; then
            pass "dpkg --root -i: installed with its dependencies met, every file as its md5sum says"
        else
            fail "dpkg --root -i: $(cat "$SCRATCH/dpkg.txt")"
        fi
        # The installed module, by the interpreter the package is for: the example read as the
        # golden dump lists it, the metadata and entry points found, the miniSEED writer there.
        if env KVO2ASCII_SOURCE_DIR="$SOURCE_DIR" KVO2ASCII_VERSION="$version" \
            KVO2ASCII_PACKAGE_DIR="$ROOT/usr/lib/python3/dist-packages" \
            KVO2ASCII_PACKAGE_PYTHON="/usr/bin/python$py_version" \
            KVO2ASCII_PACKAGE_LAUNCHER="$ROOT/usr/bin/kvo" \
            KVO2ASCII_PACKAGE_LAUNCHER_PYTHON=/usr/bin/python3 PYTHONDONTWRITEBYTECODE=1 \
            /usr/bin/python3 -m pytest -q -p no:cacheprovider \
            "$SOURCE_DIR/tests/install/test_installed_package.py" >"$SCRATCH/pytest.txt" 2>&1; then
            pass "python3-kvo installed: $(tail -n 1 "$SCRATCH/pytest.txt") (tests/install/test_installed_package.py: the module by python$py_version, its metadata, the command kvo)"
        else
            fail "python3-kvo installed: tests/install/test_installed_package.py:"
            sed 's/^/        | /' "$SCRATCH/pytest.txt"
        fi
        check_page_renders "$ROOT/usr/share/man/man1/kvo.1.gz"
        dpkg --root="$ROOT" --force-script-chrootless -r python3-kvo >/dev/null
        if [ ! -e "$ROOT/usr/lib/python3" ] && [ ! -e "$ROOT/usr/share/doc/python3-kvo" ]; then
            pass "dpkg --root -r: nothing of python3-kvo left"
        else
            fail "dpkg --root -r left: $(cd "$ROOT" && find usr | tr '\n' ' ')"
        fi
        # On a system's own root the scripts hand the package to Debian's py3compile and
        # py3clean (stand-ins here, which note how they were called).
        CONTROL=$SCRATCH/python-control
        dpkg-deb -e "$PY_DEB" "$CONTROL"
        mkdir -p "$SCRATCH/stand-ins"
        for tool in py3compile py3clean; do
            printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$SCRATCH/calls.txt" >"$SCRATCH/stand-ins/$tool"
            chmod +x "$SCRATCH/stand-ins/$tool"
        done
        : >"$SCRATCH/calls.txt"
        postinst_status=0 prerm_status=0
        PATH="$SCRATCH/stand-ins:$PATH" DPKG_ROOT= sh "$CONTROL/postinst" configure ||
            postinst_status=$?
        PATH="$SCRATCH/stand-ins:$PATH" DPKG_ROOT= sh "$CONTROL/prerm" remove || prerm_status=$?
        if [ "$postinst_status $prerm_status" = "0 0" ] &&
            [ "$(stat -c %a "$CONTROL/postinst" "$CONTROL/prerm" | tr '\n' ' ')" = "755 755 " ] &&
            [ "$(tr '\n' ';' <"$SCRATCH/calls.txt")" = "py3compile -p python3-kvo;py3clean -p python3-kvo;" ]; then
            pass "postinst and prerm (mode 755, status 0): py3compile -p python3-kvo on install, py3clean -p python3-kvo on removal"
        else
            fail "postinst and prerm: statuses $postinst_status and $prerm_status, modes $(stat -c %a "$CONTROL/postinst" "$CONTROL/prerm" | tr '\n' ' '), calls: $(tr '\n' ';' <"$SCRATCH/calls.txt")"
        fi
    else
        fail "cpack -G DEB made no python3-kvo package beside ${DEB##*/}"
    fi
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
cmake --build "$PACKAGER" -j >/dev/null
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
packager_debs=("$PACKAGER_DEB")
if [ "$WITH_PYTHON" = yes ]; then
    packager_debs+=("$(python_package "$PACKAGER_DEB")")
fi
for deb in "${packager_debs[@]}"; do
    if [ -f "$deb" ] && run_lintian "$deb" &&
        ! grep -v 'hardening-no-fortify-functions' "$SCRATCH/lintian.txt" | grep 'hardening-' >/dev/null; then
        pass "lintian ${deb##*/}: no error, no warning, no hardening tag but the fortify guess: the packager's flags reach its binaries"
    else
        fail "lintian on the packager's build of ${deb##*/}: missing, or errors, warnings or hardening tags above"
    fi
done
# DESTDIR and the configured prefix: the programs and their pages (and the Python package's, when
# it is built), and the library's headers, archive, CMake package and pkg-config file in
# Debian's multiarch folder, the pkg-config file naming the prefix (not DESTDIR).
DESTDIR="$SCRATCH/destdir" cmake --install "$PACKAGER" >/dev/null
installed=$(cd "$SCRATCH/destdir" && find . -type f | sort)
libdir=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
program=$(grep -vE "^\./(usr/include/kvo/[a-z_]+\.h|$libdir/(libkvo\.a|cmake/kvo/kvo[A-Za-z-]+\.cmake|pkgconfig/kvo\.pc))$" \
    <<<"$installed" | tr '\n' ' ')
programs="./usr/bin/kvo2ascii ./usr/bin/kvo2mseed ./usr/bin/kvo2sac ./usr/share/man/man1/kvo2ascii.1 ./usr/share/man/man1/kvo2mseed.1 ./usr/share/man/man1/kvo2sac.1"
expected_program="$programs "
if [ "$WITH_PYTHON" = yes ]; then
    expected_program=$(printf '%s\n' $programs $(sed "s|^|./${PY_DIR%/kvo}/|" <<<"$py_sources") \
        "./$EXTENSION" "./${PY_DIR%/kvo}/kvo-$version.dist-info/METADATA" \
        "./${PY_DIR%/kvo}/kvo-$version.dist-info/entry_points.txt" ./usr/bin/kvo \
        ./usr/share/man/man1/kvo.1 | sort | tr '\n' ' ')
fi
if [ "$program" = "$expected_program" ] &&
    grep -qx "./$libdir/libkvo.a" <<<"$installed" &&
    grep -qx "./$libdir/cmake/kvo/kvoConfig.cmake" <<<"$installed" &&
    grep -qx './usr/include/kvo/kvo.h' <<<"$installed" &&
    grep -qx 'prefix=/usr' "$SCRATCH/destdir/$libdir/pkgconfig/kvo.pc"; then
    pass "DESTDIR=<scratch> cmake --install, prefix /usr: ${program}and the library: $(grep -c "^\./usr/include/kvo/" <<<"$installed") headers, /$libdir/libkvo.a, its CMake package and kvo.pc (prefix=/usr)"
else
    fail "DESTDIR=<scratch> cmake --install, prefix /usr: $(tr '\n' ' ' <<<"$installed")"
fi
finish
