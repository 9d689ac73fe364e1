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

# What most users want built beside the program, and all that Quick start's first command
# installs: the Python module kvo (CMake builds it when it finds these) with its miniSEED writer,
# and the exporter kvo2mseed over libmseed (kvo2sac needs nothing).
PACKAGES_python=(
    pybind11-dev
    python3-pybind11
    python3-dev
    python3-numpy
)
PACKAGES_mseed=(
    libmseed-dev
    pkg-config          # finds libmseed
)
PACKAGES_module=(
    "${PACKAGES_python[@]}"
    "${PACKAGES_mseed[@]}"
)
# The module's optional parts, each installed by the command that uses it: Event.plot and
# kvo plot draw with matplotlib, kvo.header_table makes a pandas DataFrame.
PACKAGES_plot=(
    python3-matplotlib
)
PACKAGES_table=(
    python3-pandas
)
# pip install . into a venv over Debian's python3 (the module's own build needs build and module).
PACKAGES_pip=(
    python3-venv
    python3-pip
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
    "${PACKAGES_module[@]}"
    python3-pytest      # the module's tests
    "${PACKAGES_plot[@]}"
    "${PACKAGES_table[@]}"
    mseed2sac           # the exports read back by tools written by others
    sac2mseed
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
# The install tests (tests/install, ctest -L install and -L slow).
PACKAGES_install_test=(
    groff-base          # groff -ww
    "${PACKAGES_man[@]}"
)
PACKAGES_check_package=(
    python3-pytest      # tests/install/test_installed_package.py on python3-kvo
    groff-base
    "${PACKAGES_man[@]}"
    "${PACKAGES_deb[@]}"  # also dpkg-buildflags and dpkg-parsechangelog
    lintian
    libmseed-dev        # kvo2mseed is in the package
    pkg-config
)
PACKAGES_pip_test=(
    "${PACKAGES_module[@]}"
    "${PACKAGES_pip[@]}"
    python3-build       # python3 -m build
    git                 # the fresh clone pip installs from
)
PACKAGES_windows=(
    g++-mingw-w64-x86-64-win32
    groff-base          # the manual page as plain text in the zip
)
PACKAGES_wine=(
    wine                # the zip's programs, tried on Linux
    wine64
    unzip
)
PACKAGES_check_windows=(
    "${PACKAGES_windows[@]}"
    "${PACKAGES_wine[@]}"
    icoutils            # wrestool: the program's version resource, read back
    python3             # scripts/version_resource.py decodes it
    python3-pytest      # runs tests/cross/test_windows_release.py
    libgtest-dev        # the native build's end-to-end runner runs the rows
)
PACKAGES_check_big_endian=(
    g++-s390x-linux-gnu
    qemu-user
    libgtest-dev        # the native build's end-to-end runner runs the rows
)
# All of the release checks, as CI runs them.
PACKAGES_release=(
    "${PACKAGES_valgrind_runs[@]}"
    "${PACKAGES_bench[@]}"
    "${PACKAGES_bench_exporters[@]}"
    "${PACKAGES_install_test[@]}"
    "${PACKAGES_check_package[@]}"
    "${PACKAGES_pip_test[@]}"
    "${PACKAGES_check_windows[@]}"
    "${PACKAGES_check_big_endian[@]}"
)

# Fuzzing with libFuzzer (docs/building-and-testing.md).
PACKAGES_fuzz=(
    clang
    libclang-rt-14-dev  # libFuzzer itself
)
# The README's gnuplot recipe, and scripts/plot-example.sh, which runs it.
PACKAGES_gnuplot=(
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

# missing_packages PACKAGE...: those of the packages dpkg does not have installed, each once.
missing_packages() {
    local package
    for package in "$@"; do
        grep -qx 'install ok installed' <<<"$(dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null)" ||
            echo "$package"
    done | awk '!seen[$0]++'
}

# apt_as_root ARGUMENT...: apt-get as root, non-interactive, its progress shown.
apt_as_root() {
    local status=0
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600 "$@" \
        </dev/null || status=$?
    [ "$status" -eq 0 ] || echo "error: apt-get $* failed (status $status)" >&2
    return "$status"
}

# locale_missing LOCALE: true when the locale (de_DE.UTF-8, say) has not been generated.
locale_missing() {
    local listed
    listed=$(tr '[:upper:]' '[:lower:]' <<<"${1/UTF-8/utf8}")
    ! grep -qxF "$listed" <<<"$(locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]')"
}

# generate_locale LOCALE: generates it through /etc/locale.gen, so that a later locale-gen keeps
# it. Needs the locales package.
generate_locale() {
    local line="$1 ${1#*.}"
    echo "generating the locale $1"
    as_root sh -c "grep -qx '$line' /etc/locale.gen || echo '$line' >>/etc/locale.gen
        locale-gen --keep-existing >/dev/null" ||
        { echo "error: could not generate the locale $1" >&2; exit 1; }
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

# install_purposes PURPOSE... [--optional PURPOSE...]: installs the missing packages of each
# purpose (apt-get as root, or through sudo) and, for the suite, generates its locale. The
# purposes after --optional are installed where they can be; where not, a note says what the
# build leaves out, and the build goes on. Where neither root nor sudo is at hand and something
# required is missing, one message names everything root must do, and the script ends.
install_purposes() {
    local required=() optional=() wanted=() packages=() missing missing_optional locale=""
    while [ $# -gt 0 ] && [ "$1" != --optional ]; do required+=("$1"); shift; done
    [ $# -eq 0 ] || { shift; optional=("$@"); }
    if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
        add_packages_of wanted "${required[@]}" "${optional[@]}"
        echo "error: this is no Debian system (no dpkg, no apt-get); install the equivalents of" \
            "these Debian 12 packages: ${wanted[*]}" >&2
        exit 1
    fi
    add_packages_of packages "${required[@]}"
    missing=$(missing_packages "${packages[@]}" | tr '\n' ' ')
    missing=${missing% }
    packages=()
    add_packages_of packages "${optional[@]}"
    missing_optional=$(missing_packages "${packages[@]}" |
        awk -v required=" $missing " 'index(required, " " $0 " ") == 0' | tr '\n' ' ')
    missing_optional=${missing_optional% }
    if [[ " ${required[*]} " == *" suite "* ]] && locale_missing "$SUITE_LOCALE"; then
        locale=$SUITE_LOCALE
    fi
    if ! can_be_root; then
        [ -z "$missing$locale" ] || root_must "$missing" "$missing_optional" "$locale"
        [ -z "$missing_optional" ] || optional_note "$missing_optional"
        return 0
    fi
    if [ -n "$missing" ]; then
        echo "installing $missing"
        apt_as_root update || exit 1
        # shellcheck disable=SC2086 # the names are words
        apt_as_root install -y --no-install-recommends $missing || exit 1
    fi
    if [ -n "$missing_optional" ]; then
        echo "installing $missing_optional"
        # The lists are fresh when the required packages were just installed.
        # shellcheck disable=SC2086 # the names are words
        if ! { [ -n "$missing" ] || apt_as_root update; } ||
            ! apt_as_root install -y --no-install-recommends $missing_optional; then
            optional_note "$missing_optional"
        fi
    fi
    [ -z "$locale" ] || generate_locale "$locale"
}

# root_must PACKAGES OPTIONAL LOCALE: ends the script with one message naming everything root
# must do: install the packages, the optional ones with them, and generate the locale.
root_must() {
    local what="" steps="" all="$1${2:+ $2}"
    all=${all# }
    [ -z "$1" ] || what="the Debian packages $1"
    [ -z "$3" ] || what+="${what:+ and }the locale $3"
    [ -z "$all" ] || steps="apt-get update && apt-get install --no-install-recommends $all"
    [ -z "$3" ] || steps+="${steps:+ && }echo '$3 ${3#*.}' >>/etc/locale.gen && locale-gen"
    echo "error: this needs $what, and this is neither root nor has sudo to install them." >&2
    [ -z "$2" ] || echo "($2: optional, the build leaves out what needs them.)" >&2
    echo "As root, run:  $steps" >&2
    echo "then run this again." >&2
    exit 1
}

# optional_note PACKAGES: says that the build leaves out what needs the packages, and how to
# install them.
optional_note() {
    echo "note: $1 could not be installed, so the build leaves out what needs them" \
        "(configuring says what: the Python module kvo, kvo2mseed); to build them, run as root" \
        "\"apt-get update && apt-get install --no-install-recommends $1\" and then this again." >&2
}
