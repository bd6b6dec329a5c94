#!/usr/bin/env bash
# Start-up time of the client beside a reference: the smallest Qt program that opens one window
# and draws one line of text, the client's Chinese tab titles in the client's CJK face
# (tests/bench/StartupReference.cpp). Runs the two alternately, in
# pairs (which one goes first alternates too), against the local content server on loopback, and
# takes from outside the time from launching each program to the line it logs at its first frame
# ("first frame of the root screen" for the client), and the processor time each has used by
# then, as it logs it: of all threads, and of the main thread alone (the path to the frame,
# loading included; what else the machine runs stretches it least). Prints every
# pair, the medians and the median ratios client/reference with their ranges, and beside each the
# ratio of the medians; fails when the median ratio of the times from launch is above 1.5.
#
#   scripts/startup-bench.sh [BUILD_DIR] [PAIRS]
#
# CLIENT=path measures another build of the client, REFERENCE=path another reference program;
# BEFORE=path also runs a second client in every round (an older build, for a before-and-after in
# one run); LINKED=1 also runs the reference built with the web engine linked in, in every round.
#
# Then, where Xvfb is installed, the same number of rounds in real windows on a virtual X display
# of the script's own (the xcb platform: mapped, exposed, painted, the picture put to the X
# server): the time from launch to the first frame shown (logged once the event that painted it
# has flushed it to the window system) against the reference's one-line window, and to the news
# rows laid out (the client's first news list from the content server) against the reference
# with `--rows`, a list window filled from the same answer. Fails when the median ratio of the
# first frame shown is above 1.2 or that of the rows above 1.5. WINDOW=0 leaves these rounds
# out; WINDOW=only runs only them.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
build=${1:-build}
pairs=${2:-11}
client=${CLIENT:-$build/zovelle}
reference=${REFERENCE:-$build/tests/zovelle-startup-reference}
linked=$build/tests/zovelle-startup-reference-web
goal=1.5
shownGoal=1.2
rowsGoal=1.5
window=${WINDOW:-1}
export LC_ALL=C QT_QPA_PLATFORM=offscreen

for program in "$client" "$reference"; do
  [ -x "$program" ] || { echo "missing $program: build the targets zovelle and zovelle-startup-reference" >&2; exit 1; }
done
[ "${LINKED:-0}" = 1 ] && [ ! -x "$linked" ] && { echo "missing $linked" >&2; exit 1; }

work=$(mktemp -d)
server=""
xvfb=""
trap 'stop_process "$server"; stop_process "$xvfb"; rm -rf "$work"' EXIT

start_devserver "$build" "$work"
write_settings "$port" "$work/zovelle.json"

# first_frame NAME COMMAND...: runs the command to its end and sets `ms` to the milliseconds from
# its launch to the first line of its standard error that tells of its first frame, and `cpu` to
# the processor milliseconds that line gives.
first_frame() {
  local name=$1 line start seen="" said=""
  shift
  rm -f "$work/stderr"
  mkfifo "$work/stderr"
  start=$EPOCHREALTIME
  "$@" > /dev/null 2> "$work/stderr" &
  local pid=$!
  while IFS= read -r line; do
    printf '%s\n' "$line" >> "$work/$name.log"
    if [ -z "$seen" ] && [[ $line == "first frame"* ]]; then seen=$EPOCHREALTIME; said=$line; fi
  done < "$work/stderr"
  wait "$pid" || { echo "$name failed:" >&2; tail -n 20 "$work/$name.log" >&2; exit 1; }
  [ -n "$seen" ] || { echo "$name logged no first frame" >&2; tail -n 20 "$work/$name.log" >&2; exit 1; }
  ms=$(awk -v a="$start" -v b="$seen" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
  cpu=$(sed -n 's/.*(\([0-9.]*\) ms on the processor.*/\1/p' <<< "$said")
  [ -n "$cpu" ] || cpu=0
  main=$(sed -n 's/.* \([0-9.]*\) ms on the main thread.*/\1/p' <<< "$said")
  [ -n "$main" ] || main=0
}

run_client() {
  first_frame client "$client" --config "$work/zovelle.json" --data-dir "$work/client" \
    --screenshot "$work/screen.png"
}
run_reference() { first_frame reference "$reference"; }
run_linked() { first_frame linked "$linked"; }
run_before() {
  first_frame before "$BEFORE" --config "$work/zovelle.json" --data-dir "$work/before" \
    --screenshot "$work/before.png"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# medians_ratio CLIENTS REFERENCES: the ratio of the medians (one slow round in either moves it
# less than it moves a pair's ratio; printed beside the median of the pairs' ratios).
medians_ratio() {
  awk -v c="$(tr ' ' '\n' <<< "$1" | median)" -v r="$(tr ' ' '\n' <<< "$2" | median)" \
    'BEGIN { printf "%.2f", (r > 0 ? c / r : 0) }'
}

echo "load: $(uptime | sed 's/.*load average: //')"
failed=0
if [ "$window" != only ]; then
# One unmeasured run of each: the client's first start makes its data folder, and every program
# is read into the page cache once, as on a phone where it was started before.
run_client
run_reference
[ "${LINKED:-0}" = 1 ] && run_linked
[ -n "${BEFORE:-}" ] && run_before

clients=() references=() ratios=() linkeds=() cpuRatios=() clientCpus=() referenceCpus=()
mainRatios=() clientMains=() referenceMains=() beforeMainRatios=()
befores=() beforeRatios=() beforeCpuRatios=()
for i in $(seq 1 "$pairs"); do
  if (( i % 2 )); then
    run_reference; r=$ms; rc=$cpu; rm=$main
    run_client; c=$ms; cc=$cpu; cm=$main
  else
    run_client; c=$ms; cc=$cpu; cm=$main
    run_reference; r=$ms; rc=$cpu; rm=$main
  fi
  extra=""
  if [ "${LINKED:-0}" = 1 ]; then
    run_linked
    linkeds+=("$ms")
    extra=$(awk -v l="$ms" -v r="$r" 'BEGIN { printf "   linked reference %7.1f ms (%.2fx)", l, l / r }')
  fi
  if [ -n "${BEFORE:-}" ]; then
    run_before
    befores+=("$ms")
    beforeRatios+=("$(awk -v b="$ms" -v r="$r" 'BEGIN { printf "%.2f", b / r }')")
    beforeCpuRatios+=("$(awk -v b="$cpu" -v r="$rc" 'BEGIN { printf "%.2f", (r > 0 ? b / r : 0) }')")
    beforeMainRatios+=("$(awk -v b="$main" -v r="$rm" 'BEGIN { printf "%.2f", (r > 0 ? b / r : 0) }')")
    extra+=$(awk -v b="$ms" -v r="$r" -v c="$cpu" 'BEGIN { printf "   before %7.1f ms (cpu %6.1f, %.2fx)", b, c, b / r }')
  fi
  ratio=$(awk -v c="$c" -v r="$r" 'BEGIN { printf "%.2f", c / r }')
  cpuRatio=$(awk -v c="$cc" -v r="$rc" 'BEGIN { printf "%.2f", (r > 0 ? c / r : 0) }')
  mainRatio=$(awk -v c="$cm" -v r="$rm" 'BEGIN { printf "%.2f", (r > 0 ? c / r : 0) }')
  printf 'pair %2d: reference %7.1f ms (cpu %6.1f, main %6.1f)   client %7.1f ms (cpu %6.1f, main %6.1f)   ratio %s (cpu %s, main %s)%s\n' \
    "$i" "$r" "$rc" "$rm" "$c" "$cc" "$cm" "$ratio" "$cpuRatio" "$mainRatio" "$extra"
  clients+=("$c") references+=("$r") ratios+=("$ratio")
  clientCpus+=("$cc") referenceCpus+=("$rc") cpuRatios+=("$cpuRatio")
  clientMains+=("$cm") referenceMains+=("$rm") mainRatios+=("$mainRatio")
done

ratio=$(printf '%s\n' "${ratios[@]}" | median)
low=$(printf '%s\n' "${ratios[@]}" | sort -n | head -n 1)
high=$(printf '%s\n' "${ratios[@]}" | sort -n | tail -n 1)
echo "median reference $(printf '%s\n' "${references[@]}" | median) ms, client $(printf '%s\n' "${clients[@]}" | median) ms"
if [ "${LINKED:-0}" = 1 ]; then
  echo "median reference with the web engine linked $(printf '%s\n' "${linkeds[@]}" | median) ms"
fi
if [ -n "${BEFORE:-}" ]; then
  echo "before: median $(printf '%s\n' "${befores[@]}" | median) ms; median ratio $(printf '%s\n' "${beforeRatios[@]}" | median) (range $(printf '%s\n' "${beforeRatios[@]}" | sort -n | head -n 1)-$(printf '%s\n' "${beforeRatios[@]}" | sort -n | tail -n 1)), processor time ratio $(printf '%s\n' "${beforeCpuRatios[@]}" | median), main thread ratio $(printf '%s\n' "${beforeMainRatios[@]}" | median)"
fi
cpuRatio=$(printf '%s\n' "${cpuRatios[@]}" | median)
echo "processor time to the first frame: median reference $(printf '%s\n' "${referenceCpus[@]}" | median) ms, client $(printf '%s\n' "${clientCpus[@]}" | median) ms; median ratio $cpuRatio (range $(printf '%s\n' "${cpuRatios[@]}" | sort -n | head -n 1)-$(printf '%s\n' "${cpuRatios[@]}" | sort -n | tail -n 1)), ratio of the medians $(medians_ratio "${clientCpus[*]}" "${referenceCpus[*]}")"
echo "main thread's processor time to the first frame (loading included): median reference $(printf '%s\n' "${referenceMains[@]}" | median) ms, client $(printf '%s\n' "${clientMains[@]}" | median) ms; median ratio $(printf '%s\n' "${mainRatios[@]}" | median) (range $(printf '%s\n' "${mainRatios[@]}" | sort -n | head -n 1)-$(printf '%s\n' "${mainRatios[@]}" | sort -n | tail -n 1)), ratio of the medians $(medians_ratio "${clientMains[*]}" "${referenceMains[*]}")"
echo "start-up client/reference: median ratio $ratio over $pairs pairs (range $low-$high; goal <= $goal), ratio of the medians $(medians_ratio "${clients[*]}" "${references[*]}")"
awk -v m="$ratio" -v g="$goal" 'BEGIN { exit !(m <= g) }' || failed=1
fi


[ "$window" = 0 ] && exit "$failed"
if ! start_xvfb; then
  echo "no Xvfb: the rounds in a window are left out (deps/debian-packages.txt lists xvfb)"
  exit "$failed"
fi
echo "in windows on Xvfb $DISPLAY"

# in_window NAME COMMAND...: runs the command and sets `shown` and `rows` to the milliseconds from
# its launch to the first lines of its standard error that tell of its first frame shown in the
# window and of its rows laid out (empty when none came). A program that logs both is stopped
# then (the client runs until asked to stop); one that logs only the first ends by itself. One
# still running after 20 s is stopped and run again (at most twice more), with a line saying so.
in_window() {
  local attempt
  for attempt in 1 2 3; do
    in_window_once "$@" && return 0
    echo "$1 had not finished after 20 s (attempt $attempt): stopped, run again"
  done
  echo "$1 never finished" >&2
  exit 1
}

in_window_once() {
  local name=$1 line start pid watchdog shownAt="" rowsAt=""
  shift
  rm -f "$work/stderr"
  mkfifo "$work/stderr"
  start=$EPOCHREALTIME
  "$@" > /dev/null 2> "$work/stderr" &
  pid=$!
  ( sleep 20; kill "$pid" 2>/dev/null && touch "$work/overdue" ) &
  watchdog=$!
  rm -f "$work/overdue"
  while IFS= read -r line; do
    printf '%s\n' "$line" >> "$work/$name.log"
    if [ -z "$shownAt" ] && [[ $line == "first frame shown in the window after"* ]]; then
      shownAt=$EPOCHREALTIME
      [ -n "$rowsAt" ] && { kill "$pid" 2>/dev/null || true; }
    fi
    if [ -z "$rowsAt" ] && [[ $line == *"rows laid out after"* ]]; then
      rowsAt=$EPOCHREALTIME
      [ -n "$shownAt" ] && { kill "$pid" 2>/dev/null || true; }
    fi
  done < "$work/stderr"
  wait "$pid" || true
  kill "$watchdog" 2>/dev/null || true
  wait "$watchdog" 2>/dev/null || true
  [ -e "$work/overdue" ] && return 1
  [ -n "$shownAt" ] || { echo "$name showed no frame in its window:" >&2; tail -n 20 "$work/$name.log" >&2; exit 1; }
  shown=$(awk -v a="$start" -v b="$shownAt" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
  rows=""
  [ -n "$rowsAt" ] && rows=$(awk -v a="$start" -v b="$rowsAt" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
  return 0
}

window_client() {
  in_window client-window "$client" --config "$work/zovelle.json" --data-dir "$work/client"
  [ -n "$rows" ] || { echo "the client laid out no news rows:" >&2; tail -n 20 "$work/client-window.log" >&2; exit 1; }
}

# The first news list of the client (the headline channel, "0", its first page; the content
# server's answer does not depend on the city), for the reference to ask for too.
window_client
listURL="http://127.0.0.1:$port/v2/article/list?catid=0&page=1"
in_window reference-window "$reference"
in_window reference-rows "$reference" --rows "$listURL"

shownRatios=() rowsRatios=() clientShowns=() referenceShowns=() clientRows=() referenceRows=()
for i in $(seq 1 "$pairs"); do
  if (( i % 2 )); then
    in_window reference-window "$reference"; rs=$shown
    in_window reference-rows "$reference" --rows "$listURL"; rr=$rows
    window_client; cs=$shown; cr=$rows
  else
    window_client; cs=$shown; cr=$rows
    in_window reference-window "$reference"; rs=$shown
    in_window reference-rows "$reference" --rows "$listURL"; rr=$rows
  fi
  [ -n "$rr" ] || { echo "the reference laid out no rows from $listURL" >&2; tail -n 5 "$work/reference-rows.log" >&2; exit 1; }
  sr=$(awk -v c="$cs" -v r="$rs" 'BEGIN { printf "%.2f", c / r }')
  rrat=$(awk -v c="$cr" -v r="$rr" 'BEGIN { printf "%.2f", c / r }')
  printf 'window round %2d: first frame shown: reference %7.1f ms, client %7.1f ms, ratio %s   rows laid out: reference %7.1f ms, client %7.1f ms, ratio %s\n' \
    "$i" "$rs" "$cs" "$sr" "$rr" "$cr" "$rrat"
  shownRatios+=("$sr") rowsRatios+=("$rrat")
  clientShowns+=("$cs") referenceShowns+=("$rs") clientRows+=("$cr") referenceRows+=("$rr")
done
range() { printf '%s\n' "$@" | sort -n | sed -n '1p;$p' | paste -sd '-'; }
shownRatio=$(printf '%s\n' "${shownRatios[@]}" | median)
rowsRatio=$(printf '%s\n' "${rowsRatios[@]}" | median)
echo "first frame shown in a window: median reference $(printf '%s\n' "${referenceShowns[@]}" | median) ms, client $(printf '%s\n' "${clientShowns[@]}" | median) ms; median ratio $shownRatio (range $(range "${shownRatios[@]}"); goal <= $shownGoal), ratio of the medians $(medians_ratio "${clientShowns[*]}" "${referenceShowns[*]}")"
echo "news rows laid out: median reference $(printf '%s\n' "${referenceRows[@]}" | median) ms, client $(printf '%s\n' "${clientRows[@]}" | median) ms; median ratio $rowsRatio (range $(range "${rowsRatios[@]}"); goal <= $rowsGoal), ratio of the medians $(medians_ratio "${clientRows[*]}" "${referenceRows[*]}")"
awk -v m="$shownRatio" -v g="$shownGoal" 'BEGIN { exit !(m <= g) }' || failed=1
awk -v m="$rowsRatio" -v g="$rowsGoal" 'BEGIN { exit !(m <= g) }' || failed=1
exit "$failed"
