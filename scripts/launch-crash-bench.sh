#!/usr/bin/env bash
# Crashes of the client as it starts, counted over many launches against the local content
# server, in windows on a virtual X display of the script's own (Xvfb; offscreen without it), with
# the environment a person's shell gives it: none of the variables the client sets itself (the
# web engine's sandbox switch among them, so that a root run sets it). First FAST launches (1000)
# that each end (SIGTERM) as soon as the first frame was shown, then ARTICLES launches (200) that
# each open a headline's article at a random moment 1 to 3 s after the launch (the web
# engine loading for the page while it may be readied ahead) and end 2 s after the page showed.
# At most JOBS (2) clients run at once. A launch crashed when it ended by a signal other than the SIGTERM sent to
# it (no core is written); a launch whose client ended by itself (the display refusing it
# included), or never showed its frame or the article, is counted apart. Where dmesg is readable, the faults the kernel logged meanwhile are listed too.
#
#   scripts/launch-crash-bench.sh [BUILD_DIR] [FAST] [ARTICLES]
#
# CLIENT=path launches another build of the client; BEFORE=path also launches an older build,
# each launch of the one followed by one of the other, for a before-and-after in one run (the
# result is the measured client's). WATCH=1 preloads build/tests/libzovelle-environment-watch.so
# and prints, per client, the changes of the environment made while more than one thread ran;
# KEEP_ENVIRONMENT_LOG=PREFIX keeps the whole logs as PREFIX-after and PREFIX-before.
# Fails when the measured client crashed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
build=${1:-build}
fast=${2:-1000}
articles=${3:-200}
jobs=${JOBS:-2}
client=${CLIENT:-$build/zovelle}
before=${BEFORE:-}
watch=${WATCH:-0}
watchLibrary=$(realpath -m "$build/tests/libzovelle-environment-watch.so")
export LC_ALL=C
require_clients "$client" "$before"
[ "$watch" != 1 ] || [ -f "$watchLibrary" ] || { echo "missing $watchLibrary: build the target zovelle-environment-watch" >&2; exit 1; }

work=$(mktemp -d)
server=""
xvfb=""
running=()
trap 'for p in "${running[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done; stop_process "$server"; stop_process "$xvfb"; rm -rf "$work"' EXIT

start_devserver "$build" "$work"
write_settings "$port" "$work/zovelle.json"
# No launch advertisement over the list: the tap opens the headline's article.
without_launch_advertisement "$port" || true
if start_xvfb; then
  echo "display: Xvfb $DISPLAY (real windows)"
  shown="first frame shown in the window after"
else
  echo "display: none (offscreen)"
  shown="first frame of the root screen after"
fi
dmesgReadable=0
dmesg > /dev/null 2>&1 && dmesgReadable=1
dmesgStart=$( [ "$dmesgReadable" = 1 ] && dmesg | wc -l || echo 0)
echo "load: $(uptime | sed 's/.*load average: //'), dmesg $( [ "$dmesgReadable" = 1 ] && echo readable || echo "not readable")"

headline=黄河大桥夜间灯光秀试运行  # a row of the headline list (not also in its banner)
names=(after)
[ -n "$before" ] && names=(after before)
program_of() { if [ "$1" = before ]; then echo "$before"; else echo "$client"; fi; }

# launch KIND NAME SLOT: one launch of the client NAME on data folder SLOT; appends
# "KIND NAME PID OUTCOME" to the results, OUTCOME being "ok", "signal N", "exited N" (ended by
# itself), "nodisplay" (the display refused it) or "unfinished" (no first frame shown, or no
# article page).
launch() {
  local kind=$1 name=$2 slot=$3 program log automation="" pid first="" status outcome tree
  program=$(program_of "$name")
  log="$work/$name-$slot.log"
  local arguments=(--config "$work/zovelle.json" --data-dir "$work/client-$name-$slot")
  if [ "$kind" = article ]; then
    automation=$(free_port)
    arguments+=(--automation "$automation")
  fi
  local environment=(-u QT_QPA_PLATFORM -u QTWEBENGINE_DISABLE_SANDBOX -u QTWEBENGINE_CHROMIUM_FLAGS
                     -u XDG_DATA_HOME -u XDG_CACHE_HOME -u force_s3tc_enable)
  [ "$watch" = 1 ] && environment+=(LD_PRELOAD="$watchLibrary" ZOVELLE_ENVIRONMENT_LOG="$work/environment-$name")
  env "${environment[@]}" "$program" "${arguments[@]}" > /dev/null 2> "$log" &
  pid=$!
  if [ "$kind" = fast ]; then
    for _ in $(seq 1 300); do
      grep -q "^$shown" "$log" && { first=1; break; }
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
  else
    sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.2f", 1 + 2 * r / 32767 }')"
    # Tapped until the article page shows (a row tapped while the list is being replaced opens
    # nothing): its web view has made its page on the engine, loading the engine if need be. The
    # alert that offers to switch to the located city, shown at later starts, is answered first.
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      tree=$(curl -s -m 20 "http://127.0.0.1:$automation/tree" || true)
      if [[ $tree == *'"class":"AlertView"'* ]]; then
        curl -s -m 20 -X POST -d '{"text": "取消"}' "http://127.0.0.1:$automation/tap" > /dev/null || true
      fi
      curl -s -m 20 -X POST -d "{\"text\": \"$headline\"}" "http://127.0.0.1:$automation/tap" > /dev/null || true
      for _ in $(seq 1 10); do
        tree=$(curl -s -m 20 "http://127.0.0.1:$automation/tree" || true)
        [[ $tree == *'"controller":"NewsDetailViewController"'* ]] && { first=1; break; }
        sleep 0.1
      done
      [ -n "$first" ] && break
    done
    [ -n "$first" ] && sleep 2
  fi
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    status=0
    wait "$pid" || status=$?
    # Ended by the SIGTERM sent (before its handler was in place) or by the SIGKILL after it.
    if [ "$status" -gt 128 ] && [ "$status" -ne 143 ] && [ "$status" -ne 137 ]; then
      outcome="signal $((status - 128))"
    elif [ -z "$first" ]; then
      outcome=unfinished
    else
      outcome=ok
    fi
  else
    status=0
    wait "$pid" || status=$?
    if [ "$status" -gt 128 ]; then outcome="signal $((status - 128))"; else outcome="exited $status"; fi
  fi
  # The virtual display refused the connection (it does now and then with launches side by side):
  # the client stops itself (abort), which is not a crash.
  if [ "$outcome" = "signal 6" ] && grep -q "could not connect to display" "$log"; then
    outcome=nodisplay
  fi
  echo "$kind $name $pid $outcome" >> "$work/results"
  if [ "$outcome" != ok ]; then
    { echo "--- $kind launch of $name (pid $pid): $outcome"; tail -n 15 "$log"; } >> "$work/problems"
  fi
}

# round KIND COUNT: COUNT launches of each client, JOBS at once, the clients taking turns; each
# launch has a data folder of its own among JOBS, which no other running launch uses.
round() {
  local kind=$1 count=$2 i name slot p
  local slots=()
  for i in $(seq 1 "$count"); do
    for name in "${names[@]}"; do
      slot=""
      while [ -z "$slot" ]; do
        for ((p = 0; p < jobs; p++)); do
          if [ -z "${slots[p]:-}" ] || ! kill -0 "${slots[p]}" 2>/dev/null; then
            [ -z "${slots[p]:-}" ] || wait "${slots[p]}" 2>/dev/null || true
            slot=$p
            break
          fi
        done
        [ -n "$slot" ] || sleep 0.05
      done
      launch "$kind" "$name" "$slot" &
      slots[slot]=$!
      running=("${slots[@]}")
    done
    if [ $((i % 100)) -eq 0 ]; then echo "  $kind: $i of $count (load $(uptime | sed 's/.*load average: //'))"; fi
  done
  for p in "${slots[@]}"; do wait "$p" 2>/dev/null || true; done
  running=()
}

: > "$work/results"
: > "$work/problems"
echo "$fast fast launches each, then $articles opening an article at +1 to +3 s, $jobs at once"
round fast "$fast"
round article "$articles"

faults=""
if [ "$dmesgReadable" = 1 ]; then
  dmesg | tail -n +"$((dmesgStart + 1))" | grep -E 'segfault|general protection|trap' > "$work/faults" || true
fi
[ -s "$work/problems" ] && cat "$work/problems"
status=0
for name in "${names[@]}"; do
  echo "$name ($(program_of "$name")):"
  for kind in fast article; do
    total=$(awk -v k="$kind" -v n="$name" '$1 == k && $2 == n' "$work/results" | wc -l)
    signals=$(awk -v k="$kind" -v n="$name" '$1 == k && $2 == n && $4 == "signal"' "$work/results" | wc -l)
    others=$(awk -v k="$kind" -v n="$name" '$1 == k && $2 == n && $4 != "ok" && $4 != "signal"' "$work/results" | wc -l)
    echo "  $kind launches: $total, crashed (ended by a signal) $signals, ended otherwise or unfinished $others"
    if [ "$name" = after ] && [ "$signals" -gt 0 ]; then status=1; fi
  done
  [ -n "${KEEP_ENVIRONMENT_LOG:-}" ] && cp "$work/environment-$name" "$KEEP_ENVIRONMENT_LOG-$name" 2>/dev/null
  if [ "$watch" = 1 ] && [ -f "$work/environment-$name" ]; then
    echo "  names added or removed under more than one thread (all launches, helper processes included):"
    awk '$2 > 1 && $3 != "replaced" { sub(/=.*/, "", $4); print $3, $4 }' "$work/environment-$name" | sort | uniq -c | sed 's/^/    /'
  fi
done
# The kernel names a fault by the thread (its name and id), not by the process, and logs those of
# the whole machine: the faults of the run are listed together, other programs' included.
if [ "$dmesgReadable" = 1 ]; then
  echo "faults the kernel logged during the run (any process on the machine): $(wc -l < "$work/faults")"
  sed 's/^/  /' "$work/faults"
fi
echo "load: $(uptime | sed 's/.*load average: //')"
exit "$status"
