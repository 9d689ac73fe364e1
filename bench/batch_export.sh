#!/usr/bin/env bash
# The batch export benchmark: bench/batch_export.sh [--quick]
#
# Builds a Release tree of its own (build-bench-export) with kvo2mseed, makes 2000 event files of
# 4000 samples (make_event_file, each then given a start of its own, one second apart, so that
# every output has a name of its own), and times, side by side in one run and in turn:
#   - a shell loop running `kvo2mseed -q IN OUT` once per file;
#   - one `kvo2mseed -q -o DIR` over all of them;
#   - `cp` of the batch's outputs into a folder, the same files written by the plainest means;
# each into an empty folder (new files) and over the files of the previous run of the same form
# (every output replaced: the batch puts its replacements on the disk with one flush, then
# renames them). Prints the median wall time of each over 3 alternating rounds (1 and 200 files
# with --quick, a smoke run) and the ratios loop / batch and batch / cp. Wall times on a shared
# machine vary, so only the ratios measured side by side are meant to be compared. Last, what
# the batch's duplicate detection holds for a million inputs (bench/batch_names_memory.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."

files=2000
rounds=3
case "${1:-}" in
  --quick) files=200; rounds=1 ;;
  "") ;;
  *) echo "usage: bench/batch_export.sh [--quick]" >&2; exit 2 ;;
esac

source scripts/packages.sh
install_purposes build bench-export

build=build-bench-export
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKVO2ASCII_TESTS=OFF -DKVO2ASCII_MSEED=ON \
  -DKVO2ASCII_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target kvo2mseed make_event_file batch_names_memory >/dev/null
program=$(realpath "$build/kvo2mseed")

work=$(realpath "$build")/batch
rm -rf "$work"
mkdir -p "$work/in"
"$build/make_event_file" "$work/one.kvo" 4000 >/dev/null
# The start (header bytes 2 to 15 after the 7-byte prefix: year, month, day, hour, minute,
# second, tenths) set to 10:00:00 plus the file's index in seconds, the end 40 s later.
/usr/bin/python3 - "$work/one.kvo" "$work/in" "$files" <<'PY'
import struct, sys
source, folder, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
image = bytearray(open(source, "rb").read())
def clock(at, offset, seconds):
    struct.pack_into("<4h", image, 7 + offset, 10 + seconds // 3600, seconds // 60 % 60,
                     seconds % 60, 0)
for index in range(count):
    clock(image, 8, index)
    clock(image, 16, index + 40)
    with open(f"{folder}/ev{index:05d}.kvo", "wb") as out:
        out.write(image)
PY

# Seconds, to the millisecond, that the command given takes.
# Each form starts with nothing waiting for the disk: a flush that the batch asks for would
# otherwise write what an earlier form left in memory.
seconds_of() {
  local start end
  sync
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  echo "$start $end" | awk '{printf "%.3f\n", $2 - $1}'
}
loop() {
  local input
  for input in "$work"/in/*.kvo; do
    "$program" -q -t BENCH "$input" "$1/$(basename "$input" .kvo).mseed"
  done
}
batch() { "$program" -q -t BENCH -o "$1" "$work"/in/*.kvo; }
# The same bytes under the same names, copied from a batch's outputs made beforehand.
cp_form() { cp -f "$work"/made/* "$1"/; }
mkdir "$work/made"
batch "$work/made"
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

forms=(loop batch cp_form)
for form in "${forms[@]}"; do : >"$work/$form.new"; : >"$work/$form.replaced"; done
for _ in $(seq "$rounds"); do
  for form in "${forms[@]}"; do
    rm -rf "$work/out-$form"
    mkdir "$work/out-$form"
    seconds_of "$form" "$work/out-$form" >>"$work/$form.new"
    seconds_of "$form" "$work/out-$form" >>"$work/$form.replaced"
  done
done
# Both forms wrote the same bytes, under their own names.
sums() { (cd "$1" && cat -- * | cksum; ls | wc -l); }
if [ "$(sums "$work/out-loop")" != "$(sums "$work/out-batch")" ]; then
  echo "the loop's outputs differ from the batch's" >&2
  exit 1
fi
outputs=("$work"/out-batch/*)
first_name=$(basename "${outputs[0]}")

echo "kvo2mseed over $files files of 4000 samples (median of $rounds rounds, seconds):"
for kind in new replaced; do
  loop_s=$(median <"$work/loop.$kind")
  batch_s=$(median <"$work/batch.$kind")
  cp_s=$(median <"$work/cp_form.$kind")
  awk -v kind="$kind" -v l="$loop_s" -v b="$batch_s" -v c="$cp_s" 'BEGIN {
    printf "  %-9s shell loop %7.3f  -o DIR %7.3f  cp %7.3f  loop / batch %5.1f  " \
           "batch / cp %4.2f\n", kind, l, b, c, l / b, b / c }'
done
echo "  (the loop names each output after its input; -o DIR and cp as $first_name)"
"$build/bench/batch_names_memory"
