# Shell functions of the run and benchmark scripts; sourced, not run.

# start_devserver BUILD DIR: starts the local content server with its state in DIR/server and
# its output in DIR/server.out and DIR/server.log; sets `server` (its pid), `port` and
# `heartbeat_port`.
start_devserver() {
  local build=$1 dir=$2
  mkdir -p "$dir/server"
  : > "$dir/server.out"
  "$build/devserver/zovelle-devserver" --port 0 --heartbeat-port 0 --data-dir "$dir/server" > "$dir/server.out" 2> "$dir/server.log" &
  server=$!
  port=""
  for _ in $(seq 1 100); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$dir/server.out" | head -n 1)
    heartbeat_port=$(sed -n 's/^heartbeat on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$dir/server.out" | head -n 1)
    [ -n "$port" ] && return 0
    kill -0 "$server" 2>/dev/null || { cat "$dir/server.log" >&2; return 1; }
    sleep 0.1
  done
  echo "the content server did not start" >&2
  return 1
}

# start_host NAME OUT SCRIPT [ARGUMENT...]: starts the Python host SCRIPT (scripts/media-host.py,
# scripts/live-host.py) with its output in OUT, adds its pid to `hosts_running` and sets
# `host_port` once it prints "listening on 127.0.0.1:PORT"; fails with "the NAME did not start"
# when it has not after ten seconds.
start_host() {
  local name=$1 out=$2 pid
  shift 2
  python3 "$@" > "$out" &
  pid=$!
  hosts_running+=("$pid")
  host_port=""
  for _ in $(seq 1 100); do
    host_port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out" 2>/dev/null)
    [ -n "$host_port" ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "the $name did not start" >&2
  return 1
}

# start_media_bench BUILD: what a media benchmark runs against: a folder of its own (`work`) and
# BUILD's content server without launch advertisement (start_devserver); at the script's exit
# finish_media_bench stops the hosts start_host started and the server and removes the folder.
start_media_bench() {
  work=$(mktemp -d)
  server=""
  hosts_running=()
  trap finish_media_bench EXIT
  trap 'exit 130' INT TERM
  start_devserver "$1" "$work"
  without_launch_advertisement "$port"
}
finish_media_bench() {
  local pid
  for pid in "${hosts_running[@]}"; do stop_process "$pid"; done
  stop_process "$server"
  rm -rf "$work"
}

# write_settings PORT FILE: the development settings, pointed at the content server on PORT
# and at its heartbeat host on `heartbeat_port` (set by start_devserver).
write_settings() {
  sed -e "s/127\.0\.0\.1:8360/127.0.0.1:$1/g" -e "s/\"heartbeatPort\": 9091/\"heartbeatPort\": ${heartbeat_port:-9091}/" \
    config/zovelle.dev.json > "$2"
}

# free_port: a loopback port nobody listens on at the time of asking.
free_port() {
  local candidate
  while :; do
    candidate=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
      echo "$candidate"
      return 0
    fi
  done
}

# stop_process PID: asks the process to end, and kills it after five seconds.
stop_process() {
  local pid=$1
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# start_xvfb [SCREEN]: starts a virtual X display (Xvfb) of its own (its screen SCREEN, by default
# 1280x1024x24), exports DISPLAY for it and sets
# `xvfb` (its pid); QT_QPA_PLATFORM is unset so that Qt shows real windows on it (the xcb
# platform: a window is mapped, exposed, painted and its picture put to the X server). Returns 1
# when Xvfb is not installed (deps/debian-packages.txt lists it).
start_xvfb() {
  xvfb=""
  command -v Xvfb > /dev/null || return 1
  local number
  for _ in $(seq 1 20); do
    number=$((100 + RANDOM % 800))
    [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] || break
  done
  Xvfb ":$number" -screen 0 "${1:-1280x1024x24}" -nolisten tcp > /dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 1 100); do
    if [ -S "/tmp/.X11-unix/X$number" ]; then
      export DISPLAY=":$number"
      unset QT_QPA_PLATFORM
      return 0
    fi
    kill -0 "$xvfb" 2>/dev/null || { xvfb=""; return 1; }
    sleep 0.05
  done
  stop_process "$xvfb"
  xvfb=""
  return 1
}

# require_clients CLIENT [BEFORE]: fails with a message when the client to measure, or the older
# build to run beside it, is not a program.
require_clients() {
  [ -x "$1" ] || { echo "missing $1: build the target zovelle" >&2; exit 1; }
  [ -z "${2:-}" ] || [ -x "$2" ] || { echo "missing $2" >&2; exit 1; }
}

# without_launch_advertisement PORT: the content server on PORT shows no launch advertisement,
# so that a client's first screen is the news list.
without_launch_advertisement() {
  curl -sf -o /dev/null --max-time 15 -H 'Content-Type: application/json' \
    -d '{"enabled": false}' "http://127.0.0.1:$1/dev/ads"
}

# start_busy_loops N: N shell loops that keep a processor each busy, their pids in `loops`;
# stop_busy_loops ends them.
start_busy_loops() {
  local _
  for _ in $(seq 1 "$1"); do
    (while :; do :; done) &
    loops+=($!)
  done
}
stop_busy_loops() {
  local loop
  for loop in "${loops[@]}"; do kill "$loop" 2>/dev/null || true; done
  for loop in "${loops[@]}"; do wait "$loop" 2>/dev/null || true; done
  loops=()
}
