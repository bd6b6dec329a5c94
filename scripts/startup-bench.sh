#!/usr/bin/env bash
# Start-up time of the client: runs it N times (default 7) against the local content server on
# loopback, each time until its first screenshot, and reads the time from the start of the process
# to the first frame of the root screen that the client logs. Prints every run and the median;
# fails when the median is above the budget of 300 ms.
#
#   scripts/startup-bench.sh [BUILD_DIR] [N]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
build=${1:-build}
runs=${2:-7}
budget=300

work=$(mktemp -d)
server=""
trap 'stop_process "$server"; rm -rf "$work"' EXIT

start_devserver "$build" "$work"
write_settings "$port" "$work/zovelle.json"

# The first run is a first start with a new data folder; the others start on what it left.
times=()
for i in $(seq 1 "$runs"); do
  QT_QPA_PLATFORM=offscreen "$build/zovelle" --config "$work/zovelle.json" --data-dir "$work/client" \
    --screenshot "$work/screen.png" > /dev/null 2> "$work/client.log" || {
    cat "$work/client.log" >&2
    exit 1
  }
  ms=$(sed -n 's/^first frame of the root screen after \([0-9]*\) ms$/\1/p' "$work/client.log" | head -n 1)
  [ -n "$ms" ] || { echo "run $i: no first-frame line in the client's log" >&2; exit 1; }
  echo "run $i: first frame after $ms ms"
  times+=("$ms")
done

median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
echo "median from process start to the first frame of the root screen: $median ms over $runs runs (budget $budget ms)"
awk -v m="$median" -v b="$budget" 'BEGIN { exit !(m <= b) }'
