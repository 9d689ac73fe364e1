# The Debian 12 packages the project needs, one list per purpose, and the functions that install
# them. Sourced, never run; scripts/install-packages.sh PURPOSE... installs them from a shell.
#
# A purpose is a list PACKAGES_<purpose> below (a dash in the purpose's name is an underscore in
# the list's). One package a line, so that a new need is one added line.

# To build the program and run it: cmake 3.20 or later, a C++17 compiler.
PACKAGES_build=(
    cmake
    g++
    make
    libmseed-dev        # miniSEED output
    pkg-config          # finds libmseed
)

# To run the whole test suite (ctest) with nothing skipped for want of a tool or a locale.
PACKAGES_suite=(
    libgtest-dev        # GoogleTest
    groff-base          # the manual-page test formats the page
    man-db              # man, to read the page
    strace              # the fault tests make read and write errors real with it
    locales             # de_DE.UTF-8, a decimal-comma locale, for the locale test (generated too)
    pybind11-dev        # the Python module
    python3-pybind11
    python3-dev
    python3-numpy
    python3-pytest      # the Python module's tests, run by ctest
    mseed2sac           # miniSEED output read back by other tools
    sac2mseed
    inotify-tools
    bindfs
)

# The release checks, each of its own, and what CI runs beside the suite.
PACKAGES_valgrind_runs=(
    valgrind
    binutils            # readelf
)
PACKAGES_bench=(
    valgrind            # callgrind's instruction counts
    time                # GNU time: peak resident memory
)
PACKAGES_check_install=(
    groff-base
    man-db
)
PACKAGES_check_package=(
    groff-base
    man-db
    dpkg-dev            # dpkg-shlibdeps (cpack's Depends), dpkg-buildflags, dpkg-parsechangelog
    file                # cpack -G DEB needs it
    lintian
)
PACKAGES_check_windows=(
    g++-mingw-w64-x86-64-win32
    wine
    wine64
    groff-base          # the manual page as plain text in the zip
    unzip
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
    "${PACKAGES_check_install[@]}"
    "${PACKAGES_check_package[@]}"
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
# Returns 127 when neither can.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        return 127
    fi
}

# cannot_install WHAT: ends the script with a message saying what to install, and how, by hand.
cannot_install() {
    echo "error: cannot install $1: this is not root and there is no sudo." >&2
    echo "Install them as root, then run this again:" >&2
    echo "  apt-get install --no-install-recommends $1" >&2
    exit 1
}

# missing_packages PACKAGE...: those of the packages dpkg does not have installed, each once.
missing_packages() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -qx 'install ok installed' ||
            echo "$package"
    done | awk '!seen[$0]++'
}

# install_packages PACKAGE...: installs those of the Debian packages that are missing, as root or
# through sudo, refreshing the package lists first (once a process tree: .ci/run's scripts share
# its refresh through KVO2ASCII_APT_UPDATED). Ends the script with a message where it cannot.
install_packages() {
    if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
        echo "error: no dpkg or apt-get here; install the equivalents of these Debian packages: $*" >&2
        exit 1
    fi
    local missing
    missing=$(missing_packages "$@" | tr '\n' ' ')
    missing=${missing% }
    [ -n "$missing" ] || return 0
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
        cannot_install "$missing"
    fi
    echo "installing $missing"
    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600)
    if [ -z "${KVO2ASCII_APT_UPDATED:-}" ]; then
        as_root "${apt[@]}" update >/dev/null || { echo "error: apt-get update failed" >&2; exit 1; }
        export KVO2ASCII_APT_UPDATED=1
    fi
    # shellcheck disable=SC2086 # the names are words
    as_root "${apt[@]}" install -y --no-install-recommends $missing >/dev/null ||
        { echo "error: apt-get could not install $missing" >&2; exit 1; }
}

# need_package COMMAND PACKAGE...: installs the packages when COMMAND is missing (for scripts
# that go by a command rather than by a purpose above).
need_package() {
    command -v "$1" >/dev/null 2>&1 || install_packages "${@:2}"
}

# need_locale LOCALE: generates LOCALE (de_DE.UTF-8, say) when it is not there yet, through
# /etc/locale.gen so that a later locale-gen keeps it. Needs the locales package.
need_locale() {
    local wanted=$1 listed
    listed=$(tr '[:upper:]' '[:lower:]' <<<"${wanted/UTF-8/utf8}")
    locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | grep -qxF "$listed" && return 0
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
        cannot_install "the locale $wanted (Debian: locales, then locale-gen)"
    fi
    echo "generating the locale $wanted"
    as_root sh -c "grep -qx '$wanted ${wanted#*.}' /etc/locale.gen 2>/dev/null ||
        echo '$wanted ${wanted#*.}' >>/etc/locale.gen; locale-gen --keep-existing >/dev/null" ||
        { echo "error: could not generate the locale $wanted" >&2; exit 1; }
}

# install_purposes PURPOSE...: installs the packages of each purpose; for the suite, generates its
# locale as well.
install_purposes() {
    local purpose list packages=()
    for purpose in "$@"; do
        list=PACKAGES_${purpose//-/_}
        if [[ ! $purpose =~ ^[a-z-]+$ ]] || ! declare -p "$list" >/dev/null 2>&1; then
            echo "error: no purpose \"$purpose\"; the purposes are:" $(package_purposes) >&2
            exit 2
        fi
        list+="[@]"
        packages+=("${!list}")
    done
    install_packages "${packages[@]}"
    for purpose in "$@"; do
        [ "$purpose" != suite ] || need_locale "$SUITE_LOCALE"
    done
}
