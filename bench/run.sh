#!/usr/bin/env bash
# The listing benchmark: bench/run.sh [--quick] [--before REF] [-- CMAKE_OPTION...]
#
# Builds a Release tree of its own (build-bench, or with CMake options build-bench-<checksum> of
# them, e.g. -- -DKVO2ASCII_LINK=full for a fully static program), and the tree of the commit
# REF beside it (bench/before_tree.sh: by default the last commit shared with main; none with
# --quick unless --before is given; --before none for none). Makes two 250000-sample event
# files with make_event_file, a seismogram whose samples stay below 10000 in magnitude and a
# clipped strong-motion record whose samples mostly have five digits, and a 100-sample one;
# checks that every program below lists the same text, and prints for each large file:
#   - whole-process user-space instruction counts (valgrind --tool=callgrind) for
#     kvo2ascii /d, kvo2ascii (header and data), the same of REF's tree, od, the plain stdio
#     loop and cat of the listing, and the instructions per sample;
#   - the median wall time of kvo2ascii /d, of REF's kvo2ascii /d and of cat of the listing,
#     each as a ratio to dd bs=32K of the listing (which reads and writes whole 32 KiB blocks),
#     all writing to the same destination: a pipe, a file in the build tree's file system (ext4
#     here) and one on tmpfs (/dev/shm, where it is one), over runs in turn (41 each; 5 with
#     --quick, for a smoke run);
#   - peak resident memory (/usr/bin/time -v).
# Wall times are quoted only as ratios measured side by side, since the machine may be busy.
# Installs valgrind and GNU time from Debian's packages when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=41
quick=0
before_ref=
cmake_options=()
usage="usage: bench/run.sh [--quick] [--before REF|none] [-- CMAKE_OPTION...]"
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) runs=5; quick=1 ;;
    --before) [ $# -gt 1 ] || { echo "$usage" >&2; exit 2; }; before_ref=$2; shift ;;
    --) shift; cmake_options=("$@"); break ;;
    *) echo "$usage" >&2; exit 2 ;;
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
cmake --build "$build" -j8 --target kvo2ascii make_event_file stdio_loop wall_ratio >/dev/null
source bench/before_tree.sh
before_option "$before_ref" "$quick"
old=
if [ "$before" != none ]; then
  before_tree "$build/before" ${cmake_options[@]+"${cmake_options[@]}"} -- kvo2ascii
  old=$before_build/kvo2ascii
fi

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
  if [ -n "$old" ]; then
    "$old" /d "$file" | cmp -s - "$listing" ||
      { echo "the kvo2ascii of $before lists other text for $file" >&2; exit 1; }
  fi
done

# The destinations of the wall times: a pipe, a file here, and a file on tmpfs where there is one.
destinations=(pipe "$PWD/wall.out")
if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] && [ -w /dev/shm ]; then
  tmpfs=$(mktemp -d /dev/shm/kvo-bench.XXXXXX)
  trap 'rm -rf "$tmpfs"' EXIT
  destinations+=("$tmpfs/wall.out")
fi
file_system() {
  if [ "$1" = pipe ]; then echo "a pipe"; else echo "a file on $(df --output=fstype "$(dirname "$1")" | tail -n 1)"; fi
}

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
if [ -n "$old" ]; then
  echo "before: $(before_name) (built alike in $build/before)"
else
  echo "before: not measured (bench/run.sh --before REF measures a commit beside this tree)"
fi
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
  if [ -n "$old" ]; then
    row "before: kvo2ascii /d FILE" "$(instructions "$old" /d "$file")"
    row "before: kvo2ascii FILE" "$(instructions "$old" "$file")"
  fi
  row "od -An -v -td2 -w2 -j207 FILE" "$od_count"
  row "stdio loop (fread, fprintf)" "$stdio_count"
  row "cat of the listing" "$cat_count"
  printf '  kvo2ascii (both) minus kvo2ascii /d: %d\n' $((both - data_only))
  printf '  kvo2ascii /d per sample beyond the 100-sample run: %.1f\n' \
    "$(awk -v a="$data_only" -v b="$start_up" -v n="$samples" 'BEGIN { print (a - b) / (n - 100) }')"
  printf '  od / kvo2ascii /d: %.0f times; stdio loop / kvo2ascii /d: %.0f times\n' \
    "$(awk -v a="$od_count" -v b="$data_only" 'BEGIN { print a / b }')" \
    "$(awk -v a="$stdio_count" -v b="$data_only" 'BEGIN { print a / b }')"
  echo "Wall time, median of $runs runs each in turn, and the ratio to dd bs=32K of the listing"
  for destination in "${destinations[@]}"; do
    echo "  into $(file_system "$destination")"
    ../bench/wall_ratio "$runs" "$destination" -- @"kvo2ascii /d FILE" ../kvo2ascii /d "$file" \
      ${old:+-- @"before: kvo2ascii /d FILE" "$old" /d "$file"} \
      -- @"cat of the listing" cat "$listing" \
      -- @"dd bs=32K of the listing" dd bs=32K status=none "if=$listing"
    [ "$destination" = pipe ] || rm -f "$destination"
  done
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
