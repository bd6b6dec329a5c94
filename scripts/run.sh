#!/usr/bin/env bash
# `make run`: starts the local content server on a free loopback port with its sample data and
# opens the client against it. Data of both lives in run-data/ (kept between runs).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
data=run-data
mkdir -p "$data/server" "$data/client"

"$build/devserver/zovelle-devserver" --port 0 --data-dir "$data/server" > "$data/server.out" 2> "$data/server.log" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$data/server.out" | head -n 1)
  [ -n "$port" ] && break
  kill -0 $server 2>/dev/null || { cat "$data/server.log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$port" ] || { echo "the content server did not start" >&2; exit 1; }
echo "content server: http://127.0.0.1:$port/v2/ (log: $data/server.log)"

# The client's settings: the development values, pointed at this server.
sed -e "s/127\.0\.0\.1:8360/127.0.0.1:$port/g" -e "s/\"heartbeatPort\": 8360/\"heartbeatPort\": $port/" \
  config/zovelle.dev.json > "$data/zovelle.json"

"$build/zovelle" --config "$data/zovelle.json" --data-dir "$data/client"
