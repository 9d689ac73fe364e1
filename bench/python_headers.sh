#!/usr/bin/env bash
# The folder-scanning benchmark: bench/python_headers.sh [--quick] [--before REF|none]
#
# Builds the module in the Release tree of the Python reading benchmark (build-bench-python),
# and the module of the commit REF beside it (bench/before_tree.sh), and prints the median time
# of kvo.read_headers over 10000 event files (every tenth cut short, every hundredth invalid),
# as a list of paths and as their folder, and of kvo.header_table of the list (with pandas),
# against a Python loop that only opens each file and reads its first 207 bytes, side by side
# in one run; and the time `python3 -m kvo info --csv` takes a file beyond its start (its run
# over the folder against its run over one file) (bench/python_headers.py; 11 rounds, 3 with
# --quick, where 2000 files are made). Then the same with REF's module, and both side by side.
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/python_tree.sh
python_bench_options 11 3 "bench/python_headers.sh [--quick] [--before REF|none]" "$@"
python_bench_tree make_event_file kvo_python
files=10000
[ "$quick" = 0 ] || files=2000
(cd "$work" && ../make_event_file ev4000.kvo 4000) >/dev/null
python_bench_run bench/python_headers.py "$work/ev4000.kvo" "$files" "$rounds"
