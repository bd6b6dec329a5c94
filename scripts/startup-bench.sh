#!/usr/bin/env bash
# Start-up time of the client beside a reference: the smallest Qt program that opens one window
# and draws one line of text, the client's Chinese tab titles in the client's CJK face
# (tests/bench/StartupReference.cpp: a QGuiApplication and a raster window, linked to QtGui
# alone). Runs the two alternately, in
# pairs (which one goes first alternates too), against the local content server on loopback, and
# takes from outside the time from launching each program to the line it logs at its first frame
# ("first frame of the root screen" for the client), and the processor time each has used by
# then, as it logs it: of all threads, and of the main thread alone (the path to the frame,
# loading included; what else the machine runs stretches it least). Prints every
# pair with the load average, then client / reference as medians with the median ratio, its
# range and the ratio of the medians; fails when the median ratio of the times from launch is
# above 1.5.
#
#   scripts/startup-bench.sh [BUILD_DIR] [PAIRS]
#
# CLIENT=path measures another build of the client, REFERENCE=path another reference program,
# ROWS_REFERENCE=path another list reference; LINKED=1 also runs the reference built with the
# web engine linked in, in every round; PLAIN=1 also runs the reference drawing a Latin line in the
# platform's default face (`--plain`, no CJK face opened), in every round, with the client's
# ratio to it. BEFORE=path also runs a second client in every round (an
# older build, for a before-and-after in one run), against BEFORE_REFERENCE=path when given (the
# older build's reference, which then also draws the list with `--rows` unless
# BEFORE_ROWS_REFERENCE=path names another), else against the same references; the before pair
# takes its turn in the round's order too, and its figures are printed beside the others:
#
#   BEFORE=/work/main/build/zovelle BEFORE_REFERENCE=/work/main/build/tests/zovelle-startup-reference \
#     scripts/startup-bench.sh build 11
#
# Then, where Xvfb is installed, the same number of rounds in real windows on a virtual X display
# of the script's own (the xcb platform: mapped, exposed, painted, the picture put to the X
# server): the time from launch to the first frame shown (logged once the event that painted it
# has flushed it to the window system) against the reference's one-line window, and to the news
# rows laid out (the client's first news list from the content server) against the list
# reference (zovelle-startup-reference-rows `--rows`), a list window filled from the same
# answer. Fails when the median ratio of the
# first frame shown is above 1.2 or that of the rows above 1.5. WINDOW=0 leaves these rounds
# out; WINDOW=only runs only them.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
build=${1:-build}
pairs=${2:-11}
client=${CLIENT:-$build/zovelle}
reference=${REFERENCE:-$build/tests/zovelle-startup-reference}
rowsReference=${ROWS_REFERENCE:-$build/tests/zovelle-startup-reference-rows}
beforeReference=${BEFORE_REFERENCE:-$reference}
beforeRowsReference=${BEFORE_ROWS_REFERENCE:-${BEFORE_REFERENCE:-$rowsReference}}
linked=$build/tests/zovelle-startup-reference-web
goal=1.5
shownGoal=1.2
rowsGoal=1.5
window=${WINDOW:-1}
export LC_ALL=C QT_QPA_PLATFORM=offscreen

for program in "$client" "$reference" "$rowsReference" ${BEFORE:+"$BEFORE" "$beforeReference" "$beforeRowsReference"}; do
  [ -x "$program" ] || { echo "missing $program: build the targets zovelle, zovelle-startup-reference and zovelle-startup-reference-rows" >&2; exit 1; }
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
run_plain() { first_frame plain "$reference" --plain; }
run_before() {
  first_frame before "$BEFORE" --config "$work/zovelle.json" --data-dir "$work/before" \
    --screenshot "$work/before.png"
}
run_before_reference() { first_frame before-reference "$beforeReference"; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# medians_ratio CLIENTS REFERENCES: the ratio of the medians (one slow round in either moves it
# less than it moves a pair's ratio; printed beside the median of the pairs' ratios).
medians_ratio() {
  awk -v c="$(tr ' ' '\n' <<< "$1" | median)" -v r="$(tr ' ' '\n' <<< "$2" | median)" \
    'BEGIN { printf "%.2f", (r > 0 ? c / r : 0) }'
}
ratio_of() { awk -v c="$1" -v r="$2" 'BEGIN { printf "%.2f", (r > 0 ? c / r : 0) }'; }
range() { printf '%s\n' "$@" | sort -n | sed -n '1p;$p' | paste -sd '-'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
# summary LABEL CLIENTS REFERENCES RATIOS: one line of medians and ratios.
summary() {
  local label=$1 clients=$2 references=$3 ratios=$4
  echo "$label: client $(tr ' ' '\n' <<< "$clients" | median) ms / reference $(tr ' ' '\n' <<< "$references" | median) ms (medians); median ratio $(tr ' ' '\n' <<< "$ratios" | median) (range $(range $ratios)), ratio of the medians $(medians_ratio "$clients" "$references")"
}

echo "load: $(uptime | sed 's/.*load average: //')"
failed=0
if [ "$window" != only ]; then
# One unmeasured run of each: the client's first start makes its data folder, and every program
# is read into the page cache once, as on a phone where it was started before.
run_client
run_reference
[ "${LINKED:-0}" = 1 ] && run_linked
[ "${PLAIN:-0}" = 1 ] && run_plain
if [ -n "${BEFORE:-}" ]; then
  run_before
  [ "$beforeReference" != "$reference" ] && run_before_reference
fi

clients=() references=() ratios=() linkeds=() plains=() plainRatios=() cpuRatios=() clientCpus=() referenceCpus=()
mainRatios=() clientMains=() referenceMains=()
befores=() beforeReferences=() beforeRatios=() beforeCpus=() beforeReferenceCpus=()
beforeCpuRatios=() beforeMains=() beforeReferenceMains=() beforeMainRatios=()
# run_before_pair: the before client and its reference (when it has one of its own), in the
# round's order; sets b, bc, bm for the client and br, brc, brm for its reference.
run_before_pair() {
  local first=$1
  if [ "$beforeReference" = "$reference" ]; then
    run_before; b=$ms; bc=$cpu; bm=$main
    br=$r; brc=$rc; brm=$rm
  elif [ "$first" = reference ]; then
    run_before_reference; br=$ms; brc=$cpu; brm=$main
    run_before; b=$ms; bc=$cpu; bm=$main
  else
    run_before; b=$ms; bc=$cpu; bm=$main
    run_before_reference; br=$ms; brc=$cpu; brm=$main
  fi
}
for i in $(seq 1 "$pairs"); do
  # Which program goes first alternates, for the before pair too.
  if (( i % 2 )); then
    run_reference; r=$ms; rc=$cpu; rm=$main
    run_client; c=$ms; cc=$cpu; cm=$main
    [ -n "${BEFORE:-}" ] && run_before_pair reference
  else
    [ -n "${BEFORE:-}" ] && run_before_pair client
    run_client; c=$ms; cc=$cpu; cm=$main
    run_reference; r=$ms; rc=$cpu; rm=$main
    # Without a reference of its own, the before client is measured against this round's.
    [ -n "${BEFORE:-}" ] && [ "$beforeReference" = "$reference" ] && { br=$r; brc=$rc; brm=$rm; }
  fi
  extra=""
  if [ "${LINKED:-0}" = 1 ]; then
    run_linked
    linkeds+=("$ms")
    extra=$(awk -v l="$ms" -v r="$r" 'BEGIN { printf "   linked reference %7.1f ms (%.2fx)", l, l / r }')
  fi
  if [ "${PLAIN:-0}" = 1 ]; then
    run_plain
    plains+=("$ms") plainRatios+=("$(ratio_of "$c" "$ms")")
    extra+=$(printf '   plain reference %7.1f ms (cpu %6.1f, main %6.1f), client / plain %s' \
      "$ms" "$cpu" "$main" "$(ratio_of "$c" "$ms")")
  fi
  if [ -n "${BEFORE:-}" ]; then
    befores+=("$b") beforeReferences+=("$br") beforeRatios+=("$(ratio_of "$b" "$br")")
    beforeCpus+=("$bc") beforeReferenceCpus+=("$brc") beforeCpuRatios+=("$(ratio_of "$bc" "$brc")")
    beforeMains+=("$bm") beforeReferenceMains+=("$brm") beforeMainRatios+=("$(ratio_of "$bm" "$brm")")
    extra+=$(printf '   before: reference %7.1f ms (cpu %6.1f, main %6.1f)   client %7.1f ms (cpu %6.1f, main %6.1f)   ratio %s' \
      "$br" "$brc" "$brm" "$b" "$bc" "$bm" "$(ratio_of "$b" "$br")")
  fi
  ratio=$(ratio_of "$c" "$r")
  cpuRatio=$(ratio_of "$cc" "$rc")
  mainRatio=$(ratio_of "$cm" "$rm")
  printf 'pair %2d: reference %7.1f ms (cpu %6.1f, main %6.1f)   client %7.1f ms (cpu %6.1f, main %6.1f)   ratio %s (cpu %s, main %s)%s   load %s\n' \
    "$i" "$r" "$rc" "$rm" "$c" "$cc" "$cm" "$ratio" "$cpuRatio" "$mainRatio" "$extra" "$(load)"
  clients+=("$c") references+=("$r") ratios+=("$ratio")
  clientCpus+=("$cc") referenceCpus+=("$rc") cpuRatios+=("$cpuRatio")
  clientMains+=("$cm") referenceMains+=("$rm") mainRatios+=("$mainRatio")
done

ratio=$(printf '%s\n' "${ratios[@]}" | median)
if [ "${LINKED:-0}" = 1 ]; then
  echo "median reference with the web engine linked $(printf '%s\n' "${linkeds[@]}" | median) ms"
fi
if [ "${PLAIN:-0}" = 1 ]; then
  summary "start-up to the first frame against the plain reference" "${clients[*]}" "${plains[*]}" "${plainRatios[*]}"
fi
if [ -n "${BEFORE:-}" ]; then
  echo "before ($BEFORE against $beforeReference):"
  summary "  start-up to the first frame" "${befores[*]}" "${beforeReferences[*]}" "${beforeRatios[*]}"
  summary "  processor time to the first frame" "${beforeCpus[*]}" "${beforeReferenceCpus[*]}" "${beforeCpuRatios[*]}"
  summary "  main thread's processor time to the first frame" "${beforeMains[*]}" "${beforeReferenceMains[*]}" "${beforeMainRatios[*]}"
  echo "after ($client against $reference):"
fi
summary "processor time to the first frame" "${clientCpus[*]}" "${referenceCpus[*]}" "${cpuRatios[*]}"
summary "main thread's processor time to the first frame (loading included)" "${clientMains[*]}" "${referenceMains[*]}" "${mainRatios[*]}"
summary "start-up to the first frame (goal: median ratio <= $goal)" "${clients[*]}" "${references[*]}" "${ratios[*]}"
echo "load at the end: $(load)"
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
window_before() {
  in_window before-window "$BEFORE" --config "$work/zovelle.json" --data-dir "$work/before"
  [ -n "$rows" ] || { echo "the before client laid out no news rows:" >&2; tail -n 20 "$work/before-window.log" >&2; exit 1; }
}
# window_references LINE ROWS: the one-line window and the list window of a reference pair; sets
# rs and rr.
window_references() {
  in_window reference-window "$1"; rs=$shown
  in_window reference-rows "$2" --rows "$listURL"; rr=$rows
  [ -n "$rr" ] || { echo "$2 laid out no rows from $listURL" >&2; tail -n 5 "$work/reference-rows.log" >&2; exit 1; }
}

# The first news list of the client (the headline channel, "0", its first page; the content
# server's answer does not depend on the city), for the reference to ask for too.
window_client
listURL="http://127.0.0.1:$port/v2/article/list?catid=0&page=1"
window_references "$reference" "$rowsReference"
if [ -n "${BEFORE:-}" ]; then
  window_before
  window_references "$beforeReference" "$beforeRowsReference"
fi

shownRatios=() rowsRatios=() clientShowns=() referenceShowns=() clientRows=() referenceRows=()
beforeShownRatios=() beforeRowsRatios=() beforeShowns=() beforeReferenceShowns=()
beforeRowsList=() beforeReferenceRows=()
for i in $(seq 1 "$pairs"); do
  extra=""
  if (( i % 2 )); then
    window_references "$reference" "$rowsReference"; s1=$rs; r1=$rr
    window_client; cs=$shown; cr=$rows
    if [ -n "${BEFORE:-}" ]; then
      window_references "$beforeReference" "$beforeRowsReference"; bs1=$rs; br1=$rr
      window_before; bs=$shown; brows=$rows
    fi
  else
    if [ -n "${BEFORE:-}" ]; then
      window_before; bs=$shown; brows=$rows
      window_references "$beforeReference" "$beforeRowsReference"; bs1=$rs; br1=$rr
    fi
    window_client; cs=$shown; cr=$rows
    window_references "$reference" "$rowsReference"; s1=$rs; r1=$rr
  fi
  rs=$s1 rr=$r1
  sr=$(ratio_of "$cs" "$rs")
  rrat=$(ratio_of "$cr" "$rr")
  if [ -n "${BEFORE:-}" ]; then
    beforeShownRatios+=("$(ratio_of "$bs" "$bs1")") beforeRowsRatios+=("$(ratio_of "$brows" "$br1")")
    beforeShowns+=("$bs") beforeReferenceShowns+=("$bs1") beforeRowsList+=("$brows") beforeReferenceRows+=("$br1")
    extra=$(printf '   before: shown %7.1f / %7.1f ms, ratio %s; rows %7.1f / %7.1f ms, ratio %s' \
      "$bs" "$bs1" "$(ratio_of "$bs" "$bs1")" "$brows" "$br1" "$(ratio_of "$brows" "$br1")")
  fi
  printf 'window round %2d: first frame shown: reference %7.1f ms, client %7.1f ms, ratio %s   rows laid out: reference %7.1f ms, client %7.1f ms, ratio %s%s   load %s\n' \
    "$i" "$rs" "$cs" "$sr" "$rr" "$cr" "$rrat" "$extra" "$(load)"
  shownRatios+=("$sr") rowsRatios+=("$rrat")
  clientShowns+=("$cs") referenceShowns+=("$rs") clientRows+=("$cr") referenceRows+=("$rr")
done
shownRatio=$(printf '%s\n' "${shownRatios[@]}" | median)
rowsRatio=$(printf '%s\n' "${rowsRatios[@]}" | median)
if [ -n "${BEFORE:-}" ]; then
  echo "before ($BEFORE against $beforeReference, rows against $beforeRowsReference):"
  summary "  first frame shown in a window" "${beforeShowns[*]}" "${beforeReferenceShowns[*]}" "${beforeShownRatios[*]}"
  summary "  news rows laid out" "${beforeRowsList[*]}" "${beforeReferenceRows[*]}" "${beforeRowsRatios[*]}"
  echo "after ($client against $reference, rows against $rowsReference):"
fi
summary "first frame shown in a window (goal: median ratio <= $shownGoal)" "${clientShowns[*]}" "${referenceShowns[*]}" "${shownRatios[*]}"
summary "news rows laid out (goal: median ratio <= $rowsGoal)" "${clientRows[*]}" "${referenceRows[*]}" "${rowsRatios[*]}"
echo "load at the end: $(load)"
awk -v m="$shownRatio" -v g="$shownGoal" 'BEGIN { exit !(m <= g) }' || failed=1
awk -v m="$rowsRatio" -v g="$rowsGoal" 'BEGIN { exit !(m <= g) }' || failed=1
exit "$failed"
