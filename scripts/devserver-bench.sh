#!/usr/bin/env bash
# Throughput and latency of the content server beside a bare cpp-httplib server answering the
# same bytes. Both run on loopback and are asked as the client asks (its Accept-Encoding); the
# bare server sends the content server's answer as it is, compressed or not, without work of its
# own. wrk loads them in turn PAIRS times (default 5) for SECONDS each (default 4), with 16
# connections on 4 threads, the content server first in odd pairs and second in even ones.
# Prints every run, then the median ratio of requests per second (content server / bare server)
# and the content server's median p99 and worst latency. Fails when the ratio is below 0.8 or
# the p99 above 3 ms.
#
# Then, for the record (they do not fail the run):
# - the CPU time the content server spends per answer on the client's usual lists (the live
#   event's among them with 200 entries), asked as the client asks, with the sample data and
#   with 100 times its rows, the two servers asked in turn ROUNDS times (default 3);
# - its peak resident memory before and after sixteen 48 MiB uploads at once without a hash, and
#   eight by a logged-in reader to a route of reporters ("live/video"), and before and after eight
#   requests at once of the programme video with 2,700 ranges each (goal: +50 MiB);
# - how long a normal request waits while 130 connections each send a header line every 3 s, and
#   while 130 connections each send a head and then a byte of its body a second (goal: 1 s);
# - how long a heartbeat waits while 16 connections each send it a header line every 3 s, and
#   while 16 callers send it beats of tokens never issued one after the other (goal: 1 s).
# BEFORE_BUILD=DIR measures all but the lists for the content server of another build too.
#
#   scripts/devserver-bench.sh [BUILD_DIR] [PAIRS] [SECONDS]
#   PATH_QUERY=/v2/slide?catid=0 scripts/devserver-bench.sh     # another route
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
build=${1:-build}
pairs=${2:-5}
seconds=${3:-4}
path=${PATH_QUERY:-/v2/article/list?catid=0&page=1}
connections=16
threads=4
# What the client sends with every request.
accept='zstd, br, gzip, deflate'

command -v wrk > /dev/null || { echo "wrk is missing: apt-get install wrk (make deps)" >&2; exit 1; }
for program in devserver/zovelle-devserver devserver/zovelle-devserver-bare; do
  [ -x "$build/$program" ] || { echo "build $build/$program first" >&2; exit 1; }
done

work=$(mktemp -d)
server=""
bare=""
slow=""
grown=""
trap 'stop_process "$server"; stop_process "$bare"; stop_process "$slow"; stop_process "$grown"; rm -rf "$work"' EXIT

start_devserver "$build" "$work"
server_port=$port
curl -fsS -H "Accept-Encoding: $accept" -D "$work/head" "http://127.0.0.1:$server_port$path" -o "$work/body"
encoding=$(awk -F': *' 'tolower($1) == "content-encoding" { print $2 }' "$work/head" | tr -d '\r')
echo "answer of $path asked as the client asks: $(wc -c < "$work/body") bytes, encoding ${encoding:-none}"

"$build/devserver/zovelle-devserver-bare" --body "$work/body" ${encoding:+--encoding "$encoding"} > "$work/bare.out" 2> "$work/bare.log" &
bare=$!
bare_port=""
for _ in $(seq 1 100); do
  bare_port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/bare.out" | head -n 1)
  [ -n "$bare_port" ] && break
  sleep 0.1
done
[ -n "$bare_port" ] || { echo "the bare server did not start" >&2; cat "$work/bare.log" >&2; exit 1; }
cmp -s "$work/body" <(curl -fsS -H "Accept-Encoding: $accept" "http://127.0.0.1:$bare_port$path") ||
  { echo "the two servers answer different bodies" >&2; exit 1; }

# load PORT: one wrk run; prints "<requests/s> <p99 ms> <max ms> <errors>".
to_ms() {
  awk '{ v = $1; if (v ~ /us$/) { sub(/us$/, "", v); v /= 1000 } else if (v ~ /ms$/) { sub(/ms$/, "", v) }
         else if (v ~ /s$/) { sub(/s$/, "", v); v *= 1000 } ; printf "%.3f", v }'
}
load() {
  local out
  out=$(wrk -t "$threads" -c "$connections" -d "${seconds}s" --timeout 10s --latency -H "Accept-Encoding: $accept" "http://127.0.0.1:$1$path")
  local rps p99 max errors
  rps=$(awk '/^Requests\/sec:/ { print $2 }' <<< "$out")
  p99=$(awk '$1 == "99%" { print $2 }' <<< "$out" | to_ms)
  max=$(awk '$1 == "Latency" && $2 != "Distribution" { print $4 }' <<< "$out" | to_ms)
  errors=$(awk '/Non-2xx|Socket errors/ { e = 1 } END { print e ? "errors" : "ok" }' <<< "$out")
  echo "$rps $p99 $max $errors"
}

# A short warm-up of both, then the pairs.
wrk -t 2 -c 4 -d 1s -H "Accept-Encoding: $accept" "http://127.0.0.1:$server_port$path" > /dev/null
wrk -t 2 -c 4 -d 1s -H "Accept-Encoding: $accept" "http://127.0.0.1:$bare_port$path" > /dev/null
ratios=()
p99s=()
maxes=()
for i in $(seq 1 "$pairs"); do
  # Each goes first in every other pair, so that neither always has the warmer machine.
  if (( i % 2 == 1 )); then
    read -r s_rps s_p99 s_max s_err <<< "$(load "$server_port")"
    read -r b_rps b_p99 b_max b_err <<< "$(load "$bare_port")"
  else
    read -r b_rps b_p99 b_max b_err <<< "$(load "$bare_port")"
    read -r s_rps s_p99 s_max s_err <<< "$(load "$server_port")"
  fi
  ratio=$(awk -v s="$s_rps" -v b="$b_rps" 'BEGIN { printf "%.3f", s / b }')
  printf 'pair %d: content server %9.0f req/s p99 %7.3f ms max %8.3f ms %s | bare %9.0f req/s p99 %7.3f ms max %8.3f ms %s | ratio %s\n' \
    "$i" "$s_rps" "$s_p99" "$s_max" "$s_err" "$b_rps" "$b_p99" "$b_max" "$b_err" "$ratio"
  ratios+=("$ratio")
  p99s+=("$s_p99")
  maxes+=("$s_max")
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio=$(median "${ratios[@]}")
p99=$(median "${p99s[@]}")
worst=$(printf '%s\n' "${maxes[@]}" | sort -g | tail -n 1)
echo "median ratio $ratio (goal >= 0.8), content server median p99 $p99 ms (goal <= 3 ms), worst $worst ms over $pairs pairs of ${seconds} s, $connections connections"
passed=0
awk -v r="$ratio" -v p="$p99" 'BEGIN { exit !(r >= 0.8 && p <= 3) }' || passed=1
stop_process "$bare"
bare=""

# --- CPU per answer -------------------------------------------------------------------------

# The sample data, with one live event of 200 entries (its 40 entries of every kind, five
# times), and a copy of it with every row of the growing tables 99 times more (articles after
# the sample ones in their lists). A server runs on each; they are asked in turn, each first in
# every other round.
stop_process "$server"
server=""
db="$work/server/devserver.sqlite"
long_event=$(sqlite3 "$db" "SELECT liveid FROM live_entries GROUP BY liveid ORDER BY COUNT(*) DESC, liveid LIMIT 1")
sqlite3 "$db" "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 4)
               INSERT INTO live_entries (liveid, uid, type, body, description, poster, duration, width, height, date)
               SELECT liveid, uid, type, body, description, poster, duration, width, height, date
               FROM live_entries, k WHERE liveid = $long_event ORDER BY n, id"
mkdir -p "$work/grown"
cp -a "$work/server" "$work/grown/server"
db="$work/grown/server/devserver.sqlite"
copy_rows() {  # TABLE: copies its rows 99 times, with new ids
  local columns
  columns=$(sqlite3 "$db" "SELECT group_concat(name, ', ') FROM pragma_table_info('$1') WHERE name != 'id'")
  sqlite3 "$db" "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 99)
                 INSERT INTO $1 ($columns) SELECT $columns FROM $1, k"
}
sqlite3 "$db" "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 99)
               INSERT INTO articles (id, catid, position, type, title, likenum, commentnum, fields, listing)
               SELECT id + n * 1000000, catid, position + n * 1000000, type, title, likenum, commentnum, fields, listing
               FROM articles, k"
for table in clues live_events live_entries comments messages; do copy_rows "$table"; done
start_devserver "$build" "$work/grown"
grown=$server
grown_port=$port
start_devserver "$build" "$work"
server_port=$port

# cpu_per_answer PORT PID PATH: the server's CPU time per answer of PATH under 2 s of load on 4
# connections, asked as the client asks, in ms; and the answer's size in bytes.
cpu_per_answer() {
  local before after out requests size
  before=$(awk '{ print $14 + $15 }' "/proc/$2/stat")
  out=$(wrk -t 2 -c 4 -d 2s -H "Accept-Encoding: $accept" "http://127.0.0.1:$1$3")
  after=$(awk '{ print $14 + $15 }' "/proc/$2/stat")
  requests=$(awk '/requests in/ { print $1 }' <<< "$out")
  size=$(curl -fsS -H "Accept-Encoding: $accept" "http://127.0.0.1:$1$3" | wc -c)
  awk -v t="$((after - before))" -v n="$requests" -v hz="$(getconf CLK_TCK)" -v s="$size" \
    'BEGIN { printf "%.3f %d\n", t / hz / n * 1000, s }'
}
lists=("/v2/article/list?catid=0&page=1" "/v2/article/hot?id=1001&catid=0" "/v2/clue/list?page=1"
       "/v2/live?page=1" "/v2/live/detailList?id=$long_event&perpage=200"
       "/v2/comment?articleid=1001&catid=0&type=article&page=1")
rounds=${ROUNDS:-3}
echo "CPU per answer, asked as the client asks, with the sample data (1x) and with 100 times its rows"
echo "(100x), the two asked in turn over $rounds rounds (load: $(uptime | sed 's/.*load average: //')):"
for list in "${lists[@]}"; do
  small=()
  large=()
  for round in $(seq 1 "$rounds"); do
    if (( round % 2 == 1 )); then
      read -r s_cpu s_size <<< "$(cpu_per_answer "$server_port" "$server" "$list")"
      read -r l_cpu l_size <<< "$(cpu_per_answer "$grown_port" "$grown" "$list")"
    else
      read -r l_cpu l_size <<< "$(cpu_per_answer "$grown_port" "$grown" "$list")"
      read -r s_cpu s_size <<< "$(cpu_per_answer "$server_port" "$server" "$list")"
    fi
    small+=("$s_cpu")
    large+=("$l_cpu")
  done
  s_median=$(median "${small[@]}")
  l_median=$(median "${large[@]}")
  awk -v p="$list" -v s="$s_median" -v l="$l_median" -v ss="$s_size" -v ls="$l_size" -v sr="${small[*]}" -v lr="${large[*]}" \
    'BEGIN { printf "  %-52s 1x %7.3f ms, %7d bytes | 100x %7.3f ms, %7d bytes | 100x/1x %.2f  (runs: 1x %s; 100x %s)\n",
             p, s, ss, l, ls, (s > 0 ? l / s : 0), sr, lr }'
done
stop_process "$grown"
grown=""
stop_process "$server"
server=""

# --- Uploads without a hash, and slow senders -----------------------------------------------

head -c $((48 << 20)) /dev/zero > "$work/upload.bin"
# peak_during BUILD LOAD [ARG]: the peak resident memory of a fresh server of BUILD before and
# after LOAD, a function below given ARG, which may ask the server first, sets `before` with
# peak_now and then sends its requests at once in the background.
peak_during() {
  mkdir -p "$work/peak"
  start_devserver "$1" "$work/peak"
  local before after
  "$2" "${3:-}"
  wait $(jobs -p | grep -v "^$server$") 2>/dev/null || true
  after=$(peak_now)
  stop_process "$server"
  server=""
  rm -rf "$work/peak"
  awk -v b="$before" -v a="$after" -v d="$1" \
    'BEGIN { printf "  %-40s peak %6.0f MiB before, %6.0f MiB after (+%.0f MiB)\n", d, b / 1024, a / 1024, (a - b) / 1024 }'
}
peak_now() {
  awk '/^VmHWM/ { print $2 }' "/proc/$server/status"
}
# uploads [PHONE]: sixteen 48 MiB uploads to "live/video" without a hash, or eight with the hash of
# the sample user PHONE.
uploads() {
  local query="" count=16
  if [ -n "$1" ]; then
    query="?hash=$(curl -fsS -d "phone=$1&password=zovelle123&pushkey=" "http://127.0.0.1:$port/v2/user/login" |
      python3 -c 'import json, sys; print(json.load(sys.stdin)["hash"])')"
    count=8
  fi
  before=$(peak_now)
  for _ in $(seq 1 "$count"); do
    curl -s -H "Expect:" -F "liveid=1" -F "video=@$work/upload.bin;type=video/mp4" \
      "http://127.0.0.1:$port/v2/live/video$query" -o /dev/null &
  done
}
# many_ranges: eight requests of the programme video, each with 2,700 ranges of the whole file.
many_ranges() {
  local ranges
  curl -fsS "http://127.0.0.1:$port/media/programme.mp4" -o /dev/null
  ranges="bytes=0-$(printf ',0-%.0s' $(seq 1 2700))"
  before=$(peak_now)
  for _ in $(seq 1 8); do
    curl -s -H "Range: $ranges" "http://127.0.0.1:$port/media/programme.mp4" -o /dev/null &
  done
}
# unseen_beat_wait BUILD: how long a beat of a token the server issued waits while 16 callers send
# the heartbeat host well-formed beats of tokens never issued, one after the other.
unseen_beat_wait() {
  mkdir -p "$work/unseen"
  start_devserver "$1" "$work/unseen"
  python3 - "$port" "$heartbeat_port" "$1" << 'PYTHON'
import base64, hashlib, http.client, os, subprocess, sys, threading, time
port, heartbeat, build = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
key, iv = "a7c3e19f0b5d2486", "5e0b9d2c7a4f1863"  # the sample settings' heartbeat cipher
salt, device = "Zv7kQ2mT9xLp4RwN8bYc", "6F9619FF-8B86-D011-B42D-00C04FC964FF"
def url_safe(raw):
    return base64.b64encode(raw).decode().replace("+", "-").replace("/", "_").replace("=", "")
def beat(token):
    t = str(int(time.time()))
    report = f"7*{token}*{t}*8*ios".encode()
    report += b"\0" * (16 - len(report) % 16)
    cipher = subprocess.run(["openssl", "enc", "-aes-128-cbc", "-K", key.encode().hex(), "-iv",
                             iv.encode().hex()], input=report, capture_output=True).stdout
    return f"/hb?e={url_safe(cipher)}&t={t}&r=1"
expiry = str(int(time.time()) + 14400)
token = url_safe(hashlib.md5((salt + "/live2/zonghe.m3u8" + expiry + device).encode()).digest())
c = http.client.HTTPConnection("127.0.0.1", port)
c.request("GET", f"/live2/zonghe.m3u8?t={token}&did={device}&e={expiry}&r=1")
c.getresponse().read()
unseen = [beat(url_safe(os.urandom(16))) for _ in range(16)]
stopping = threading.Event()
def caller(path):
    while not stopping.is_set():
        try:
            c = http.client.HTTPConnection("127.0.0.1", heartbeat, timeout=30)
            c.request("GET", path)
            c.getresponse().read()
            c.close()
        except OSError:
            pass
callers = [threading.Thread(target=caller, args=(path,)) for path in unseen]
for thread in callers:
    thread.start()
time.sleep(2)
start = time.time()
c = http.client.HTTPConnection("127.0.0.1", heartbeat, timeout=60)
c.request("GET", beat(token))
answer = c.getresponse().read().decode()
waited = time.time() - start
stopping.set()
for thread in callers:
    thread.join()
print(f"  {build:<40} a heartbeat ({answer}) waited {waited:.3f} s")
PYTHON
  stop_process "$server"
  server=""
  rm -rf "$work/unseen"
}
# slow_senders PORT COUNT REQUEST INTERVAL BYTE: COUNT connections to PORT, each sending REQUEST
# and then BYTE every INTERVAL seconds for a minute (a body or a head that never ends); runs in
# the background and sets `slow`.
slow_senders() {
  python3 - "$@" << 'PYTHON' &
import socket, sys, time
port, count, request, interval, byte = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], float(sys.argv[4]), sys.argv[5]
socks = []
for _ in range(count):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(request.encode().decode("unicode_escape").encode("latin-1"))
    socks.append(s)
for step in range(int(60 / interval)):
    time.sleep(interval)
    for s in socks:
        try:
            s.sendall(byte.replace("N", str(step)).encode().decode("unicode_escape").encode("latin-1"))
        except OSError:
            pass
PYTHON
  slow=$!
}
# wait_beside_slow BUILD PORT_NAME COUNT REQUEST INTERVAL BYTE PATH WHAT: how long a request for
# PATH waits on the port that start_devserver names PORT_NAME ("port" or "heartbeat_port") while
# the slow senders above hold COUNT connections to it.
wait_beside_slow() {
  local build_dir=$1 port_name=$2 count=$3 request=$4 interval=$5 byte=$6 path=$7 what=$8
  mkdir -p "$work/slow"
  start_devserver "$build_dir" "$work/slow"
  local target=${!port_name}
  slow_senders "$target" "$count" "$request" "$interval" "$byte"
  sleep 4
  local waited
  waited=$(curl -s -o /dev/null -m 60 -w '%{time_total}' "http://127.0.0.1:$target$path" || echo "no answer in 60")
  stop_process "$slow"
  slow=""
  stop_process "$server"
  server=""
  rm -rf "$work/slow"
  printf '  %-40s %s waited %s s\n' "$build_dir" "$what" "$waited"
}
# slow_wait BUILD: a normal request beside 130 connections that each send a header line every 3 s
# (and never end their heads).
slow_wait() {
  wait_beside_slow "$1" port 130 'GET /v2/version HTTP/1.1\r\nHost: 127.0.0.1\r\n' 3 'X-Slow-N: 1\r\n' \
    /v2/version "a normal request"
}
# slow_body_wait BUILD: a normal request beside 130 connections that each send a head announcing a
# 60,000-byte form and then a byte of it a second.
slow_body_wait() {
  wait_beside_slow "$1" port 130 'POST /v2/user/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 60000\r\n\r\n' 1 'a' \
    /v2/version "a normal request"
}
# heartbeat_wait BUILD: a heartbeat beside 16 connections that each send the heartbeat host a header
# line every 3 s (and never end their heads).
heartbeat_wait() {
  wait_beside_slow "$1" heartbeat_port 16 'GET /hb HTTP/1.1\r\n' 3 'X-Slow-N: 1\r\n' \
    '/hb?e=0&t=0&r=0' "a heartbeat"
}
echo "peak memory under sixteen 48 MiB uploads without a hash:"
[ -n "${BEFORE_BUILD:-}" ] && peak_during "$BEFORE_BUILD" uploads
peak_during "$build" uploads
echo "peak memory under eight 48 MiB uploads of a reader (role 0) to live/video:"
[ -n "${BEFORE_BUILD:-}" ] && peak_during "$BEFORE_BUILD" uploads 13800000001
peak_during "$build" uploads 13800000001
echo "peak memory under eight requests at once of 2,700 ranges each (goal: +50 MiB):"
[ -n "${BEFORE_BUILD:-}" ] && peak_during "$BEFORE_BUILD" many_ranges
peak_during "$build" many_ranges
echo "130 connections sending a header line every 3 s:"
[ -n "${BEFORE_BUILD:-}" ] && slow_wait "$BEFORE_BUILD"
slow_wait "$build"
echo "130 connections sending a byte of a body a second (goal: 1 s):"
[ -n "${BEFORE_BUILD:-}" ] && slow_body_wait "$BEFORE_BUILD"
slow_body_wait "$build"
echo "16 connections sending the heartbeat host a header line every 3 s (goal: 1 s):"
[ -n "${BEFORE_BUILD:-}" ] && heartbeat_wait "$BEFORE_BUILD"
heartbeat_wait "$build"
echo "16 callers sending the heartbeat host beats of tokens never issued (goal: 1 s):"
[ -n "${BEFORE_BUILD:-}" ] && unseen_beat_wait "$BEFORE_BUILD"
unseen_beat_wait "$build"
echo "load: $(uptime)"
exit "$passed"
