# What the Python benchmarks share, sourced by each from the top folder.
#
# python_bench_options NORMAL QUICK USAGE [ARGUMENT...]: sets `rounds` (NORMAL, or QUICK with
# --quick), `quick` (1 with --quick, else 0) and `before` (bench/before_tree.sh: --before REF, by default the last commit shared
# with main, none with --quick); anything else prints USAGE and ends the script with status 2.
python_bench_options() {
  local normal=$1 quick_rounds=$2 usage=$3 before_ref=
  shift 3
  rounds=$normal
  quick=0
  while [ $# -gt 0 ]; do
    case "$1" in
      --quick) rounds=$quick_rounds; quick=1 ;;
      --before) [ $# -gt 1 ] || { echo "usage: $usage" >&2; exit 2; }; before_ref=$2; shift ;;
      *) echo "usage: $usage" >&2; exit 2 ;;
    esac
    shift
  done
  source bench/before_tree.sh
  before_option "$before_ref" "$quick"
}

# python_bench_tree TARGET...: installs the module's packages when they are missing, builds the
# targets in the Release tree build-bench-python, and the module of the commit `before` in
# build-bench-python/before, and sets `build`, `python` (the interpreter the configure chose
# for the module, one that imports numpy) and `work` (a folder for the benchmark's files, made).
python_bench_tree() {
  source scripts/packages.sh
  install_purposes build python
  build="build-bench-python"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKVO2ASCII_TESTS=OFF -DKVO2ASCII_PYTHON=ON \
    >/dev/null
  cmake --build "$build" -j8 --target "$@" >/dev/null
  python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")
  if [ "$before" != none ]; then
    before_tree "$build/before" -DKVO2ASCII_PYTHON=ON -DPython3_EXECUTABLE="$python" -- kvo_python
  fi
  work="$build/run"
  mkdir -p "$work"
}

# python_bench_run SCRIPT ARGUMENT...: SCRIPT with this tree's module, then with the module of
# `before`, each handed a file for its figures as its last argument, then both figures side by
# side (bench/side_by_side.py).
python_bench_run() {
  local script=$1
  shift
  echo "now: this tree ($(git log -1 --format=%h HEAD)$(git diff --quiet HEAD || echo ', changed'))"
  PYTHONPATH="$build/python" PYTHONDONTWRITEBYTECODE=1 "$python" "$script" "$@" "$work/now.json"
  [ "$before" != none ] || return 0
  echo
  echo "before: $(before_name)"
  PYTHONPATH="$before_build/python" PYTHONDONTWRITEBYTECODE=1 \
    "$python" "$script" "$@" "$work/before.json"
  echo
  PYTHONDONTWRITEBYTECODE=1 "$python" bench/side_by_side.py "$work/now.json" "$work/before.json" \
    "$(before_name)"
}
