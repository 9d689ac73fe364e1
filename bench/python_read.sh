#!/usr/bin/env bash
# The Python reading benchmark: bench/python_read.sh [--quick] [--before REF|none]
#
# Builds a Release tree of its own (build-bench-python) with the module kvo, and the module of
# the commit REF beside it (bench/before_tree.sh: by default the last commit shared with main;
# none with --quick unless --before is given), makes a 250000-sample event file with
# make_event_file, its `kvo2ascii /d` listing and a 1000-sample event file, and prints the
# median time per call, side by side in one run, of kvo.read (from a path and from a file
# object), kvo.read_header, np.fromfile of the samples (the floor) and np.loadtxt of the
# listing, each as a ratio to the floor; and of kvo.read of the small file's bytes (and its
# header) against np.frombuffer(...).copy() of its samples, the fixed cost of a read
# (bench/python_read.py; 21 rounds, 5 with --quick). Then the same with REF's module, and the
# ratios of both side by side. The interpreter is the one the configure chose for the module
# (one that imports numpy). Installs python3-dev, python3-numpy, pybind11-dev and
# python3-pybind11 when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/python_tree.sh
python_bench_options 21 5 "bench/python_read.sh [--quick] [--before REF|none]" "$@"
python_bench_tree kvo2ascii make_event_file kvo_python

# Paths beginning with "/" are options to kvo2ascii, so it runs from the files' folder.
(cd "$work" && ../make_event_file ev250000.kvo 250000 && ../kvo2ascii /d ev250000.kvo >ev250000.txt &&
  ../make_event_file ev1000.kvo 1000) >/dev/null
echo "interpreter: $python ($("$python" -c 'import sys, numpy; print("Python", sys.version.split()[0] + ", numpy", numpy.__version__)'))"
python_bench_run bench/python_read.py "$work/ev250000.kvo" "$work/ev250000.txt" "$work/ev1000.kvo" \
  "$rounds"
