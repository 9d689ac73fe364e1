#!/usr/bin/env bash
# Remakes docs/synthetic_event.png by running the gnuplot recipe of README.md, taken from the
# README itself, as the README runs it (from a scratch folder holding examples/ and out/, as the
# top folder does, the program on the PATH), so the picture is that command's output.
# Installs gnuplot-nox when it is missing (gnuplot in scripts/packages.sh).
set -euo pipefail
source "$(dirname "$0")/lib.sh"

install_purposes build gnuplot
build_native kvo2ascii
recipe=$(sed -n "/^gnuplot <<'EOF'\$/,/^EOF\$/p" "$SOURCE_DIR/README.md")
[ -n "$recipe" ] || { echo "FAIL: no gnuplot recipe in README.md"; exit 1; }
picture=$(sed -n "s/^set output '\\(.*\\)'\$/\\1/p" <<<"$recipe")
mkdir -p "$SCRATCH/examples" "$SCRATCH/out"
cp "$EXAMPLE" "$SCRATCH/examples/synthetic_event.kvo"
(cd "$SCRATCH" && PATH="$NATIVE_BUILD:$PATH" bash -euo pipefail -c "$recipe")
cp "$SCRATCH/$picture" "$SOURCE_DIR/docs/synthetic_event.png"
echo "made docs/synthetic_event.png ($(stat -c %s "$SOURCE_DIR/docs/synthetic_event.png") bytes) with:"
echo "$recipe"
