#!/usr/bin/env bash
# Seeks while a programme plays: scripts/seek-bench.sh [BUILD [LAUNCHES [DRAGS]]] (BUILD: the build
# folder, default build; LAUNCHES: default 20; DRAGS per launch: default 50).
#
# Drags a programme page's slider while the programme plays (scripts/seek-drags.py says how, and
# what counts as a crash, an end, a wrong landing and a missed grab): the audio programme page's
# and the programme video page's player's (PAGES, default "audio video"; "taps" taps the video
# player's thumb instead, "column" drags a video column's episode, "article" the player embedded
# in an article), against a plain media
# host with byte ranges (scripts/media-host.py: a 60.5 s, 32 kbps MP3 and a 60 s MP4 with a key
# frame every 2 s, made here with ffmpeg; HTTP/1.1 and HTTP/1.0) and against the local content
# server's own programmes (its 10 s and 8 s samples), then switches TV channels SWITCHES times
# (default 1000) with zovelle-channel-switch-bench, and prints per page and host the launches,
# drags, crashes, ends, wrong landings and missed grabs, and the switches' exit. HOSTS picks the
# hosts (default "1.1 1.0 server"); PARALLEL clients run at once (default 4). BEFORE=path also runs
# an older client the same way, with each HTTP source named in BEFORE_SOURCES (default "curl
# soup": the other one's rank is set to none). LABEL names BUILD's client in the output (default
# "after"). RATE paces what each of the media host's connections sends to that many bytes a second
# (12288: 12 KB/s), DELAY holds each of its answers that many seconds (default neither). The long
# programme over a slow host: scripts/long-seek-bench.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
build=${1:-build}
launches=${2:-20}
drags=${3:-50}
hosts=${HOSTS:-1.1 1.0 server}
pages=${PAGES:-audio video}
parallel=${PARALLEL:-4}
switches=${SWITCHES:-1000}
before=${BEFORE:-}
before_sources=${BEFORE_SOURCES:-curl soup}
export LC_ALL=C
ulimit -c 0  # a crash is counted, not kept
require_clients "$build/zovelle" "$before"
command -v ffmpeg > /dev/null || { echo "the bench needs ffmpeg" >&2; exit 1; }

start_media_bench "$build"
ffmpeg -loglevel error -f lavfi -i "sine=frequency=330:duration=60.5" -b:a 32k "$work/programme.mp3"
ffmpeg -loglevel error -f lavfi -i "testsrc=size=320x240:rate=25:duration=60" \
  -f lavfi -i "sine=frequency=440:duration=60" -c:v libx264 -preset veryfast -g 50 \
  -keyint_min 50 -sc_threshold 0 -pix_fmt yuv420p -c:a aac -b:a 64k -movflags +faststart \
  "$work/programme.mp4"

# drag LABEL CLIENT HOST PAGE [ENV...]: the drags of one client on one page against one host.
drag() {
  local label=$1 client=$2 host=$3 page=$4
  shift 4
  local share=$port settings="$work/zovelle-$host.json"
  if [ "$host" != server ]; then
    start_host "media host" "$work/host-$host.out" scripts/media-host.py "$port" \
      "$work/programme.mp3" "$host" "$work/programme.mp4" --rate "${RATE:-0}" --delay "${DELAY:-0}"
    share=$host_port
  fi
  write_settings "$share" "$settings"
  env "$@" python3 scripts/seek-drags.py "$client" "$settings" "$share" "$launches" "$drags" \
    "$parallel" "$label $page $([ "$host" = server ] && echo "content server" || echo "HTTP/$host")" \
    "$page"
}

for page in $pages; do
  for host in $hosts; do
    drag "${LABEL:-after}" "$build/zovelle" "$host" "$page"
    if [ -n "$before" ]; then
      for source in $before_sources; do
        other=$([ "$source" = curl ] && echo souphttpsrc || echo curlhttpsrc)
        drag "before ($source)" "$before" "$host" "$page" GST_PLUGIN_FEATURE_RANK="$other:NONE"
      done
    fi
  done
done

if [ "$switches" -gt 0 ]; then
  status=0
  "$build/tests/zovelle-channel-switch-bench" "$switches" > "$work/switches.out" 2>&1 || status=$?
  echo "after: channel switches $switches: exit $status$([ $status -gt 128 ] && echo " (crashed, signal $((status - 128)))")"
  tail -n 3 "$work/switches.out"
fi
