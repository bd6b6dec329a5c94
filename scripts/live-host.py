"""A scripted live-stream host in front of the local content server, for
scripts/channel-start-bench.sh: python3 scripts/live-host.py UPSTREAM_PORT SEGMENTS LOG [DELAY].

Serves every TV stream path the client asks for, without checking its signature:
"/live2/<key>.m3u8" is a live sliding playlist of the last four segments by the wall clock, over
the segments of SEGMENTS/index.m3u8 (an HLS playlist with its MPEG-TS files beside it, as ffmpeg
writes them) taken round, with a discontinuity at each wrap; its segments are
"/live2/<key>/<sequence>.ts" with the playlist's query, answered with byte ranges. Every stream
answer waits DELAY seconds first (default 0), the way a far host does. Every other request goes
on to the content server on UPSTREAM_PORT, which builds its addresses from the Host field and so
hands out this host's. Every request is appended to LOG as it comes, one JSON object a line:
{"t": wall-clock seconds, "method", "path" (with the query), "range" (the Range field or ""),
"stream": whether this host answered it, "peer": the client's port (one per connection)}.
Prints "listening on 127.0.0.1:PORT"."""

import json
import math
import os
import re
import sys
import threading
import time

sys.path.insert(0, "scripts")
import hosts  # noqa: E402

UPSTREAM = int(sys.argv[1])
SEGMENTS = sys.argv[2]
LOG = open(sys.argv[3], "a", buffering=1)
DELAY = float(sys.argv[4]) if len(sys.argv) > 4 else 0.0
WINDOW = 4
PLAYLIST = re.compile(r"^/live2/([^/?]+)\.m3u8(\?.*)?$")
SEGMENT = re.compile(r"^/live2/([^/?]+)/(\d+)\.ts(\?.*)?$")
LOG_LOCK = threading.Lock()


def read_loop(folder):
    """The segments of the folder's playlist: (duration, bytes) each, in order."""
    loop, duration = [], None
    with open(os.path.join(folder, "index.m3u8")) as playlist:
        for line in playlist:
            line = line.strip()
            if line.startswith("#EXTINF:"):
                duration = float(line[len("#EXTINF:"):].split(",")[0])
            elif line and not line.startswith("#") and duration is not None:
                with open(os.path.join(folder, line), "rb") as segment:
                    loop.append((duration, segment.read()))
                duration = None
    if not loop:
        sys.exit("no segments in %s" % folder)
    return loop


LOOP = read_loop(SEGMENTS)
PACE = sum(duration for duration, _ in LOOP) / len(LOOP)
TARGET = math.ceil(max(duration for duration, _ in LOOP))


def live_playlist(key, query):
    """The live window now: the last WINDOW segments that have begun, mapped onto the loop."""
    newest = int(math.floor(time.time() / PACE))
    first = newest - WINDOW + 1
    count = len(LOOP)
    lines = ["#EXTM3U", "#EXT-X-VERSION:3", "#EXT-X-TARGETDURATION:%d" % TARGET,
             "#EXT-X-MEDIA-SEQUENCE:%d" % first, "#EXT-X-DISCONTINUITY-SEQUENCE:%d" % (first // count)]
    for sequence in range(first, newest + 1):
        if sequence != first and sequence % count == 0:
            lines.append("#EXT-X-DISCONTINUITY")
        lines.append("#EXTINF:%.6f," % LOOP[sequence % count][0])
        lines.append("%s/%d.ts%s" % (key, sequence, query))
    return ("\n".join(lines) + "\n").encode()


class Handler(hosts.Handler):
    protocol_version = "HTTP/1.1"
    upstream = UPSTREAM

    def record(self, stream):
        entry = {"t": time.time(), "method": self.command, "path": self.path,
                 "range": self.headers.get("Range", ""), "stream": stream,
                 "peer": self.client_address[1]}
        with LOG_LOCK:
            LOG.write(json.dumps(entry) + "\n")

    def stream(self, head_only):
        """Answers a stream path; False when the path is none of this host's."""
        playlist = PLAYLIST.match(self.path)
        segment = SEGMENT.match(self.path)
        if not playlist and not segment:
            return False
        self.record(True)
        if DELAY > 0:
            time.sleep(DELAY)
        if playlist:
            body = live_playlist(playlist.group(1), playlist.group(2) or "")
            kind = "application/vnd.apple.mpegurl"
        else:
            body = LOOP[int(segment.group(2)) % len(LOOP)][1]
            kind = "video/mp2t"
        self.answer(body, kind, head_only)
        return True

    def answer(self, body, kind, head_only):
        status, first, last = self.send_head(len(body), kind, [("Cache-Control", "no-cache")])
        if not head_only and status != 416:
            try:
                self.wfile.write(body[first:last + 1])
            except (BrokenPipeError, ConnectionResetError):
                pass

    def forward(self):
        self.record(False)
        super().forward()

    def do_GET(self):
        if not self.stream(False):
            self.forward()

    def do_HEAD(self):
        if not self.stream(True):
            self.forward()

    def do_POST(self):
        self.forward()


hosts.serve(Handler)
