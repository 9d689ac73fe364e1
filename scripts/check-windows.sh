#!/usr/bin/env bash
# The Windows build beside the Linux build.
#
# Cross-compiles the programs for 64-bit Windows with Debian's mingw-w64 (statically linked)
# into build-windows/ and runs its tests there with ctest, the programs under wine in a wine
# prefix made fresh for the run (tests/cross): every end-to-end row of tests/end_to_end_rows.txt
# for Windows, with CRLF line ends, among them names outside every ANSI code page, paths past
# Windows' 260 characters, standard output on the input, Windows' own spellings of the input as
# output, cmd and .bat redirections onto the input, the input through a second drive letter,
# device names as output and messages on a console; the comparison set and kvo2sac's SAC files
# as the Linux build writes them. Then the release zip, built with cpack and unpacked: its
# programs on the rows of the tag zip, and tests/cross/test_windows_release.py: its files, the
# version resource Windows shows (read back with wrestool), README-Windows.txt with its first
# steps typed at a Command Prompt and its Command Prompt recipes run under wine cmd on a folder
# of awkward names, and the README's Windows configure line.
#
# Installs the Debian packages it needs when they are missing (check-windows in
# scripts/packages.sh: mingw-w64, wine, groff-base, unzip, icoutils, python3-pytest,
# libgtest-dev).
# Usage: scripts/check-windows.sh [CTEST ARGUMENT...]
#        (KVO2ASCII_NATIVE_BUILD names the Linux build, default build; KVO2ASCII_JOBS the jobs)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

started=$SECONDS
install_purposes build check-windows
echo "packages: $((SECONDS - started)) s"
run_cross_tests "$SOURCE_DIR/build-windows" mingw-w64-x86_64.cmake "$@"
