#!/usr/bin/env bash
# Checks C++ sources against the checked-in .clang-format.
#
#   scripts/format-check.sh                 files changed since the merge base with main (and
#                                           uncommitted ones) that were formatted at that base
#   scripts/format-check.sh --all           every tracked source, formatted or not
#   scripts/format-check.sh FILE...         the given files
#   scripts/format-check.sh --fix [...]     formats the selected files in place instead
#
# "Keep it applied": in the default mode a changed file counts only if it was already formatted
# at the merge base, so the check never asks anyone to reformat a whole file they touched; once
# the tree has been formatted every changed file counts. Prints each file that differs and exits
# with 1; exits with 77 (skipped) when clang-format is missing.
set -uo pipefail

cd "$(dirname "$0")/.."
formatter="${CLANG_FORMAT:-clang-format}"
if ! command -v "$formatter" > /dev/null; then
    echo "format check skipped: $formatter is not installed"
    exit 77
fi

fix=0
all=0
files=()
for arg in "$@"; do
    case "$arg" in
        --fix) fix=1 ;;
        --all) all=1 ;;
        *) files+=("$arg") ;;
    esac
done

sources='\.(h|cpp)$'
# Test fixtures hold wrong code on purpose.
skip='^tests/fixtures/'

strict=1
if [ "$all" = 1 ]; then
    mapfile -t files < <(git ls-files | grep -E "$sources" | grep -Ev "$skip")
elif [ "${#files[@]}" = 0 ]; then
    strict=0
    base=""
    for ref in main origin/main; do
        if git rev-parse --verify -q "$ref" > /dev/null; then
            base="$(git merge-base HEAD "$ref")"
            break
        fi
    done
    [ -n "$base" ] || base=HEAD
    mapfile -t files < <({ git diff --name-only --diff-filter=ACMR "$base"; git ls-files --others --exclude-standard; } |
                         sort -u | grep -E "$sources" | grep -Ev "$skip")
fi

# Whether a file was formatted at the merge base (new files count as formatted).
formatted_at_base() {
    local file="$1"
    git cat-file -e "$base:$file" 2> /dev/null || return 0
    cmp -s <(git show "$base:$file") <(git show "$base:$file" | "$formatter" --assume-filename="$file")
}

selected=()
for file in "${files[@]}"; do
    [ -f "$file" ] || continue
    if [ "$strict" = 0 ] && ! formatted_at_base "$file"; then
        continue
    fi
    selected+=("$file")
done
checked=${#selected[@]}
differ=0
jobs="$(nproc 2> /dev/null || echo 4)"

# One formatter process for a batch of files, several batches at once: a per-file loop took
# minutes on a busy machine.
if [ "$checked" -gt 0 ]; then
    if [ "$fix" = 1 ]; then
        printf '%s\0' "${selected[@]}" | xargs -0 -P "$jobs" -n 25 "$formatter" -i
    else
        mapfile -t unformatted < <(printf '%s\0' "${selected[@]}" |
            xargs -0 -P "$jobs" -n 25 "$formatter" --dry-run --Werror --ferror-limit=1 2>&1 |
            sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' |
            sort -u)
        for file in "${unformatted[@]}"; do
            echo "$file: not formatted (scripts/format-check.sh --fix $file)"
        done
        differ=${#unformatted[@]}
    fi
fi

if [ "$differ" -gt 0 ]; then
    echo "$differ of $checked file(s) differ from .clang-format" >&2
    exit 1
fi
echo "format check: $checked file(s) checked"
