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

source bench/python_tree.sh
python_bench_rounds 21 5 "bench/python_read.sh [--quick]" "$@"
python_bench_tree kvo2ascii make_event_file kvo_python

# Paths beginning with "/" are options to kvo2ascii, so it runs from the files' folder.
(cd "$work" && ../make_event_file ev250000.kvo 250000 && ../kvo2ascii /d ev250000.kvo >ev250000.txt)
echo "interpreter: $python ($("$python" -c 'import sys, numpy; print("Python", sys.version.split()[0] + ", numpy", numpy.__version__)'))"
PYTHONPATH="$build/python" PYTHONDONTWRITEBYTECODE=1 \
  "$python" bench/python_read.py "$work/ev250000.kvo" "$work/ev250000.txt" "$rounds"
