#!/usr/bin/env bash
# Remakes docs/synthetic_event.png by running the gnuplot recipe of README.md, taken from the
# README itself, in examples/ (as the README runs it), so the picture is that command's output.
# Installs gnuplot-nox when gnuplot is missing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

install_purposes build plot
build_native kvo2ascii
recipe=$(sed -n "/^gnuplot <<'EOF'\$/,/^EOF\$/p" "$SOURCE_DIR/README.md")
[ -n "$recipe" ] || { echo "FAIL: no gnuplot recipe in README.md"; exit 1; }
(cd "$SOURCE_DIR/examples" && bash -euo pipefail -c "$recipe")
echo "made docs/synthetic_event.png ($(stat -c %s "$SOURCE_DIR/docs/synthetic_event.png") bytes) with:"
echo "$recipe"
