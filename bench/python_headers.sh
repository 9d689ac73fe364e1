#!/usr/bin/env bash
# The folder-scanning benchmark: bench/python_headers.sh [--quick]
#
# Builds the module in the Release tree of the Python reading benchmark (build-bench-python),
# and prints the median time of kvo.read_headers over 10000 event files (every tenth cut short,
# every hundredth invalid) against a Python loop that only opens each file and reads its first
# 207 bytes, side by side in one run (bench/python_headers.py; 11 rounds, 3 with --quick).
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/python_tree.sh
python_bench_rounds 11 3 "bench/python_headers.sh [--quick]" "$@"
python_bench_tree make_event_file kvo_python
(cd "$work" && ../make_event_file ev4000.kvo 4000)
PYTHONPATH="$build/python" PYTHONDONTWRITEBYTECODE=1 \
  "$python" bench/python_headers.py "$work/ev4000.kvo" 10000 "$rounds"
