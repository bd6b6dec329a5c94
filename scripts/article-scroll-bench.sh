#!/usr/bin/env bash
# An article's scrolling in the client beside a plain web engine view scrolling the same article,
# in real windows on a virtual X display of its own (Xvfb), the client's at 375 x 667 (its web
# pages drawn at the screen's scale, 2: the article's body is 750 x 1206 pixels):
#
#   scripts/article-scroll-bench.sh [BUILD [ROUNDS]]
#
# Each round launches the client and the reference (tests/bench/WebScrollReference.cpp,
# zovelle-web-scroll-reference: a QWebEngineView of the client's article body, 750 x 1206 pixels
# zoomed as the client's, showing the same article's HTML text against the same content server),
# in alternating order.
# The client, with its stall watch on (ZOVELLE_STALL_LOG=25) and the automation interface: once
# it has readied the web engine in idle time, the first headline is tapped, and the turns of its
# main thread over 25 and 50 ms in the two seconds after the tap are counted (the article loading
# with the engine ready; the longest beside them, and the longest once the page has slid in, 0.3 s
# after the tap). Once the article has rested (no turn over 25 ms for five seconds), SWIPES (12)
# swipes over its body, each 300 points in 0.25 s, 0.8 s after the last one's finger lifted, down
# and up in turn; the series ends 2.5 s after the last. Over the series: the frames the window
# painted, the main thread's processor time and the time a frame, the turns over 25 and 50 ms, and
# how many of the frames showed a new picture of the page (the others moved the last one with the
# finger ahead of the engine).
# The reference plays the same swipes on its view (the document moved as the client's scroll view
# moves it) and prints the same figures, its frames being the engine's. Ends with the medians and
# ranges of each figure, the client's time a frame against the reference's (the ratio of the
# medians and the median of the rounds' ratios; goal 1.2), and the load beside each round.
#
# BEFORE=path also runs an older build of the client in every round, for a before-and-after in one
# run. GRAB=1 also runs the reference taking each frame's picture as the client once did (its
# render widget's framebuffer read back). LOAD=N starts N busy loops beside the programs for the
# run (their processor time counts in no figure). STALLS=1 prints the client's log lines of the turns
# counted (what ran in each, and samples of the main thread's stack).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
build=${1:-build}
rounds=${2:-3}
swipes=${SWIPES:-12}
client=${CLIENT:-$build/zovelle}
reference=${REFERENCE:-$build/tests/zovelle-web-scroll-reference}
before=${BEFORE:-}
export LC_ALL=C
require_clients "$client" "$before"
[ -x "$reference" ] || { echo "missing $reference: build the target zovelle-web-scroll-reference" >&2; exit 1; }

work=$(mktemp -d)
server=""
xvfb=""
pid=""
loops=()
finish() {
  stop_process "$pid"
  stop_busy_loops
  stop_process "$server"
  stop_process "$xvfb"
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT TERM

start_devserver "$build" "$work"
write_settings "$port" "$work/zovelle.json"
without_launch_advertisement "$port"
# The article's body as the client shows it: its HTML text, against the content server's root.
curl -sf --max-time 15 "http://127.0.0.1:$port/v2/article?id=1001" |
  python3 -c 'import json, sys; print(json.load(sys.stdin)["data"]["content"].replace("<p><br/></p>", ""))' \
  > "$work/article.html"
# A screen that holds the reference's window whole.
start_xvfb 1280x1400x24 || { echo "Xvfb is needed (deps/debian-packages.txt lists it)" >&2; exit 1; }
start_busy_loops "${LOAD:-0}"
echo "display: Xvfb $DISPLAY, $swipes swipes a series, ${LOAD:-0} busy loops beside"

# run_client PROGRAM LABEL ROUND: one launch of a client, its figures appended to $work/figures.
run_client() {
  local program=$1 label=$2 round=$3 aport automation=""
  aport=$(free_port)
  ZOVELLE_STALL_LOG=25 "$program" --config "$work/zovelle.json" \
    --data-dir "$work/$label-$round" --screen 375x667 --automation "$aport" \
    > /dev/null 2> "$work/$label-$round.log" &
  pid=$!
  for _ in $(seq 1 300); do
    if curl -sf -o /dev/null --max-time 15 "http://127.0.0.1:$aport/idle"; then
      automation="http://127.0.0.1:$aport"
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$automation" ] || { echo "$label did not start:" >&2; tail -n 20 "$work/$label-$round.log" >&2; exit 1; }
  python3 - "$automation" "$pid" "$work/$label-$round.log" "$swipes" "$label" <<'EOF' | tee -a "$work/figures"
import json, os, re, sys, time

sys.path.insert(0, "scripts")
import automation as interface

automation, pid, log, swipes, label = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), sys.argv[5]
HEADLINE = "济南今年新增口袋公园三十处"
ARTICLE = "NewsDetailViewController"

def call(path, body=None, timeout=60):
    return json.loads(interface.call(automation, path, body, timeout) or b"{}")

def process_ms():
    """Milliseconds since the client started, on the clock its log uses."""
    with open(f"/proc/{pid}/stat") as f:
        ticks = int(f.read().rsplit(")", 1)[1].split()[19])
    return time.clock_gettime(time.CLOCK_BOOTTIME) * 1000 - ticks * 1000 / os.sysconf("SC_CLK_TCK")

def main_thread_ms():
    with open(f"/proc/{pid}/task/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e6

def turns(start, end, show=False):
    """The main thread's turns over 25 ms (their lengths) that began from `start` to `end`; with
    `show` and STALLS=1 in the environment, their lines of the log are printed."""
    found = []
    shown = False
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.search(r"stall: ([0-9.]+) ms turn from ([0-9]+) ms after start", line)
            if m:
                shown = start <= float(m.group(2)) < end
                if shown:
                    found.append(float(m.group(1)))
            if shown and show and os.environ.get("STALLS") == "1" and "stall" in line:
                print(f"    {line.strip()}", flush=True)
    return found

def logged(text):
    with open(log, encoding="utf-8", errors="replace") as f:
        return text in f.read()

def eventually(test, seconds):
    end = time.time() + seconds
    while time.time() < end:
        if test():
            return True
        time.sleep(0.2)
    return False

def describe(found):
    return (f"turns over 25 ms {len(found)}, over 50 ms {sum(1 for t in found if t > 50)}, "
            f"longest {max(found, default=0):.1f} ms")

def shows(text):
    return text in json.dumps(call("/tree"), ensure_ascii=False)

if not eventually(lambda: logged("web engine ready ahead"), 90):
    sys.exit(f"{label}: the web engine was not readied within 90 s")
if not eventually(lambda: shows(HEADLINE), 30):
    sys.exit(f"{label}: no headline")
call("/idle?timeout=20")
time.sleep(1)
tapped = process_ms()
call("/tap", {"text": HEADLINE})
time.sleep(2.5)
loading = turns(tapped, tapped + 2000, show=True)
moved_in = turns(tapped + 300, tapped + 2000)
if not eventually(lambda: shows(ARTICLE), 30):
    sys.exit(f"{label}: the article did not open")
# At rest: no turn over 25 ms for five seconds (at most half a minute).
waited = time.time()
while time.time() - waited < 30:
    now = process_ms()
    if not turns(now - 5000, now) and now - tapped > 5000:
        break
    time.sleep(0.5)
counts_at = call("/frames")
cpu_at = main_thread_ms()
start = process_ms()
for i in range(swipes):
    down = i % 2 == 0
    call("/swipe", {"from": [187, 500 if down else 200], "to": [187, 200 if down else 500],
                    "seconds": 0.25})
    time.sleep(0.8)
time.sleep(2.5 - 0.8)
end = process_ms()
cpu = main_thread_ms() - cpu_at
counts = call("/frames")
# The frames the window painted, and beside them those that showed a new picture of the page (a
# build that does not count those says "-").
frames = counts["frames"] - counts_at["frames"]
pictures = counts["webFrames"] - counts_at["webFrames"] if "webFrames" in counts else None
series = turns(start, end, show=True)
with open("/proc/loadavg") as f:
    load = " ".join(f.read().split()[:3])
print(f"{label}: {frames} frames, main thread {cpu:.0f} ms, {cpu / max(frames, 1):.2f} ms a frame, "
      f"{describe(series)}, series {(end - start) / 1000:.1f} s, "
      f"{'-' if pictures is None else pictures} new pictures of the page"
      f"{'' if not pictures else f' ({cpu / pictures:.2f} ms each)'}; load {load}", flush=True)
print(f"{label} loading: the 2 s after the tap {describe(loading)}; once slid in, "
      f"{describe(moved_in)}", flush=True)
EOF
  stop_process "$pid"
  pid=""
}

# run_reference ROUND [--grab]: one launch of the reference.
run_reference() {
  local round=$1 label=reference
  shift
  [ $# -eq 0 ] || label=reference-grab
  "$reference" --html "$work/article.html" --base "http://127.0.0.1:$port/" \
    --swipes "$swipes" "$@" 2> "$work/$label-$round.log" |
    sed "s/^reference:/$label:/; s/\$/; load $(cut -d' ' -f1-3 /proc/loadavg)/" | tee -a "$work/figures"
}

for round in $(seq 1 "$rounds"); do
  echo "round $round, load $(cut -d' ' -f1-3 /proc/loadavg)"
  if [ $((round % 2)) -eq 1 ]; then
    run_client "$client" client "$round"
    [ -z "$before" ] || run_client "$before" before "$round"
    run_reference "$round"
  else
    run_reference "$round"
    [ -z "$before" ] || run_client "$before" before "$round"
    run_client "$client" client "$round"
  fi
  [ "${GRAB:-0}" = 0 ] || run_reference "$round" --grab
done

python3 - "$work/figures" <<'EOF'
import re, statistics, sys

rows = {}
for line in open(sys.argv[1], encoding="utf-8"):
    m = re.match(r"([\w-]+): ([0-9.]+) frames, main thread ([0-9.]+) ms, ([0-9.]+) ms a frame, "
                 r"turns over 25 ms (\d+), over 50 ms (\d+), longest ([0-9.]+) ms", line)
    if m:
        rows.setdefault(m.group(1), []).append([float(v) for v in m.groups()[1:]])

def spread(values, unit=""):
    return (f"{statistics.median(values):.2f}{unit} ({min(values):.2f}-{max(values):.2f})"
            if values else "-")

print()
for label, figures in rows.items():
    columns = list(zip(*figures))
    print(f"{label:<15} {spread(columns[2], ' ms')} a frame over {spread(columns[0])} frames; "
          f"turns over 25 ms {spread(columns[3])}, over 50 ms {spread(columns[4])}, "
          f"longest {spread(columns[5], ' ms')}")
reference = [r[2] for r in rows.get("reference", [])]
for label in ("client", "before"):
    mine = [r[2] for r in rows.get(label, [])]
    if mine and reference:
        ratios = [a / b for a, b in zip(mine, reference) if b > 0]
        print(f"{label} against the reference: {statistics.median(mine) / statistics.median(reference):.2f} x "
              f"(the rounds' ratios {spread(ratios, ' x')}; goal 1.2 x)")
EOF
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
