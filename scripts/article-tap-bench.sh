#!/usr/bin/env bash
# The first article a reader opens, as the main thread meets it: scripts/article-tap-bench.sh
# [BUILD [ROUNDS]] (BUILD: the build folder, default build; ROUNDS: default 5).
#
# Launches the client in a window on a virtual X display of its own (Xvfb) against the local
# content server, with the stall watch logging every main-thread turn from 25 ms
# (ZOVELLE_STALL_LOG, platform/foundation/StallWatch.h) and the automation interface, and taps
# the first article of the news list: "early", two seconds after the first frame was shown
# (before the web engine is readied), and "ready", a second after the client has readied the
# engine in idle time (as it does some ten seconds after start-up). The article's text counts as
# shown once a frame has drawn the engine's first picture of the page (the stall watch's mark "web
# view drew its page"; the client is not asked anything while it loads). Prints for each launch
# the time from the tap to the text,
# the tap's own turn (the turn that pushed the page: the longest logged turn between sending the
# tap and its answer, "<25" when none was logged), the longest turn from the tap to the text and
# the number of turns over 50 ms, with the machine's load beside it. Ends with the median and the
# range of each figure per build and case.
#
# BEFORE=path also launches an older build of the client in every round, the two in alternating
# order, for a before-and-after in one run (a build that logs the mark). LOAD=N runs N busy loops beside the client while it
# is measured (default 0). One unmeasured launch of each build comes first; the launches of a
# build share its data folder. KEEP_LOGS=DIR keeps the clients' logs (stall lines with samples).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
build=${1:-build}
rounds=${2:-5}
client=${CLIENT:-$build/zovelle}
before=${BEFORE:-}
busy=${LOAD:-0}
export LC_ALL=C
require_clients "$client" "$before"

work=$(mktemp -d)
server=""
xvfb=""
pid=""
loops=()
# KEEP_LOGS=DIR keeps each launch's log there.
finish() {
  stop_busy_loops
  stop_process "$pid"
  stop_process "$server"
  stop_process "$xvfb"
  if [ -n "${KEEP_LOGS:-}" ]; then mkdir -p "$KEEP_LOGS" && cp "$work"/*.log "$KEEP_LOGS"/ 2>/dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT TERM

start_devserver "$build" "$work"
write_settings "$port" "$work/zovelle.json"
without_launch_advertisement "$port"
start_xvfb || { echo "the bench needs Xvfb" >&2; exit 1; }
echo "display: Xvfb $DISPLAY; busy loops beside the client: $busy"

# measure NAME PROGRAM CASE: one launch, tapped as CASE says; appends its figures to
# $work/figures.
measure() {
  local name=$1 program=$2 case=$3 aport
  local log="$work/$name-$case-$((++launches)).log"
  aport=$(free_port)
  ZOVELLE_STALL_LOG=25 "$program" --config "$work/zovelle.json" --data-dir "$work/client-$name" \
    --screen 375x667 --automation "$aport" > /dev/null 2> "$log" &
  pid=$!
  start_busy_loops "$busy"
  python3 - "$name" "$case" "$pid" "$aport" "$log" "$work/figures" <<'EOF' || true
import json, os, re, sys, time, urllib.request

name, case, pid, aport, log, figures = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5], sys.argv[6]
automation = "http://127.0.0.1:" + aport
TICKS = os.sysconf("SC_CLK_TCK")

def client_ms():
    """The client's own clock (platform/foundation/ProcessClock.h): ms since its process began."""
    with open(f"/proc/{pid}/stat") as f:
        start = int(f.read().rsplit(")", 1)[1].split()[19])
    return time.clock_gettime(time.CLOCK_BOOTTIME) * 1000 - start * 1000 / TICKS

def text(path):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return ""

def wait_log(pattern, seconds):
    end = time.time() + seconds
    while time.time() < end:
        found = re.search(pattern, text(log), re.M)
        if found:
            return found
        time.sleep(0.05)
    return None

def call(path, body=None, timeout=30):
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request(automation + path, data=data,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=timeout) as answer:
        return answer.read()

def fail(why):
    print(f"  {name} {case}: {why}")
    sys.exit(1)

first = wait_log(r"^first frame shown in the window after ([0-9.]+) ms", 60)
if not first:
    fail("no first frame shown")
first = float(first.group(1))
if case == "early":
    while client_ms() < first + 2000:
        time.sleep(0.01)
else:
    if not wait_log(r"^web engine ready ahead", 90):
        fail("the engine was not readied ahead")
    time.sleep(1)
# The news list answers once it has its rows.
for _ in range(100):
    try:
        call("/tree", timeout=10)
        break
    except Exception:
        time.sleep(0.1)
tapped = client_ms()
answer = json.loads(call("/tap", {"x": 240, "y": 330}, timeout=120))
answered = client_ms()
if "NewsListTableViewCell" not in answer.get("touched", []):
    fail("the tap did not reach a news row: " + json.dumps(answer.get("touched")))
drawn = None
end = time.time() + 60
while time.time() < end and drawn is None:
    for found in re.finditer(r"^stall mark: web view drew its page at ([0-9.]+) ms", text(log), re.M):
        if float(found.group(1)) >= tapped:
            drawn = float(found.group(1))
            break
    time.sleep(0.05)
if drawn is None:
    fail("the article's text never showed")
shown_at = drawn
time.sleep(0.5)
turns = []
for line in text(log).splitlines():
    found = re.match(r"stall: ([0-9.]+) ms turn from ([0-9.]+) ms after start", line)
    if found:
        turns.append((float(found.group(2)), float(found.group(1))))
# A turn's start is read as it ends, a little late on a busy machine: 20 ms of slack.
tap_turns = [ms for at, ms in turns if tapped - 20 <= at <= answered]
until = [ms for at, ms in turns if at + ms >= tapped - 20 and at <= shown_at]
load = os.getloadavg()[0]
tap_turn = max(tap_turns) if tap_turns else 0
longest = max(until) if until else 0
over = sum(1 for ms in until if ms > 50)
print(f"  {name:6} {case:5}: tap to text {shown_at - tapped:6.0f} ms, tap's turn "
      f"{tap_turn if tap_turn else '<25':>6} ms, longest turn {longest if longest else '<25':>6} ms, "
      f"over 50 ms {over} (load {load:.1f})")
with open(figures, "a") as f:
    f.write(f"{name} {case} {shown_at - tapped:.0f} {tap_turn:.1f} {longest:.1f} {over} {load:.1f}\n")
EOF
  stop_busy_loops
  stop_process "$pid"
  pid=""
}

names=(after)
[ -n "$before" ] && names=(after before)
program_of() { if [ "$1" = before ]; then echo "$before"; else echo "$client"; fi; }

launches=0
: > "$work/figures"
echo "warm-up launches (not counted):"
for name in "${names[@]}"; do measure "$name" "$(program_of "$name")" early; done
: > "$work/figures"
for i in $(seq 1 "$rounds"); do
  echo "round $i (load $(uptime | sed 's/.*load average: //')):"
  order=("${names[@]}")
  [ $((i % 2)) -eq 0 ] && [ ${#names[@]} -eq 2 ] && order=(before after)
  for case in early ready; do
    for name in "${order[@]}"; do measure "$name" "$(program_of "$name")" "$case"; done
  done
done

echo "per build and case: median (range) of $rounds rounds"
python3 - "$work/figures" <<'EOF'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
def summary(values):
    if not values:
        return "-"
    return f"{statistics.median(values):.0f} ({min(values):.0f}-{max(values):.0f})"
for name in ("after", "before"):
    for case in ("early", "ready"):
        mine = [r for r in rows if r[0] == name and r[1] == case]
        if not mine:
            continue
        column = lambda i: [float(r[i]) for r in mine]
        print(f"  {name:6} {case:5}: tap to text {summary(column(2))} ms; tap's turn "
              f"{summary(column(3))} ms (0: under 25); longest turn to the text {summary(column(4))} ms; "
              f"turns over 50 ms {summary(column(5))}; load {summary(column(6))}")
EOF
echo "load: $(uptime | sed 's/.*load average: //')"
