# shellcheck shell=bash
# The tree a benchmark measures the current one against, sourced by each from the top folder.
#
# before_option REF_OR_EMPTY QUICK: sets `before`, the commit whose figures are printed beside
# the current ones: REF as given (--before REF; "none" for none), else the last commit this tree
# shares with main (this tree's previous commit where it is main itself); none with --quick and
# no --before, so that CI's smoke run stays short.
before_option() {
  before=$1
  if [ -z "$before" ]; then
    if [ "$2" = 1 ]; then
      before=none
    elif git rev-parse --verify -q main >/dev/null; then
      before=$(git merge-base HEAD main)
      if [ "$before" = "$(git rev-parse HEAD)" ]; then
        before=$(git rev-parse HEAD^)
      fi
    else
      before=none
    fi
  fi
  if [ "$before" != none ]; then
    before=$(git rev-parse --verify "$before^{commit}") ||
      { echo "--before $1: no such commit" >&2; exit 2; }
  fi
}

# before_tree FOLDER CMAKE_OPTION... -- TARGET...: the files of the commit `before` (git archive,
# nothing in this checkout changes) in FOLDER/source, built as FOLDER/build with the options and
# targets given; sets `before_build`. The source is taken again only when the commit changed.
before_tree() {
  local folder=$1
  shift
  local options=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    options+=("$1")
    shift
  done
  shift
  mkdir -p "$folder"
  if [ "$(cat "$folder/commit" 2>/dev/null)" != "$before" ]; then
    rm -rf "$folder/source" "$folder/build"
    mkdir -p "$folder/source"
    git archive "$before" | tar -x -C "$folder/source"
    echo "$before" > "$folder/commit"
  fi
  cmake -S "$folder/source" -B "$folder/build" -DCMAKE_BUILD_TYPE=Release -DKVO2ASCII_TESTS=OFF \
    ${options[@]+"${options[@]}"} >/dev/null
  cmake --build "$folder/build" -j8 --target "$@" >/dev/null
  before_build=$(realpath "$folder/build")
}

# The commit as a benchmark names it: its short hash and subject.
before_name() {
  git log -1 --format='%h %s' "$before" | cut -c 1-72
}
