#!/usr/bin/env bash
# Fails when a source file includes a header of a folder that its own folder may not reach.
#
#   scripts/check-includes.sh [SOURCE_DIR]
#
# The direction, lowest first:
#   platform/  <-  common/  <-  components/  <-  news/ media/ user/ live/ subscriptions/
#   participation/ (never each other)  <-  app/
# Only quoted includes whose first path part names a folder of the tree are checked. Every
# offending include is reported as "file:line: ..."; the exit status is 1 when there is one.
set -euo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

subsystems="news media user live subscriptions participation"
known="platform common components app devserver tests $subsystems"

allowed() {
    case "$1" in
        platform) echo "platform" ;;
        common) echo "platform common" ;;
        components) echo "platform common components" ;;
        app) echo "platform common components app $subsystems" ;;
        *) echo "platform common components $1" ;;
    esac
}

violations=0
for folder in platform common components app $subsystems; do
    [ -d "$folder" ] || continue
    may="$(allowed "$folder")"
    while IFS= read -r hit; do
        [ -n "$hit" ] || continue
        # hit: file:line:header
        file="${hit%%:*}"
        rest="${hit#*:}"
        line="${rest%%:*}"
        header="${rest#*:}"
        target="${header%%/*}"
        case " $known " in *" $target "*) ;; *) continue ;; esac
        case " $may " in *" $target "*) continue ;; esac
        echo "$file:$line: $folder/ includes \"$header\"; $folder/ may include only: $may"
        violations=$((violations + 1))
    done < <(find "$folder" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
             xargs -0 -r awk 'match($0, /^[ \t]*#[ \t]*include[ \t]*"[^"]*\//) {
                 s = $0; sub(/^[^"]*"/, "", s); sub(/".*$/, "", s); print FILENAME ":" FNR ":" s }')
done

if [ "$violations" -gt 0 ]; then
    echo "$violations include(s) against the folders' direction" >&2
    exit 1
fi
echo "includes keep the folders' direction"
