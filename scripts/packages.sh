# Debian packages for CI and the check scripts. Sourced, never run.

# Refreshes the package lists once: once per CI run when .ci/run has done it (it exports
# KVO2ASCII_APT_UPDATED to the scripts it starts), else once per script.
refresh_package_lists() {
    [ -n "${KVO2ASCII_APT_UPDATED:-}" ] && return 0
    apt-get update -q >/dev/null
    export KVO2ASCII_APT_UPDATED=1
}

# need_package COMMAND PACKAGE...: installs the Debian packages when COMMAND is missing.
need_package() {
    local command=$1
    shift
    command -v "$command" >/dev/null 2>&1 && return 0
    echo "installing $* (for $command)"
    export DEBIAN_FRONTEND=noninteractive
    refresh_package_lists
    apt-get install -y -q --no-install-recommends "$@" >/dev/null
    command -v "$command" >/dev/null 2>&1 || { echo "FAIL: $command still missing"; exit 1; }
}
