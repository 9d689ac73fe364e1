#!/usr/bin/env bash
# The listing benchmark: bench/run.sh [--quick] [-- CMAKE_OPTION...]
#
# Builds a Release tree of its own (build-bench, or with CMake options build-bench-<checksum> of
# them, e.g. -- -DKVO2ASCII_LINK=full for a fully static program). Makes two 250000-sample event files with
# make_event_file, a seismogram whose samples stay below 10000 in magnitude and a clipped
# strong-motion record whose samples mostly have five digits, and a 100-sample one; checks that
# every program below lists the same text, and prints for each large file:
#   - whole-process user-space instruction counts (valgrind --tool=callgrind) for
#     kvo2ascii /d, kvo2ascii (header and data), od, the plain stdio loop and cat of the listing,
#     and the instructions per sample;
#   - the median wall time of kvo2ascii /d against cat of the same text to the same destination,
#     a pipe and a file, over alternating runs (21 each; 5 with --quick, for a smoke run);
#   - peak resident memory (/usr/bin/time -v).
# Wall times are quoted only as ratios measured side by side, since the machine may be busy.
# Installs valgrind and GNU time from Debian's packages when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=21
cmake_options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) runs=5 ;;
    --) shift; cmake_options=("$@"); break ;;
    *) echo "usage: bench/run.sh [--quick] [-- CMAKE_OPTION...]" >&2; exit 2 ;;
  esac
  shift
done

source scripts/packages.sh
install_purposes build bench

build="build-bench"
if [ ${#cmake_options[@]} -gt 0 ]; then
  # Each set of options gets a tree of its own, so that no cached setting carries over.
  build="build-bench-$(printf '%s\n' "${cmake_options[@]}" | cksum | cut -d ' ' -f 1)"
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKVO2ASCII_TESTS=OFF -DKVO2ASCII_BENCH=ON \
  ${cmake_options[@]+"${cmake_options[@]}"} >/dev/null
cmake --build "$build" -j --target kvo2ascii make_event_file stdio_loop wall_ratio >/dev/null

# Paths beginning with "/" are options to kvo2ascii, so everything runs from the files' folder.
work="$build/run"
mkdir -p "$work"
cd "$work"
samples=250000
seismogram=ev$samples.kvo
strong=clipped$samples.kvo
small=ev100.kvo
../make_event_file "$seismogram" "$samples"
../make_event_file --clipped "$strong" "$samples"
../make_event_file "$small" 100

# Everyone must list the same text, or the figures compare different work.
for file in "$seismogram" "$strong"; do
  listing=${file%.kvo}.txt
  ../kvo2ascii /d "$file" > "$listing"
  od -An -v -td2 -w2 -j207 "$file" | sed 's/^ *//' | cmp -s - "$listing" ||
    { echo "od lists other text than kvo2ascii /d for $file" >&2; exit 1; }
  ../bench/stdio_loop "$file" | cmp -s - "$listing" ||
    { echo "the stdio loop lists other text than kvo2ascii /d for $file" >&2; exit 1; }
  ../kvo2ascii "$file" | tail -n "$samples" | cmp -s - "$listing" ||
    { echo "kvo2ascii lists other samples than kvo2ascii /d for $file" >&2; exit 1; }
  [ "$(wc -l < "$listing")" -eq "$samples" ] ||
    { echo "the listing of $file is not $samples lines" >&2; exit 1; }
done

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

peak_kib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
}

per_sample() {
  awk -v c="$1" -v n="$samples" 'BEGIN { print c / n }'
}

row() {
  printf '  %-36s %12d %12.1f\n' "$1" "$2" "$(per_sample "$2")"
}

if grep -q NEEDED <<<"$(readelf -d ../kvo2ascii)"; then
  link="shared libraries: $(readelf -d ../kvo2ascii | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | paste -sd ' ')"
else
  link="static"
fi
echo "kvo2ascii listing benchmark ($(uname -m), $(c++ --version | head -n 1))"
echo "kvo2ascii linked $link${cmake_options[*]+ (CMake options: ${cmake_options[*]})}"
start_up=$(instructions ../kvo2ascii /d "$small")
echo "kvo2ascii /d $small (start-up): $start_up instructions"

for file in "$seismogram" "$strong"; do
  listing=${file%.kvo}.txt
  echo
  echo "$file: $samples samples, $(wc -c < "$file") bytes, $(od -An -v -td2 -w2 -j207 "$file" |
    awk '$1 >= 10000 || $1 <= -10000 { n++ } END { printf "%.1f", 100 * n / NR }') % of magnitude 10000 or more; listing $(wc -c < "$listing") bytes"
  echo "Instructions, whole process, user space (valgrind --tool=callgrind), output to /dev/null"
  printf '  %-36s %12s %12s\n' command instructions "per sample"
  data_only=$(instructions ../kvo2ascii /d "$file")
  both=$(instructions ../kvo2ascii "$file")
  od_count=$(instructions od -An -v -td2 -w2 -j207 "$file")
  stdio_count=$(instructions ../bench/stdio_loop "$file")
  cat_count=$(instructions cat "$listing")
  row "kvo2ascii /d FILE" "$data_only"
  row "kvo2ascii FILE (header and data)" "$both"
  row "od -An -v -td2 -w2 -j207 FILE" "$od_count"
  row "stdio loop (fread, fprintf)" "$stdio_count"
  row "cat of the listing" "$cat_count"
  printf '  kvo2ascii (both) minus kvo2ascii /d: %d\n' $((both - data_only))
  printf '  kvo2ascii /d per sample beyond the 100-sample run: %.1f\n' \
    "$(awk -v a="$data_only" -v b="$start_up" -v n="$samples" 'BEGIN { print (a - b) / (n - 100) }')"
  printf '  od / kvo2ascii /d: %.0f times; stdio loop / kvo2ascii /d: %.0f times\n' \
    "$(awk -v a="$od_count" -v b="$data_only" 'BEGIN { print a / b }')" \
    "$(awk -v a="$stdio_count" -v b="$data_only" 'BEGIN { print a / b }')"
  echo "Wall time, median of $runs alternating runs each, and the ratio kvo2ascii / cat"
  ../bench/wall_ratio "$runs" pipe -- ../kvo2ascii /d "$file" -- cat "$listing"
  ../bench/wall_ratio "$runs" wall.out -- ../kvo2ascii /d "$file" -- cat "$listing"
  rm -f wall.out
done

echo
echo "Peak resident memory (/usr/bin/time -v)"
for mode in /d ""; do
  line=$(printf '  %-16s' "kvo2ascii ${mode:-(both)}")
  for file in "$small" "$seismogram" "$strong"; do
    # shellcheck disable=SC2086  # an empty mode is no argument at all
    line+=$(printf '   %s %6s KiB' "$file" "$(peak_kib ../kvo2ascii $mode "$file")")
  done
  echo "$line"
done
