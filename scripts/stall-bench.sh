#!/usr/bin/env bash
# Main-thread stalls of the client in its first seconds. Launches the client LAUNCHES times
# against the local content server, in a window on a virtual X display of its own (Xvfb; without
# Xvfb offscreen, where there is no window and the first frame is the root screen drawn in
# memory), with the stall watch on (ZOVELLE_STALL_LOG, platform/foundation/StallWatch.h), and
# prints every turn of the main thread over THRESHOLD ms (50) that ends in the SECONDS (10) after
# the first frame was shown, with what ran in it: the longest event deliveries, the run loop's
# long tasks, and samples of the main thread's stack (program frames named with addr2line).
# Ends with the count and the worst stall of each launch; fails when any stall was found.
#
#   scripts/stall-bench.sh [BUILD_DIR] [LAUNCHES] [SECONDS]
#
# CLIENT=path measures another build of the client. One unmeasured launch comes first (the data
# folder is made, the program read into the page cache); the launches share that data folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
build=${1:-build}
launches=${2:-5}
seconds=${3:-10}
threshold=${THRESHOLD:-50}
client=${CLIENT:-$build/zovelle}
export LC_ALL=C
[ -x "$client" ] || { echo "missing $client: build the target zovelle" >&2; exit 1; }

work=$(mktemp -d)
server=""
xvfb=""
pid=""
trap 'stop_process "$pid"; stop_process "$server"; stop_process "$xvfb"; rm -rf "$work"' EXIT

start_devserver "$build" "$work"
write_settings "$port" "$work/zovelle.json"
if start_xvfb; then
  shown="first frame shown in the window after"
  echo "display: Xvfb $DISPLAY (a real window)"
else
  export QT_QPA_PLATFORM=offscreen
  shown="first frame of the root screen after"
  echo "display: none (offscreen; the first frame is the root screen drawn in memory)"
fi
echo "load: $(uptime | sed 's/.*load average: //')"

# launch LOG: runs the client until SECONDS after its first frame was shown, then stops it.
launch() {
  local log=$1 first=""
  ZOVELLE_STALL_LOG=$threshold "$client" --config "$work/zovelle.json" --data-dir "$work/client" \
    > /dev/null 2> "$log" &
  pid=$!
  for _ in $(seq 1 300); do
    first=$(sed -n "s/^$shown \([0-9.]*\) ms.*/\1/p" "$log" | head -n 1)
    [ -n "$first" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$first" ] || { echo "the client showed no first frame:" >&2; tail -n 20 "$log" >&2; exit 1; }
  # The window measured is a span of the client's life after its first frame.
  sleep "$seconds.5"
  stop_process "$pid"
  pid=""
}

# symbolize FILE: names the frames "module+0xoffset" of the stall samples in FILE in place.
symbolize() {
  local file=$1 module
  grep -o '[^ ]*+0x[0-9a-f]*' "$file" | sort -u > "$work/frames" || true
  [ -s "$work/frames" ] || return 0
  : > "$work/names.sed"
  for module in $(sed 's/+0x.*//' "$work/frames" | sort -u); do
    [ -f "$module" ] || continue
    grep -F "$module+0x" "$work/frames" | sed 's/.*+//' > "$work/offsets"
    addr2line -f -C -e "$module" < "$work/offsets" | awk 'NR % 2 == 1' > "$work/functions"
    paste -d ' ' "$work/offsets" "$work/functions" | while read -r offset function; do
      [ "$function" = "??" ] && continue
      printf 's|%s+%s|%s|g\n' "$module" "$offset" "$(printf '%s' "${function:0:120}" | sed 's/[|&\\]/\\&/g')"
    done >> "$work/names.sed"
  done
  sed -i -f "$work/names.sed" "$file"
}

launch "$work/warm-up.log"
total=0
summary=()
for i in $(seq 1 "$launches"); do
  log="$work/launch-$i.log"
  launch "$log"
  symbolize "$log"
  first=$(sed -n "s/^$shown \([0-9.]*\) ms.*/\1/p" "$log" | head -n 1)
  echo "launch $i: first frame shown after $first ms"
  awk -v first="$first" -v window="$((seconds * 1000))" '
    /^stall: / {
      ms = $2; at = $6; keep = (at + ms > first && at < first + window)
      if (keep) {
        count++; if (ms > worst) worst = ms
        line = $0; sub(/^stall: [0-9.]+ ms turn from [0-9.]+ ms after start; /, "", line)
        printf "  %7.1f ms at %+6.0f ms after the first frame: %s\n", ms, at - first, line
      }
      next
    }
    /^stall sample / { if (keep) { sub(/^stall sample /, "", $0); print "      sample " $0 }; next }
    END { printf "  => %d stalls over the threshold, worst %.1f ms\n", count, worst; print count + 0 > "/dev/stderr" }
  ' "$log" 2> "$work/count"
  n=$(cat "$work/count")
  total=$((total + n))
  summary+=("$n")
done
echo "stalls over $threshold ms in the $seconds s after the first frame, per launch: ${summary[*]} (goal: none)"
[ "$total" -eq 0 ]
