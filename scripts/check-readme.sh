#!/usr/bin/env bash
# README.md run as a newcomer runs it: every shell and Python block in order, in a fresh copy of
# the project, and what each block prints compared with what the README shows below it. Then the
# whole README once more, in a new shell in the same copy, as someone coming back to it would.
#
#   scripts/check-readme.sh [--once] [--keep] [README]
#
# The README's conventions (docs/building-and-testing.md says them too):
# - ```sh and ```python blocks are run, in the order they stand, from the top folder of the copy:
#   each sh block by its own `bash -e` (any command that fails ends the test there), each python
#   block by `python3 -`. What one block exports and the folder it ends in carry over to the next,
#   as in one terminal. A block whose first line begins "# Not run by the README test" says why
#   it is not run; blocks of other languages (bat, powershell) are not run either.
# - A ~~~ block right after a run block is what that block prints (standard output and standard
#   error, as a terminal shows them), byte for byte; a first line "..." stands for the lines
#   before those shown. One after a block not run is not compared.
#
# Needs only bash, coreutils, tar and diffutils (a bare Debian 12 has them); the blocks install
# the rest themselves. Runs as root, since they install Debian packages, the programs and the
# Debian packages of the project (and remove them again); HOME is a fresh folder. --once runs
# the README once only; --keep keeps the scratch folder and says where it is.
# Exit status: 0 every block ran and printed what the README shows; 1 not; 2 it could not start.
set -uo pipefail
SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
passes=2 keep=no readme=$SOURCE_DIR/README.md
while [ $# -gt 0 ]; do
    case $1 in
        --once) passes=1 ;;
        --keep) keep=yes ;;
        -*) sed -n '2,24s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
        *) readme=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") ;;
    esac
    shift
done
[ "$(id -u)" -eq 0 ] || { echo "check-readme: run it as root: the README's blocks install packages" >&2; exit 2; }
[ -f "$readme" ] || { echo "check-readme: no $readme" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kvo2ascii-readme.XXXXXX")
copy=$scratch/kvo2ascii blocks=$scratch/blocks state=$scratch/state
mkdir -p "$copy" "$blocks" "$state" "$scratch/home"
finish() {
    # wine's server outlives the last program by a few seconds; it is ended before its prefix
    # (in the scratch HOME) goes.
    if [ -d "$scratch/home/.wine" ] && command -v wineserver >/dev/null; then
        HOME=$scratch/home wineserver -k 2>/dev/null
        HOME=$scratch/home wineserver -w 2>/dev/null
    fi
    if [ "$keep" = yes ]; then echo "check-readme: kept $scratch"; else rm -rf "$scratch"; fi
}
trap finish EXIT

# The copy: the files git knows of (committed or not, but not ignored), or, without git, the
# tree without its build folders.
if command -v git >/dev/null && git -C "$SOURCE_DIR" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$SOURCE_DIR" ls-files -z --cached --others --exclude-standard |
        (cd "$SOURCE_DIR" && tar --null -T - -cf - --ignore-failed-read 2>/dev/null) | tar -C "$copy" -xf -
else
    tar -C "$SOURCE_DIR" --exclude=./.git --exclude='./build*' --exclude=./out --exclude=./dist \
        -cf - . | tar -C "$copy" -xf -
fi

# The blocks, one file each in $blocks, named by the README line of their opening fence:
# LINE.sh, LINE.python (run), LINE.out (the output of the run block before it), LINE.skip.
awk -v dir="$blocks" '
    fence == "" && /^(```|~~~)/ {
        fence = substr($0, 1, 3); info = substr($0, 4); sub(/[ \t].*/, "", info)
        start = NR; text = ""
        next
    }
    fence != "" && $0 == fence {
        if (fence == "~~~") kind = "out"
        else if ((info == "sh" || info == "python") && text !~ /^# Not run by the README test/) kind = info
        else kind = "skip"
        file = sprintf("%s/%06d.%s", dir, start, kind)
        printf "%s", text > file
        close(file)
        fence = ""
        next
    }
    fence != "" { text = text $0 "\n" }
    END { if (fence != "") { print "check-readme: the block at line " start " is not closed" > "/dev/stderr"; exit 1 } }
' "$readme" || exit 2

mapfile -t all < <(cd "$blocks" && ls)
run_count=0 output_count=0
for name in "${all[@]}"; do
    case $name in *.sh | *.python) run_count=$((run_count + 1)) ;; *.out) output_count=$((output_count + 1)) ;; esac
done
[ "$run_count" -gt 0 ] || { echo "check-readme: $readme has no sh or python block" >&2; exit 2; }

# block_script NAME: the script that runs the block NAME in the state the blocks before it left.
block_script() {
    local source=$blocks/$1
    echo ". '$state/env' && cd \"\$(cat '$state/cwd')\""
    echo "trap 'export -p >\"$state/env.next\"; pwd >\"$state/cwd.next\"' EXIT"
    if [[ $1 == *.python ]]; then
        echo "python3 - <<'KVO_README_PYTHON_BLOCK'"
        cat "$source"
        echo "KVO_README_PYTHON_BLOCK"
    else
        cat "$source"
    fi
}

# same_output EXPECTED ACTUAL: whether ACTUAL is what EXPECTED shows (after a first line "...",
# its last lines).
same_output() {
    local lines
    if [ "$(head -n 1 "$1")" = "..." ]; then
        lines=$(($(wc -l <"$1") - 1))
        cmp -s <(tail -n +2 "$1") <(tail -n "$lines" "$2")
    else
        cmp -s "$1" "$2"
    fi
}

failures=0 started=$SECONDS
for pass in $(seq "$passes"); do
    env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME="$scratch/home" \
        LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive bash -c 'export -p' >"$state/env"
    echo "$copy" >"$state/cwd"
    last="" pass_started=$SECONDS
    for name in "${all[@]}"; do
        line=$((10#${name%%.*}))
        case $name in
        *.sh | *.python)
            last=$name
            echo "=== README.md line $line (pass $pass of $passes)"
            block_started=$SECONDS
            block_script "$name" >"$scratch/block"
            env -i PATH=/usr/bin:/bin bash -e "$scratch/block" </dev/null 2>&1 | tee "$scratch/$name.printed"
            status=${PIPESTATUS[0]}
            echo "=== README.md line $line: status $status after $((SECONDS - block_started)) s"
            if [ "$status" -ne 0 ]; then
                echo "FAIL: the block at README.md line $line ended with status $status" >&2
                exit 1
            fi
            mv "$state/env.next" "$state/env" && mv "$state/cwd.next" "$state/cwd"
            ;;
        *.out)
            if [ "$last" = skipped ]; then
                echo "=== README.md line $line: the output of a block not run"
            elif [ -z "$last" ]; then
                echo "FAIL: the output block at README.md line $line follows no block the test runs" >&2
                failures=$((failures + 1))
            elif same_output "$blocks/$name" "$scratch/$last.printed"; then
                echo "=== README.md line $line: printed as shown"
            else
                echo "FAIL: the block at README.md line $((10#${last%%.*})) printed what the README shows at line $line does not (- shown, + printed):" >&2
                if [ "$(head -n 1 "$blocks/$name")" = "..." ]; then
                    diff -u <(tail -n +2 "$blocks/$name") \
                        <(tail -n "$(($(wc -l <"$blocks/$name") - 1))" "$scratch/$last.printed") >&2
                else
                    diff -u "$blocks/$name" "$scratch/$last.printed" >&2
                fi
                failures=$((failures + 1))
            fi
            last="" ;;
        *.skip)
            last=skipped ;;
        esac
    done
    echo "=== pass $pass: $((SECONDS - pass_started)) s"
done

echo "check-readme: $run_count blocks run $passes times, $output_count outputs compared each time," \
    "$failures failed, $((SECONDS - started)) s"
[ "$failures" -eq 0 ]
