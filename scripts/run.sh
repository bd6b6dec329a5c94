#!/usr/bin/env bash
# `make run`: starts the local content server on a free loopback port with its sample data and
# opens the client against it. Data of both lives in run-data/ (kept between runs). Without a
# display the client runs offscreen instead, and the script taps each of the five tabs through the
# client's automation interface and saves a screenshot of each in run-data/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
build=${1:-build}
data=run-data
mkdir -p "$data/client"

server=""
client=""
trap 'for pid in $client $server; do stop_process "$pid"; done' EXIT

start_devserver "$build" "$data"
echo "content server: http://127.0.0.1:$port/v2/ (log: $data/server.log)"
# The client's settings: the development values, pointed at this server.
write_settings "$port" "$data/zovelle.json"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$build/zovelle" --config "$data/zovelle.json" --data-dir "$data/client"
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
