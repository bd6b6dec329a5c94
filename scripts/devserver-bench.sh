#!/usr/bin/env bash
# Throughput and latency of the content server beside a bare cpp-httplib server answering the
# same body. Both run on loopback; wrk loads them in turn, one after the other, PAIRS times
# (default 5) for SECONDS each (default 4), with 16 connections on 4 threads. Prints every run,
# then the median ratio of requests per second (content server / bare server) and the content
# server's median p99 and worst latency. Fails when the ratio is below 0.8 or the p99 above 3 ms.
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

command -v wrk > /dev/null || { echo "wrk is missing: apt-get install wrk (make deps)" >&2; exit 1; }
for program in devserver/zovelle-devserver devserver/zovelle-devserver-bare; do
  [ -x "$build/$program" ] || { echo "build $build/$program first" >&2; exit 1; }
done

work=$(mktemp -d)
server=""
bare=""
trap 'stop_process "$server"; stop_process "$bare"; rm -rf "$work"' EXIT

start_devserver "$build" "$work"
server_port=$port
curl -fsS "http://127.0.0.1:$server_port$path" -o "$work/body"
echo "body of $path: $(wc -c < "$work/body") bytes"

"$build/devserver/zovelle-devserver-bare" --body "$work/body" > "$work/bare.out" 2> "$work/bare.log" &
bare=$!
bare_port=""
for _ in $(seq 1 100); do
  bare_port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/bare.out" | head -n 1)
  [ -n "$bare_port" ] && break
  sleep 0.1
done
[ -n "$bare_port" ] || { echo "the bare server did not start" >&2; cat "$work/bare.log" >&2; exit 1; }
cmp -s "$work/body" <(curl -fsS "http://127.0.0.1:$bare_port$path") ||
  { echo "the two servers answer different bodies" >&2; exit 1; }

# load PORT: one wrk run; prints "<requests/s> <p99 ms> <max ms> <errors>".
to_ms() {
  awk '{ v = $1; if (v ~ /us$/) { sub(/us$/, "", v); v /= 1000 } else if (v ~ /ms$/) { sub(/ms$/, "", v) }
         else if (v ~ /s$/) { sub(/s$/, "", v); v *= 1000 } ; printf "%.3f", v }'
}
load() {
  local out
  out=$(wrk -t "$threads" -c "$connections" -d "${seconds}s" --timeout 10s --latency "http://127.0.0.1:$1$path")
  local rps p99 max errors
  rps=$(awk '/^Requests\/sec:/ { print $2 }' <<< "$out")
  p99=$(awk '$1 == "99%" { print $2 }' <<< "$out" | to_ms)
  max=$(awk '$1 == "Latency" && $2 != "Distribution" { print $4 }' <<< "$out" | to_ms)
  errors=$(awk '/Non-2xx|Socket errors/ { e = 1 } END { print e ? "errors" : "ok" }' <<< "$out")
  echo "$rps $p99 $max $errors"
}

# A short warm-up of both, then the pairs.
wrk -t 2 -c 4 -d 1s "http://127.0.0.1:$server_port$path" > /dev/null
wrk -t 2 -c 4 -d 1s "http://127.0.0.1:$bare_port$path" > /dev/null
ratios=()
p99s=()
maxes=()
for i in $(seq 1 "$pairs"); do
  read -r s_rps s_p99 s_max s_err <<< "$(load "$server_port")"
  read -r b_rps b_p99 b_max b_err <<< "$(load "$bare_port")"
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
awk -v r="$ratio" -v p="$p99" 'BEGIN { exit !(r >= 0.8 && p <= 3) }'
