#!/usr/bin/env bash
# `make run`: starts the local content server on a free loopback port with its sample data and
# opens the client against it. Data of both lives in run-data/ (kept between runs). Without a
# display the client runs offscreen instead, and the script taps each of the five tabs through the
# client's automation interface and saves a screenshot of each in run-data/screenshots/; then it
# stops both, unless ZOVELLE_KEEP=1 is set: then both keep running, to be driven through the
# automation interface, until Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
build=${1:-build}
data=run-data
mkdir -p "$data/client"

server=""
client=""
stopped() {
  for pid in $client $server; do stop_process "$pid"; done
  if [ -n "$client$server" ]; then echo "stopped the client and the content server"; fi
}
trap stopped EXIT
trap 'exit 130' INT TERM

start_devserver "$build" "$data"
echo "content server: http://127.0.0.1:$port/v2/ (log: $data/server.log)"
# The client's settings: the development values, pointed at this server.
write_settings "$port" "$data/zovelle.json"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  aport=$(free_port)
  echo "client: a window; automation interface: http://127.0.0.1:$aport (log: $data/client.log)"
  echo "closing the window stops the client and the content server"
  "$build/zovelle" --config "$data/zovelle.json" --data-dir "$data/client" --automation "$aport" \
    2> "$data/client.log" || true
  exit
fi

echo "no display: running the client offscreen (log: $data/client.log)"
automation=""
for _ in 1 2 3 4 5; do
  aport=$(free_port)
  QT_QPA_PLATFORM=offscreen "$build/zovelle" --config "$data/zovelle.json" --data-dir "$data/client" \
    --automation "$aport" > "$data/client.out" 2> "$data/client.log" &
  client=$!
  for _ in $(seq 1 200); do
    if curl -sf -o /dev/null --max-time 15 "http://127.0.0.1:$aport/idle"; then
      automation="http://127.0.0.1:$aport"
      break 2
    fi
    kill -0 "$client" 2>/dev/null || break
    sleep 0.1
  done
  # Not up: most likely someone took the port meanwhile; try another.
  stop_process "$client"
  client=""
done
if [ -z "$automation" ]; then
  echo "the client did not start:" >&2
  cat "$data/client.log" >&2
  exit 1
fi

titles=(新闻 看电视 直播 爆料 我的)
names=(news tv live tipoff me)
shots="$data/screenshots"
mkdir -p "$shots"
rm -f "$shots"/tab-*.png
for i in "${!titles[@]}"; do
  curl -sf -o /dev/null --max-time 15 -H 'Content-Type: application/json' \
    -d "{\"text\": \"${titles[$i]}\"}" "$automation/tap"
  curl -sf -o /dev/null --max-time 30 "$automation/idle?timeout=20"
  file="$shots/tab-$((i + 1))-${names[$i]}.png"
  curl -sf --max-time 15 -o "$file" "$automation/screenshot"
  echo "$PWD/$file"
done

echo "automation interface: $automation (GET /tree, POST /tap, GET /screenshot, ...; see README)"
if [ "${ZOVELLE_KEEP:-}" != 1 ]; then
  echo "done; to keep both running and drive the client, run: ZOVELLE_KEEP=1 make run"
  exit 0
fi
echo "the client and the content server keep running; Ctrl-C stops both"
wait "$client" || true
client=""
echo "the client ended (log: $data/client.log)"
