#!/usr/bin/env bash
# A TV channel's start: scripts/channel-start-bench.sh [BUILD [STARTS]] (BUILD: the build folder,
# default build; STARTS: default 5).
#
# Starts a channel in the client STARTS times, each in a fresh client with a data folder of its
# own, from a tap on the TV tab's channel grid (CHANNEL, default 0), and beside each the same
# signed address in the bare pipeline (zovelle-bare-pipeline, GStreamer's own HTTP source; BARE
# names it, default BUILD/tests/zovelle-bare-pipeline), cold in a process of its own and warm
# (after an unmeasured start in the same process). The streams come from a scripted live host
# (scripts/live-host.py): a live sliding playlist over four 2 s MPEG-TS segments (H.264 320x180
# and AAC, made here with ffmpeg), served for any stream path, every answer DELAY seconds late
# (default 0; 0.05 plays a far host); the client's other requests go on to the local content
# server. Prints per start and side (scripts/channel-starts.py) the stream requests until the
# first frame, the time to the first segment request and the time to the first frame, and their
# medians; REQUESTS=1 lists the client's requests too. LABEL names BUILD's client in the output
# (default the build folder's name).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
build=${1:-build}
starts=${2:-5}
bare=${BARE:-$build/tests/zovelle-bare-pipeline}
delay=${DELAY:-0}
export LC_ALL=C
require_clients "$build/zovelle"
[ -x "$bare" ] || { echo "missing $bare: build the target zovelle-bare-pipeline or set BARE" >&2; exit 1; }
command -v ffmpeg > /dev/null || { echo "the bench needs ffmpeg" >&2; exit 1; }

start_media_bench "$build"
mkdir -p "$work/segments"
ffmpeg -loglevel error -f lavfi -i "testsrc2=size=320x180:rate=25" -f lavfi -i "sine=frequency=440" \
  -t 8 -c:v libx264 -preset veryfast -g 50 -keyint_min 50 -sc_threshold 0 -pix_fmt yuv420p \
  -c:a aac -b:a 48k -ac 2 -f hls -hls_time 2 -hls_playlist_type vod \
  -hls_segment_filename "$work/segments/%d.ts" "$work/segments/index.m3u8"

start_host "live host" "$work/host.out" scripts/live-host.py "$port" "$work/segments" \
  "$work/requests.log" "$delay"
live=$host_port
write_settings "$live" "$work/zovelle.json"

echo "channel starts: $starts, channel ${CHANNEL:-0}, live host answering after ${delay} s"
python3 scripts/channel-starts.py "$build/zovelle" "$work/zovelle.json" "$live" \
  "$work/requests.log" "$bare" "$starts" "${LABEL:-$(basename "$build")}" "${CHANNEL:-0}"
