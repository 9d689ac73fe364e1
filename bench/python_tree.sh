# What the Python benchmarks share, sourced by each from the top folder.
#
# python_bench_rounds NORMAL QUICK USAGE [ARGUMENT]: sets `rounds` from the script's one
# optional argument, --quick; anything else prints USAGE and ends the script with status 2.
python_bench_rounds() {
  case "${4:-}" in
    --quick) rounds=$2 ;;
    "") rounds=$1 ;;
    *) echo "usage: $3" >&2; exit 2 ;;
  esac
}

# python_bench_tree TARGET...: installs the module's packages when they are missing, builds the
# targets in the Release tree build-bench-python, and sets `build`, `python` (the interpreter
# the configure chose for the module, one that imports numpy) and `work` (a folder for the
# benchmark's files, made).
python_bench_tree() {
  source scripts/packages.sh
  install_purposes build python
  build=build-bench-python
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKVO2ASCII_TESTS=OFF -DKVO2ASCII_PYTHON=ON \
    >/dev/null
  cmake --build "$build" -j2 --target "$@" >/dev/null
  python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")
  work="$build/run"
  mkdir -p "$work"
}
