# The Debian 12 packages the project needs, one list per purpose, and the functions that install
# them. Sourced, never run; scripts/install-packages.sh PURPOSE... installs them from a shell.
#
# A purpose is a list PACKAGES_<purpose> below (a dash in the purpose's name is an underscore in
# the list's). One package a line, so that a new need is one added line.

# To build the program and run it: CMake 3.20 or later (Debian 12 has 3.25), a C++17 compiler
# (g++ 12), and make for CMake's default generator. The program needs nothing else.
PACKAGES_build=(
    cmake
    g++
    make
)

# To build the Python module kvo (CMake builds it when it finds these) and run its tests.
PACKAGES_python=(
    pybind11-dev
    python3-pybind11
    python3-dev
    python3-numpy
    python3-pytest
    python3-matplotlib  # Event.plot and kvo plot (optional for the module)
    python3-pandas      # kvo.header_table (optional for the module); the tests read CSV with it
)

# To run the whole test suite (ctest) with nothing skipped for want of a tool or a locale.
PACKAGES_suite=(
    libgtest-dev        # GoogleTest
    groff-base          # the manual-page test formats the page
    man-db              # man, to read the page
    strace              # the fault tests make read, write and close errors real with it
    locales             # de_DE.UTF-8, a decimal-comma locale, for the locale test (generated too)
    inotify-tools       # inotifywait: which files a run opens and writes
    bindfs              # a second file system, mounted over a folder
    "${PACKAGES_python[@]}"
    libmseed-dev        # the miniSEED exporter, and its exports read back
    pkg-config          # finds libmseed
    mseed2sac
    sac2mseed
)

# What most users want built beside the program: the exporter kvo2mseed and the module's
# miniSEED writer over libmseed (kvo2sac needs nothing), and the Python module kvo itself. The
# README's first command installs these where it can.
PACKAGES_mseed=(
    libmseed-dev
    pkg-config          # finds libmseed
)
PACKAGES_module=(
    "${PACKAGES_python[@]}"
    "${PACKAGES_mseed[@]}"
)

# To read the installed manual page with man, and to make the Debian package with cpack (file;
# dpkg-dev's dpkg-shlibdeps fills in its Depends).
PACKAGES_man=(
    man-db
)
PACKAGES_deb=(
    dpkg-dev
    file
)

# The release checks, each of its own, and what CI runs beside the suite.
PACKAGES_valgrind_runs=(
    valgrind
    binutils            # readelf
    libmseed-dev        # kvo2mseed's runs
    pkg-config
)
PACKAGES_bench=(
    valgrind            # callgrind's instruction counts
    time                # GNU time: peak resident memory
)
PACKAGES_bench_export=(
    libmseed-dev        # kvo2mseed, timed by bench/batch_export.sh
    pkg-config
)
PACKAGES_bench_exporters=(
    valgrind            # bench/exporters.sh: callgrind's instruction counts
    libmseed-dev        # kvo2mseed
    pkg-config
    mseed2sac           # the reference kvo2sac is counted against
)
PACKAGES_check_install=(
    groff-base          # groff -ww
    "${PACKAGES_man[@]}"
)
PACKAGES_check_package=(
    groff-base
    "${PACKAGES_man[@]}"
    "${PACKAGES_deb[@]}"  # also dpkg-buildflags and dpkg-parsechangelog
    lintian
    libmseed-dev        # kvo2mseed is in the package
    pkg-config
)
PACKAGES_check_pip=(
    "${PACKAGES_module[@]}"
    python3-venv
    python3-pip
    python3-build       # python3 -m build
    git                 # the fresh clone pip installs from
)
PACKAGES_check_windows=(
    g++-mingw-w64-x86-64-win32
    wine
    wine64
    groff-base          # the manual page as plain text in the zip
    unzip
    icoutils            # wrestool: the program's version resource, read back
    python3             # scripts/version_resource.py decodes it
)
PACKAGES_check_big_endian=(
    g++-s390x-linux-gnu
    qemu-user
    file
)
# All of the release checks, as CI runs them.
PACKAGES_release=(
    "${PACKAGES_valgrind_runs[@]}"
    "${PACKAGES_bench[@]}"
    "${PACKAGES_bench_exporters[@]}"
    "${PACKAGES_check_install[@]}"
    "${PACKAGES_check_package[@]}"
    "${PACKAGES_check_pip[@]}"
    "${PACKAGES_check_windows[@]}"
    "${PACKAGES_check_big_endian[@]}"
)

# Fuzzing with libFuzzer (README, "Sanitizers, valgrind and fuzzing").
PACKAGES_fuzz=(
    clang
    libclang-rt-14-dev  # libFuzzer itself
)
# scripts/plot-example.sh and the README's gnuplot recipe.
PACKAGES_plot=(
    gnuplot-nox
)

# package_purposes: the names of the purposes above, one a line.
package_purposes() {
    compgen -A variable PACKAGES_ | sed -e 's/^PACKAGES_//' -e 's/_/-/g'
}

# The locale that the suite's locale test switches to.
SUITE_LOCALE=de_DE.UTF-8

# as_root COMMAND...: runs COMMAND as root: directly when this is root, else through sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# can_be_root: this is root, or sudo is there to become it.
can_be_root() {
    [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null 2>&1
}

# cannot_install WHAT COMMAND: ends the script saying that WHAT is missing and that COMMAND, run
# as root, installs it.
cannot_install() {
    echo "error: $1 is missing, and this is neither root nor has sudo to install it." >&2
    echo "As root, run:  $2" >&2
    echo "then run this again." >&2
    exit 1
}

# missing_packages PACKAGE...: those of the packages dpkg does not have installed, each once.
missing_packages() {
    local package
    for package in "$@"; do
        grep -qx 'install ok installed' <<<"$(dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null)" ||
            echo "$package"
    done | awk '!seen[$0]++'
}

# apt_as_root ARGUMENT...: apt-get as root, its output kept and shown only when it fails.
apt_as_root() {
    local log status=0
    log=$(mktemp)
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600 "$@" \
        >"$log" 2>&1 </dev/null || status=$?
    if [ "$status" -ne 0 ]; then
        tail -n 30 "$log" >&2
        echo "error: apt-get $* failed (status $status)" >&2
    fi
    rm -f "$log"
    return "$status"
}

# install_packages PACKAGE...: installs those of the Debian packages that are missing, as root or
# through sudo, after refreshing the package lists. Ends the script with a message where it
# cannot.
install_packages() {
    if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
        echo "error: this is no Debian system (no dpkg, no apt-get); install the equivalents of" \
            "these Debian 12 packages: $*" >&2
        exit 1
    fi
    local missing
    missing=$(missing_packages "$@" | tr '\n' ' ')
    missing=${missing% }
    [ -n "$missing" ] || return 0
    can_be_root || cannot_install "$missing" "apt-get install --no-install-recommends $missing"
    echo "installing $missing"
    apt_as_root update || exit 1
    # shellcheck disable=SC2086 # the names are words
    apt_as_root install -y --no-install-recommends $missing || exit 1
}

# need_locale LOCALE: generates LOCALE (de_DE.UTF-8, say) when it is not there yet, through
# /etc/locale.gen so that a later locale-gen keeps it. Needs the locales package.
need_locale() {
    local wanted=$1 line listed
    line="$wanted ${wanted#*.}"
    listed=$(tr '[:upper:]' '[:lower:]' <<<"${wanted/UTF-8/utf8}")
    grep -qxF "$listed" <<<"$(locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]')" && return 0
    can_be_root || cannot_install "the locale $wanted" \
        "echo '$line' >>/etc/locale.gen && locale-gen"
    echo "generating the locale $wanted"
    as_root sh -c "grep -qx '$line' /etc/locale.gen || echo '$line' >>/etc/locale.gen
        locale-gen --keep-existing >/dev/null" ||
        { echo "error: could not generate the locale $wanted" >&2; exit 1; }
}

# add_packages_of ARRAY PURPOSE...: appends the packages of each purpose to the array named
# ARRAY; stops the script on a purpose that has no list.
add_packages_of() {
    local -n into=$1
    local purpose list
    shift
    for purpose in "$@"; do
        list=PACKAGES_${purpose//-/_}
        if [[ ! $purpose =~ ^[a-z-]+$ ]] || ! declare -p "$list" >/dev/null 2>&1; then
            echo "error: no purpose \"$purpose\"; the purposes are:" $(package_purposes) >&2
            exit 2
        fi
        list+="[@]"
        into+=("${!list}")
    done
}

# install_optional PURPOSE...: installs the packages of the purposes that are missing where
# this can (as root or through sudo, and apt-get succeeds); where it cannot, says what is left
# out of the build and how to install it, and returns 0, so that the build goes on without it.
install_optional() {
    local packages=() missing
    add_packages_of packages "$@"
    missing=$(missing_packages "${packages[@]}" | tr '\n' ' ')
    missing=${missing% }
    [ -n "$missing" ] || return 0
    if can_be_root && (install_packages "${packages[@]}"); then
        return 0
    fi
    echo "note: $missing could not be installed, so the build leaves out what needs them" \
        "(configuring says what: the Python module kvo, kvo2mseed); to build them, run as root" \
        "\"apt-get install --no-install-recommends $missing\" and then this again." >&2
}

# install_purposes PURPOSE...: installs the packages of each purpose; for the suite, generates its
# locale as well.
install_purposes() {
    local purpose packages=()
    add_packages_of packages "$@"
    install_packages "${packages[@]}"
    for purpose in "$@"; do
        [ "$purpose" != suite ] || need_locale "$SUITE_LOCALE"
    done
}
