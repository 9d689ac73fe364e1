#!/usr/bin/env bash
# The big-endian build beside the native build.
#
# The event file is little-endian on every host. This cross-compiles the programs and the
# event-file generators statically for s390x (big-endian Linux) into build-s390x/ and runs its
# tests there with ctest, the programs under qemu-user (tests/cross): every end-to-end row of
# tests/end_to_end_rows.txt for s390x, natively's own expectations and, for the comparison set
# and the generator's files in every mode and for kvo2sac's SAC files, the native build's run
# byte for byte (standard output, standard error, output file, exit status); that the program is
# big-endian; that both hosts' generators write the same event files.
#
# Installs the Debian packages it needs when they are missing (check-big-endian in
# scripts/packages.sh: g++-s390x-linux-gnu, qemu-user, libgtest-dev).
# Usage: scripts/check-big-endian.sh [CTEST ARGUMENT...]
#        (KVO2ASCII_NATIVE_BUILD names the native build, default build; KVO2ASCII_JOBS the jobs)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

started=$SECONDS
install_purposes build check-big-endian
echo "packages: $((SECONDS - started)) s"
run_cross_tests "$SOURCE_DIR/build-s390x" s390x-linux-gnu.cmake "$@"
