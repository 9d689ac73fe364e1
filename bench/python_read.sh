#!/usr/bin/env bash
# The Python reading benchmark: bench/python_read.sh [--quick]
#
# Builds a Release tree of its own (build-bench-python) with the module kvo, makes a
# 250000-sample event file with make_event_file and its `kvo2ascii /d` listing, and prints the
# median time per call, side by side in one run, of kvo.read (from a path and from a file
# object), kvo.read_header, np.fromfile of the samples (the floor) and np.loadtxt of the listing,
# each as a ratio to the floor (bench/python_read.py; 21 rounds, 5 with --quick). The
# interpreter is the one the configure chose for the module (one that imports numpy). Installs
# python3-dev, python3-numpy, pybind11-dev and python3-pybind11 when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=21
case "${1:-}" in
  --quick) rounds=5 ;;
  "") ;;
  *) echo "usage: bench/python_read.sh [--quick]" >&2; exit 2 ;;
esac

# Debian's packages for the module (python in scripts/packages.sh).
source scripts/packages.sh
install_purposes build python

build=build-bench-python
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKVO2ASCII_TESTS=OFF -DKVO2ASCII_PYTHON=ON \
  >/dev/null
cmake --build "$build" -j2 --target kvo2ascii make_event_file kvo_python >/dev/null
python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")

# Paths beginning with "/" are options to kvo2ascii, so it runs from the files' folder.
work="$build/run"
mkdir -p "$work"
(cd "$work" && ../make_event_file ev250000.kvo 250000 && ../kvo2ascii /d ev250000.kvo >ev250000.txt)
echo "interpreter: $python ($("$python" -c 'import sys, numpy; print("Python", sys.version.split()[0] + ", numpy", numpy.__version__)'))"
PYTHONPATH="$build/python" PYTHONDONTWRITEBYTECODE=1 \
  "$python" bench/python_read.py "$work/ev250000.kvo" "$work/ev250000.txt" "$rounds"
