#!/usr/bin/env bash
# The listing benchmark: bench/run.sh [--quick]
#
# Builds a Release tree of its own (build-bench), makes a 250000-sample and a 100-sample event
# file with make_event_file, checks that every program below lists the same text, and prints:
#   - whole-process user-space instruction counts (valgrind --tool=callgrind) for
#     kvo2ascii /d, kvo2ascii (header and data), od, the plain stdio loop and cat of the listing,
#     and the instructions per sample;
#   - the median wall time of kvo2ascii /d against cat of the same text to the same destination,
#     a pipe and a file, over alternating runs (21 each; 5 with --quick, for a smoke run);
#   - peak resident memory (/usr/bin/time -v) for both files.
# Wall times are quoted only as ratios measured side by side, since the machine may be busy.
# Installs valgrind and GNU time from Debian's packages when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=21
case "${1:-}" in
  "") ;;
  --quick) runs=5 ;;
  *) echo "usage: bench/run.sh [--quick]" >&2; exit 2 ;;
esac

source scripts/packages.sh
need_package valgrind valgrind
need_package /usr/bin/time time

build="build-bench"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKVO2ASCII_TESTS=OFF -DKVO2ASCII_BENCH=ON >/dev/null
cmake --build "$build" -j --target kvo2ascii make_event_file stdio_loop wall_ratio >/dev/null

# Paths beginning with "/" are options to kvo2ascii, so everything runs from the files' folder.
work="$build/run"
mkdir -p "$work"
cd "$work"
samples=250000
big=ev$samples.kvo
small=ev100.kvo
listing=ev$samples.txt
../make_event_file "$big" "$samples"
../make_event_file "$small" 100
../kvo2ascii /d "$big" > "$listing"

# Everyone must list the same text, or the figures compare different work.
od -An -v -td2 -w2 -j207 "$big" | sed 's/^ *//' | cmp -s - "$listing" ||
  { echo "od lists other text than kvo2ascii /d" >&2; exit 1; }
../bench/stdio_loop "$big" | cmp -s - "$listing" ||
  { echo "the stdio loop lists other text than kvo2ascii /d" >&2; exit 1; }
../kvo2ascii "$big" | tail -n "$samples" | cmp -s - "$listing" ||
  { echo "kvo2ascii lists other samples than kvo2ascii /d" >&2; exit 1; }
[ "$(wc -l < "$listing")" -eq "$samples" ] || { echo "the listing is not $samples lines" >&2; exit 1; }

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

peak_kib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
}

echo "kvo2ascii listing benchmark ($(uname -m), $(c++ --version | head -n 1))"
echo "event file $big: $samples samples, $(wc -c < "$big") bytes; listing $(wc -c < "$listing") bytes"
echo "every program below lists the same text"
echo
echo "Instructions, whole process, user space (valgrind --tool=callgrind), output to /dev/null"
printf '  %-38s %12s %12s\n' command instructions "per sample"
row() {
  local label=$1 count=$2
  printf '  %-38s %12d %12.1f\n' "$label" "$count" "$(awk -v c="$count" -v n="$samples" 'BEGIN { print c / n }')"
}
data_only=$(instructions ../kvo2ascii /d "$big")
both=$(instructions ../kvo2ascii "$big")
od_count=$(instructions od -An -v -td2 -w2 -j207 "$big")
stdio_count=$(instructions ../bench/stdio_loop "$big")
cat_count=$(instructions cat "$listing")
start_up=$(instructions ../kvo2ascii /d "$small")
row "kvo2ascii /d $big" "$data_only"
row "kvo2ascii $big" "$both"
row "od -An -v -td2 -w2 -j207 $big" "$od_count"
row "stdio_loop $big (fread, fprintf)" "$stdio_count"
row "cat $listing" "$cat_count"
printf '  %-38s %12d\n' "kvo2ascii /d $small (start-up)" "$start_up"
printf '  kvo2ascii (both) minus kvo2ascii /d: %d\n' $((both - data_only))
printf '  kvo2ascii /d per sample beyond the 100-sample run: %.1f\n' \
  "$(awk -v a="$data_only" -v b="$start_up" -v n="$samples" 'BEGIN { print (a - b) / (n - 100) }')"
printf '  od / kvo2ascii /d: %.0f times; stdio loop / kvo2ascii /d: %.0f times\n' \
  "$(awk -v a="$od_count" -v b="$data_only" 'BEGIN { print a / b }')" \
  "$(awk -v a="$stdio_count" -v b="$data_only" 'BEGIN { print a / b }')"
echo
echo "Wall time, median of $runs alternating runs each, and the ratio kvo2ascii / cat"
../bench/wall_ratio "$runs" pipe -- ../kvo2ascii /d "$big" -- cat "$listing"
../bench/wall_ratio "$runs" wall.out -- ../kvo2ascii /d "$big" -- cat "$listing"
rm -f wall.out
echo
echo "Peak resident memory (/usr/bin/time -v)"
for mode in /d ""; do
  # shellcheck disable=SC2086  # an empty mode is no argument at all
  small_kib=$(peak_kib ../kvo2ascii $mode "$small")
  # shellcheck disable=SC2086
  big_kib=$(peak_kib ../kvo2ascii $mode "$big")
  printf '  %-16s %s %6s KiB   %s %6s KiB   difference %4d KiB\n' "kvo2ascii ${mode:-(both)}" \
    "$small" "$small_kib" "$big" "$big_kib" $((big_kib - small_kib))
done
