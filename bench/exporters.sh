#!/usr/bin/env bash
# The exporters' benchmark: bench/exporters.sh [--quick] [--before REF|none]
#
# Builds kvo2sac and kvo2mseed (with libmseed) in a Release tree of its own
# (build-bench-exporters), and the tree of the commit REF beside it (bench/before_tree.sh: by
# default the last commit shared with main; none with --quick unless --before is given). Makes a
# 250000-sample seismogram and a clipped strong-motion record with make_event_file, the
# miniSEED of each with kvo2mseed (Steim-2, 4096-byte records), and prints whole-process
# user-space instruction counts (valgrind --tool=callgrind), for each file and each tree:
#   - kvo2sac EVENT against mseed2sac of the same event's miniSEED, and their ratio;
#   - kvo2mseed EVENT, split into libmseed's packing (msr_pack, less the record handler that
#     kvo2mseed hands it) and kvo2mseed's own share (the rest, start-up included), and the own
#     share without the start-up (main less the packing).
# --quick measures the seismogram alone. Both trees must write the same bytes, or the figures
# compare different work. Installs valgrind, libmseed-dev, pkg-config and mseed2sac from
# Debian's packages when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
before_ref=
usage="usage: bench/exporters.sh [--quick] [--before REF|none]"
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --before) [ $# -gt 1 ] || { echo "$usage" >&2; exit 2; }; before_ref=$2; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift
done

source scripts/packages.sh
install_purposes build bench-exporters

build="build-bench-exporters"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKVO2ASCII_TESTS=OFF -DKVO2ASCII_MSEED=ON \
  >/dev/null
cmake --build "$build" -j8 --target kvo2sac kvo2mseed make_event_file >/dev/null
trees=("now:$(realpath "$build")")
source bench/before_tree.sh
before_option "$before_ref" "$quick"
if [ "$before" != none ]; then
  before_tree "$build/before" -DKVO2ASCII_MSEED=ON -- kvo2sac kvo2mseed
  trees+=("before:$before_build")
fi

work="$build/run"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
files=(ev250000.kvo)
../make_event_file ev250000.kvo 250000 >/dev/null
if [ "$quick" = 0 ]; then
  files+=(clipped250000.kvo)
  ../make_event_file --clipped clipped250000.kvo 250000 >/dev/null
fi

# The instruction count of a command, or with a profile file, the profile kept there.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="${profile:-/dev/null}" "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# The inclusive count of the function named NAME in a profile (0 when it is not there).
inclusive() {
  callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null |
    awk -v name="$2" '!found && index($0, name) { gsub(",", "", $1); print $1; found = 1 }
                      END { if (!found) print 0 }'
}
percent() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f %%", 100 * a / b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "Exporters' instructions, whole process, user space (valgrind --tool=callgrind)"
[ "$before" = none ] || echo "before: $(before_name) (built alike in $build/before)"
for file in "${files[@]}"; do
  name=${file%.kvo}
  ../kvo2mseed -q "$file" "$name.mseed"
  echo
  echo "$file: 250000 samples; its miniSEED (kvo2mseed, Steim-2, 4096) $(wc -c < "$name.mseed") bytes"
  # mseed2sac names its output after the codes and start: a folder of its own.
  mkdir -p mseed2sac
  reference=$(cd mseed2sac && instructions mseed2sac -O "../$name.mseed")
  printf '  %-44s %12d\n' "mseed2sac of the miniSEED" "$reference"
  for tree in "${trees[@]}"; do
    label=${tree%%:*}
    programs=${tree#*:}
    "$programs/kvo2sac" -q "$file" "$label.sac"
    "$programs/kvo2mseed" -q "$file" "$label.mseed"
    if [ "$label" != now ]; then
      cmp -s now.sac "$label.sac" || { echo "$label's kvo2sac writes other bytes" >&2; exit 1; }
      cmp -s now.mseed "$label.mseed" ||
        { echo "$label's kvo2mseed writes other bytes" >&2; exit 1; }
    fi
    sac=$(instructions "$programs/kvo2sac" -q "$file" "$label.sac")
    printf '  %-44s %12d   %s x mseed2sac\n' "$label: kvo2sac" "$sac" "$(ratio "$sac" "$reference")"
    total=$(profile=profile.out instructions "$programs/kvo2mseed" -q "$file" "$label.mseed")
    packing=$(( $(inclusive profile.out msr_pack) - $(inclusive profile.out take_record) ))
    own=$((total - packing))
    program=$(( $(inclusive profile.out '???:main ') - packing ))
    printf '  %-44s %12d   libmseed %d, own %d (%s; %s without the start-up)\n' \
      "$label: kvo2mseed" "$total" "$packing" "$own" "$(percent "$own" "$total")" \
      "$(percent "$program" "$total")"
  done
done
