#!/usr/bin/env bash
# The ObsPy benchmark: bench/python_obspy.sh [--quick] [--before REF|none]
#
# Builds the module in the Release tree of the Python benchmarks (build-bench-python), and the
# module of the commit REF beside it (bench/before_tree.sh: by default the last commit shared
# with main; none with --quick unless --before is given), makes a 4000-sample event file with
# make_event_file, and prints, side by side in one run, the median time of kvo.read_stream of
# 200 event files against obspy.read(format="MSEED") of the same files as miniSEED and
# obspy.read(format="KVO") of them, and of kvo.catalog and kvo.inventory of 2000 files against
# kvo.header_table of them (bench/python_obspy.py; 21 rounds, 5 with --quick). Then the same
# with REF's module, and the ratios of both side by side.
# The interpreter is the ObsPy venv's that ../shared/tools/obspy-venv makes (beside the
# repository's top folder, or KVO2ASCII_OBSPY_VENV_TOOL): without it the benchmark says so and
# ends with status 2.
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/python_tree.sh
python_bench_options 21 5 "bench/python_obspy.sh [--quick] [--before REF|none]" "$@"
top=$(git rev-parse --show-toplevel 2>/dev/null || pwd)
tool=${KVO2ASCII_OBSPY_VENV_TOOL:-$top/../shared/tools/obspy-venv}
if [ ! -x "$tool" ]; then
  echo "bench/python_obspy.sh: $tool is missing: no interpreter with ObsPy to run with" >&2
  exit 2
fi
obspy_python=$("$tool")
python_bench_tree make_event_file kvo_python
(cd "$work" && ../make_event_file ev4000.kvo 4000)
echo "interpreter: $obspy_python"
# Both trees' modules are built for the configure's interpreter, on which the venv is made.
python=$obspy_python
python_bench_run bench/python_obspy.py "$work/ev4000.kvo" "$rounds"
