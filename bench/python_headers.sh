#!/usr/bin/env bash
# The folder-scanning benchmark: bench/python_headers.sh [--quick]
#
# Builds the module in the Release tree of the Python reading benchmark (build-bench-python),
# and prints the median time of kvo.read_headers over 10000 event files (every tenth cut short,
# every hundredth invalid) against a Python loop that only opens each file and reads its first
# 207 bytes, side by side in one run (bench/python_headers.py; 11 rounds, 3 with --quick).
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=11
case "${1:-}" in
  --quick) rounds=3 ;;
  "") ;;
  *) echo "usage: bench/python_headers.sh [--quick]" >&2; exit 2 ;;
esac

source scripts/packages.sh
install_purposes build python

build=build-bench-python
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKVO2ASCII_TESTS=OFF -DKVO2ASCII_PYTHON=ON \
  >/dev/null
cmake --build "$build" -j2 --target make_event_file kvo_python >/dev/null
python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")
work="$build/run"
mkdir -p "$work"
(cd "$work" && ../make_event_file ev4000.kvo 4000)
PYTHONPATH="$build/python" PYTHONDONTWRITEBYTECODE=1 \
  "$python" bench/python_headers.py "$work/ev4000.kvo" 10000 "$rounds"
