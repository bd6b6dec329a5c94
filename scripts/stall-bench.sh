#!/usr/bin/env bash
# Main-thread stalls of the client in its first seconds. Launches the client LAUNCHES times
# against the local content server, in a window on a virtual X display of its own (Xvfb; without
# Xvfb offscreen, where there is no window and the first frame is the root screen drawn in
# memory), with the stall watch on (ZOVELLE_STALL_LOG, platform/foundation/StallWatch.h), and
# prints every turn of the main thread over THRESHOLD ms (50) that ends in the SECONDS (20) after
# the first frame was shown, with what ran in it: the longest event deliveries, the run loop's
# long tasks, and samples of the main thread's stack (program frames named with addr2line). The
# window takes in the web engine's readying ahead, whose steps the client logs: each launch also
# prints them (how long each held the main thread, on the clock and on the processor), its
# longest turn (turns from LOGGED ms, 25, are logged) and its count of turns over the threshold,
# of which how many were the engine's own start, which runs only while the client is idle.
# Ends with those figures per launch; fails when any turn over the threshold was found other than
# the engine's own start.
#
#   scripts/stall-bench.sh [BUILD_DIR] [LAUNCHES] [SECONDS]
#
# TAP_EVERY=S taps the client (through its automation interface, a tap held 50 ms, on the
# navigation bar's title, which opens nothing) every S seconds for TAP_SECONDS (30) from its first
# frame on, as a reader tapping steadily would, and prints per launch whether the engine's own
# start came after the last tap, whether a tap was sent while it held the main thread, and the
# longest time a tap took to be answered (its 50 ms hold included); give SECONDS past the taps'
# end plus a dozen, for the start to come after them (e.g. 50 with 30 s of taps).
#
# CLIENT=path measures another build of the client; BEFORE=path also launches a second client
# (an older build) in every round, the two in alternating order, for a before-and-after in one
# run (only the measured client decides the result). One unmeasured launch of each comes first
# (the data folder is made, the program read into the page cache); the launches share that data
# folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
build=${1:-build}
launches=${2:-5}
seconds=${3:-20}
threshold=${THRESHOLD:-50}
logged=${LOGGED:-25}
client=${CLIENT:-$build/zovelle}
before=${BEFORE:-}
tapEvery=${TAP_EVERY:-}
tapSeconds=${TAP_SECONDS:-30}
export LC_ALL=C
require_clients "$client" "$before"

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

# launch PROGRAM LOG: runs the client until SECONDS after its first frame was shown, then stops
# it.
launch() {
  local program=$1 log=$2 first="" automation=() launched tapper=""
  [ -n "$tapEvery" ] && automation=(--automation "$(free_port)")
  launched=$(date +%s%N)
  ZOVELLE_STALL_LOG=$logged "$program" --config "$work/zovelle.json" --data-dir "$work/client" \
    "${automation[@]}" > /dev/null 2> "$log" &
  pid=$!
  for _ in $(seq 1 300); do
    first=$(sed -n "s/^$shown \([0-9.]*\) ms.*/\1/p" "$log" | head -n 1)
    [ -n "$first" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$first" ] || { echo "the client showed no first frame:" >&2; tail -n 20 "$log" >&2; exit 1; }
  if [ -n "$tapEvery" ]; then
    tap_steadily "${automation[1]}" "$launched" "$log.taps" &
    tapper=$!
  fi
  # The window measured is a span of the client's life after its first frame.
  sleep "$seconds.5"
  [ -z "$tapper" ] || wait "$tapper" || true
  stop_process "$pid"
  pid=""
}

# tap_steadily PORT LAUNCHED FILE: taps every TAP_EVERY seconds for TAP_SECONDS; writes a line
# "SENT ANSWERED" per tap, in ms since LAUNCHED (date +%s%N at the launch).
tap_steadily() {
  local port=$1 launched=$2 file=$3 end sent answered
  : > "$file"
  end=$(( $(date +%s%N) + tapSeconds * 1000000000 ))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    sent=$(date +%s%N)
    curl -s -m 10 -X POST -d '{"x": 187, "y": 42}' "http://127.0.0.1:$port/tap" > /dev/null || true
    answered=$(date +%s%N)
    echo "$(( (sent - launched) / 1000000 )) $(( (answered - launched) / 1000000 ))" >> "$file"
    sleep "$(awk -v every="$tapEvery" -v took="$(( (answered - sent) / 1000000 ))" \
      'BEGIN { left = every - took / 1000; printf "%.3f", (left > 0 ? left : 0) }')"
  done
}

# tap_report LOG: how the engine's own start and the taps of a launch met.
tap_report() {
  local log=$1
  [ -f "$log.taps" ] || return 0
  awk '
    FNR == NR { sent[++taps] = $1; answered[taps] = $2; next }
    /^web engine ready ahead: / && /its own start/ {
      match($0, /from [0-9.]+ ms after start/); from = substr($0, RSTART + 5, RLENGTH - 20) + 0
      match($0, /held the main thread [0-9.]+/); held = substr($0, RSTART + 21, RLENGTH - 21) + 0
      started = 1
    }
    END {
      longest = 0; met = 0
      for (i = 1; i <= taps; i++) {
        if (answered[i] - sent[i] > longest) longest = answered[i] - sent[i]
        # A tap sent while the start held the main thread, or answered after it began.
        if (started && sent[i] <= from + held && answered[i] >= from) met++
      }
      if (!started) where = "not within the window"
      else where = sprintf("at %.1f s after launch, %s the last tap (%.1f s)", from / 1000,
                           from > sent[taps] ? "after" : "before", sent[taps] / 1000)
      printf "  taps: %d every '"$tapEvery"' s; the engine'"'"'s own start %s; taps that met it: %d; longest tap answer %d ms\n",
             taps, where, met, longest
    }
  ' "$log.taps" "$log"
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

# report NAME LOG: prints the launch's stalls, engine steps and figures; appends its figures to
# the files of NAME.
report() {
  local name=$1 log=$2 first
  first=$(sed -n "s/^$shown \([0-9.]*\) ms.*/\1/p" "$log" | head -n 1)
  echo "$name launch: first frame shown after $first ms (load $(uptime | sed 's/.*load average: //'))"
  awk -v first="$first" -v window="$((seconds * 1000))" -v threshold="$threshold" '
    # The readying steps as the client logs them: "... held the main thread N ms (M ms on the
    # processor) from T ms after start". Older builds log the whole start in one line.
    /^web engine module opened ahead/ { steps = steps "\n    module opened off the main thread in " $(NF - 5) " ms" }
    /^web engine (loaded|ready) ahead: / {
      line = $0; sub(/^web engine /, "", line)
      steps = steps "\n    " line
      if ($0 ~ /its own start/) {
        match($0, /from [0-9.]+ ms after start/); own = substr($0, RSTART + 5, RLENGTH - 20) + 0
        match($0, /held the main thread [0-9.]+/); ownMs = substr($0, RSTART + 21, RLENGTH - 21) + 0
        hasOwn = 1
      }
    }
    /^web engine ready ahead; / { line = $0; sub(/^web engine /, "", line); steps = steps "\n    " line; whole = 1 }
    /^stall: / {
      ms = $2; at = $6; keep = (at + ms > first && at < first + window)
      if (!keep) next
      if (ms > longest) longest = ms
      keep = (ms >= threshold)
      if (!keep) next
      # The start of a turn is read from the process clock as it ends, a little late on a busy
      # machine: the step may seem to start up to 100 ms before it.
      engine = hasOwn ? (own >= at - 100 && own <= at + ms) : (whole && $0 ~ /WebContext/)
      if (engine) engines++; else others++
      line = $0; sub(/^stall: [0-9.]+ ms turn from [0-9.]+ ms after start; /, "", line)
      printf "  %7.1f ms at %+6.0f ms after the first frame%s: %s\n", ms, at - first,
             engine ? " (the engine starting)" : "", line
      next
    }
    /^stall sample / { if (keep) { sub(/^stall sample /, "", $0); print "      sample " $0 }; next }
    END {
      if (steps != "") print "  engine readying:" steps
      printf "  => longest turn %.1f ms; over %d ms: %d, of which the engine starting %d\n",
             longest, threshold, others + engines, engines
      printf "%.1f %d %d %.1f\n", longest, others + 0, engines + 0, ownMs > "/dev/stderr"
    }
  ' "$log" 2> "$work/figures"
  read -r longest others engines own < "$work/figures"
  longests[$name]+=" $longest"
  counts[$name]+=" $((others + engines))"
  engineCounts[$name]+=" $engines"
  ownStarts[$name]+=" $own"
  [ "$name" = after ] && total=$((total + others))
  return 0
}

declare -A longests counts engineCounts ownStarts
names=(after)
[ -n "$before" ] && names=(after before)
program_of() { if [ "$1" = before ]; then echo "$before"; else echo "$client"; fi; }

for name in "${names[@]}"; do launch "$(program_of "$name")" "$work/warm-up-$name.log"; done
total=0
for i in $(seq 1 "$launches"); do
  order=("${names[@]}")
  [ $((i % 2)) -eq 0 ] && [ ${#names[@]} -eq 2 ] && order=(before after)
  for name in "${order[@]}"; do
    log="$work/launch-$i-$name.log"
    launch "$(program_of "$name")" "$log"
    symbolize "$log"
    echo "round $i:"
    report "$name" "$log"
    tap_report "$log"
  done
done
echo "in the $seconds s after the first frame, per launch (goal: no turn over $threshold ms):"
for name in "${names[@]}"; do
  echo "  $name ($(program_of "$name")):"
  echo "    longest turn, ms:${longests[$name]}"
  echo "    turns over $threshold ms:${counts[$name]}"
  echo "    of which the engine starting:${engineCounts[$name]}"
  [ "$name" = after ] && echo "    the engine's own start (run only while idle), ms held:${ownStarts[$name]}"
done
echo "load: $(uptime | sed 's/.*load average: //')"
[ "$total" -eq 0 ]
