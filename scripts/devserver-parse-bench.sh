#!/usr/bin/env bash
# What a long Range header and a long chunk-size line cost the content server, for the record
# (nothing fails the run). ROUNDS times (default 3), each on a fresh server: the build's server
# and, with BEFORE_BUILD=DIR, the server of another build, in turn, each first in every other
# round.
# - 128 connections at once, each asking for the programme video with an 8 KB Range header
#   (2,700 ranges): the server's peak resident memory over its resident memory before, and its
#   resident memory 3 s after the answers, with the answers' statuses and the server's threads;
# - one chunked tip-off whose chunk-size line carries a 23 MiB extension, and the same bytes as
#   a plain chunk (the tip-off with a form field of 23 MiB): the server's CPU time, the time to
#   the answer and its status.
# Each figure is printed with the load average (/proc/loadavg) taken after it.
#
#   scripts/devserver-parse-bench.sh [BUILD_DIR]
#   BEFORE_BUILD=/path/to/other/build ROUNDS=3 scripts/devserver-parse-bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
build=${1:-build}
rounds=${ROUNDS:-3}
builds=("$build")
[ -n "${BEFORE_BUILD:-}" ] && builds=("$BEFORE_BUILD" "$build")
for dir in "${builds[@]}"; do
  [ -x "$dir/devserver/zovelle-devserver" ] || { echo "build $dir/devserver/zovelle-devserver first" >&2; exit 1; }
done

work=$(mktemp -d)
server=""
trap 'stop_process "$server"; rm -rf "$work"' EXIT

# status_kib FIELD: a field of the server's /proc status, in KiB.
status_kib() {
  awk -v f="$1:" '$1 == f { print $2 }' "/proc/$server/status"
}
# cpu_ticks: the server's user and system time so far, in clock ticks.
cpu_ticks() {
  awk '{ print $14 + $15 }' "/proc/$server/stat"
}
fresh_server() {
  stop_process "$server"
  server=""
  rm -rf "$work/run"
  start_devserver "$1" "$work/run"
}

# long_ranges BUILD: 128 connections at once, each asking for the programme video with 2,700
# ranges; the answers are read once every request is sent, and the connections closed once
# every answer is read.
long_ranges() {
  fresh_server "$1"
  curl -fsS -m 120 "http://127.0.0.1:$port/media/programme.mp4" -o /dev/null  # made on first use
  local before peak threads later answers
  before=$(status_kib VmRSS)
  answers=$(python3 - "$port" "$server" << 'PYTHON'
import socket, sys
port, pid = int(sys.argv[1]), sys.argv[2]
ranges = "bytes=0-" + ",0-" * 2700
request = ("GET /media/programme.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: " + ranges +
           "\r\n\r\n").encode()
socks = [socket.create_connection(("127.0.0.1", port)) for _ in range(128)]
for s in socks:
    s.sendall(request)
statuses = {}
for s in socks:  # each answer whole, its connection kept open (and its thread with it)
    answer = b""
    while b"\r\n\r\n" not in answer:
        part = s.recv(65536)
        if not part:
            break
        answer += part
    head, _, body = answer.partition(b"\r\n\r\n")
    length = next((int(l.split(b":")[1]) for l in head.split(b"\r\n")
                   if l.lower().startswith(b"content-length:")), 0)
    while len(body) < length:
        part = s.recv(1 << 20)
        if not part:
            break
        body += part
    status = head.split(b" ", 2)[1].decode() if head else "none"
    statuses[status] = statuses.get(status, 0) + 1
with open(f"/proc/{pid}/status") as status:
    threads = next(int(l.split()[1]) for l in status if l.startswith("Threads:"))
for s in socks:
    s.close()
print(" ".join(f"{n}x{status}" for status, n in sorted(statuses.items())), threads)
PYTHON
)
  peak=$(status_kib VmHWM)
  sleep 3
  later=$(status_kib VmRSS)
  read -r statuses threads <<< "$answers"
  awk -v d="$1" -v b="$before" -v p="$peak" -v l="$later" -v s="$statuses" -v t="$threads" -v load="$(cat /proc/loadavg)" \
    'BEGIN { printf "  %-28s RSS before %4.0f MiB, peak +%4.0f MiB, RSS 3 s later +%4.0f MiB (answers %s, %d threads) | load %s\n",
             d, b / 1024, (p - b) / 1024, (l - b) / 1024, s, t, load }'
}

# chunk_line BUILD extension|plain: a tip-off sent as one chunk whose size line carries a 23 MiB
# extension, or with the same bytes in a form field of a plain chunk.
chunk_line() {
  fresh_server "$1"
  local hash before after answer
  hash=$(curl -fsS -d "phone=13800000001&password=zovelle123&pushkey=" "http://127.0.0.1:$port/v2/user/login" |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["hash"])')
  before=$(cpu_ticks)
  answer=$(python3 - "$port" "$hash" "$2" << 'PYTHON'
import socket, sys, threading, time
port, hash, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3]
filler = b"v" * (23 << 20)
fields = [("nickname", "王先生".encode()), ("location", "济南".encode()), ("body", b"chunk line"),
          ("phone", b"13800000001")]
if mode == "plain":
    fields.append(("padding", filler))
form = b"".join(b"--zzbound\r\nContent-Disposition: form-data; name=\"" + name.encode() +
                b"\"\r\n\r\n" + value + b"\r\n" for name, value in fields) + b"--zzbound--\r\n"
size = b"%x" % len(form) + (b";x=" + filler if mode == "extension" else b"")
request = (b"POST /v2/clue?hash=" + hash.encode() + b" HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           b"Transfer-Encoding: chunked\r\nContent-Type: multipart/form-data; boundary=zzbound\r\n\r\n" +
           size + b"\r\n" + form + b"\r\n0\r\n\r\n")
s = socket.create_connection(("127.0.0.1", port))
s.settimeout(600)
def send():
    try:
        s.sendall(request)
    except OSError:
        pass  # the server answered and closed before the whole request was sent
start = time.monotonic()
sender = threading.Thread(target=send)
sender.start()
answer = b""
try:
    while b"\r\n" not in answer:
        part = s.recv(65536)
        if not part:
            break
        answer += part
except OSError:
    pass
waited = time.monotonic() - start
line = answer.split(b"\r\n", 1)[0].decode() or "no answer"
s.close()
sender.join()
print(f"{len(request) / (1 << 20):.1f} {waited:.2f} {line}")
PYTHON
)
  sleep 1  # the server reads and drops what was still coming before it closes
  after=$(cpu_ticks)
  read -r mib waited line <<< "$answer"
  awk -v d="$1" -v m="$2" -v mib="$mib" -v c="$((after - before))" -v hz="$(getconf CLK_TCK)" -v w="$waited" -v a="$line" -v load="$(cat /proc/loadavg)" \
    'BEGIN { printf "  %-28s %-9s %s MiB: CPU %6.2f s, answer after %6.2f s: %s | load %s\n", d, m, mib, c / hz, w, a, load }'
}

# each FUNCTION [ARG]: FUNCTION for each build in turn, ROUNDS times, each build first in every
# other round.
each() {
  local round dir order
  for round in $(seq 1 "$rounds"); do
    order=("${builds[@]}")
    if (( round % 2 == 0 && ${#builds[@]} == 2 )); then order=("${builds[1]}" "${builds[0]}"); fi
    for dir in "${order[@]}"; do "$1" "$dir" "${2:-}"; done
  done
}

echo "128 connections at once, each asking for the programme video with an 8 KB Range header:"
each long_ranges
echo "one chunked tip-off of 23 MiB, in the extension of its chunk-size line or in its form:"
each chunk_line extension
each chunk_line plain
