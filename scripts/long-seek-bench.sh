#!/usr/bin/env bash
# Seeks far into a long programme over a slow host: scripts/long-seek-bench.sh [BUILD [DRAGS]]
# (BUILD: the build folder, default build; DRAGS: default 10).
#
# Makes a LENGTH-second (default 1800), KBPS kbps (default 64) constant-rate MP3 of a tone with
# ffmpeg, serves it with byte ranges from scripts/media-host.py at RATE bytes a second a
# connection (default 262144), each answer DELAY seconds late (default 0), in front of BUILD's
# content server, and drags the audio programme page's slider DRAGS times to points between a
# twelfth and five sixths of the programme (scripts/long-seek-drags.py says what it measures).
# Then a bare GStreamer pipeline (BARE, default BUILD's tests/zovelle-bare-pipeline, when there;
# BARE= none) seeks to the same targets on the same host. Prints a line per drag and, per side, the
# drags, those that played at target, the median and worst time from the lift to playing at target,
# the median and worst bytes the host sent meanwhile, and the drags within a slider step 1.2 s
# after the lift. LABEL names the client in the output (default BUILD's name); SEED picks the
# targets (default 20101); HOST_LOG=path keeps the host's request log; FRESH=1 launches the client
# anew for each drag (its first seek past what it has read of the programme); SEEK_DEBUG=1 prints
# each change of the page's reading after a lift. The seek bench's own programme: LENGTH=60.5
# KBPS=32 (with RATE=12288, a host of 12 KB/s).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
build=${1:-build}
drags=${2:-10}
length=${LENGTH:-1800}
kbps=${KBPS:-64}
rate=${RATE:-262144}
delay=${DELAY:-0}
bare=${BARE-$build/tests/zovelle-bare-pipeline}
label=${LABEL:-$(basename "$build")}
export LC_ALL=C
require_clients "$build/zovelle"
command -v ffmpeg > /dev/null || { echo "the bench needs ffmpeg" >&2; exit 1; }
if [ -n "$bare" ] && [ ! -x "$bare" ]; then
  echo "no bare pipeline at $bare (build zovelle-bare-pipeline, or BARE= for none)" >&2
  exit 1
fi

start_media_bench "$build"
# HOST_LOG keeps the host's log.
finish() {
  [ -z "${HOST_LOG:-}" ] || cp "$work/host.log" "$HOST_LOG" 2>/dev/null || true
  finish_media_bench
}
trap finish EXIT

ffmpeg -loglevel error -f lavfi -i "sine=frequency=330:duration=$length" -c:a libmp3lame \
  -b:a "${kbps}k" "$work/programme.mp3"
echo "$label: programme $length s at $kbps kbps ($(stat -c %s "$work/programme.mp3") bytes)," \
  "host at $rate bytes/s a connection, $delay s late"

start_host "media host" "$work/host.out" scripts/media-host.py "$port" "$work/programme.mp3" 1.1 \
  --rate "$rate" --delay "$delay" --log "$work/host.log"
write_settings "$host_port" "$work/zovelle.json"
python3 scripts/long-seek-drags.py "$build/zovelle" "$work/zovelle.json" "$host_port" "$length" \
  "$drags" "$label" "$bare"
