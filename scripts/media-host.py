"""A plain media host in front of the local content server, for scripts/seek-bench.sh and
scripts/long-seek-bench.sh:
python3 scripts/media-host.py UPSTREAM_PORT FILE [1.0|1.1 [VIDEO]] [--rate BYTES_PER_S]
[--delay SECONDS] [--log LOG].

Serves FILE, with byte ranges, for every programme's audio ("/media/programme.mp3" and
"/media/programme.m4a"), and VIDEO, when given, for the programme videos' MP4
("/media/programme.mp4") and the articles' video ("/media/bridge.mp4"), speaking HTTP/1.0 or 1.1
as asked, the way a small static host does; every other request goes on to the content server on
UPSTREAM_PORT, which builds its addresses from the Host field and so hands out this host's.
Prints "listening on 127.0.0.1:PORT".

A slow, far host: --rate paces what each connection sends to BYTES_PER_S (in chunks of at most
16 KiB), --delay waits SECONDS before answering each request. --log appends a line to LOG when a
media request ends: "END PATH RANGE SENT start=START status=STATUS" with the times in seconds
since the epoch, RANGE the Range field ("-" without one) and SENT the bytes of the body written to
the connection (a player that dropped the connection counts what was written until then).
"GET /media-host/sent?from=T0&to=T1" answers the media bytes written between those times (seconds
since the epoch, to the chunk) as JSON: {"bytes": N, "requests": N} (requests: those begun then)."""

import argparse
import bisect
import json
import re
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, "scripts")
import hosts  # noqa: E402

arguments = argparse.ArgumentParser(description="A plain media host for the seek benchmarks.")
arguments.add_argument("upstream", type=int)
arguments.add_argument("file")
arguments.add_argument("version", nargs="?", default="1.1", choices=("1.0", "1.1"))
arguments.add_argument("video", nargs="?")
arguments.add_argument("--rate", type=int, default=0, help="bytes a second each connection sends")
arguments.add_argument("--delay", type=float, default=0, help="seconds before each answer")
arguments.add_argument("--log", help="a file to append a line to per media request")
OPTIONS = arguments.parse_args()

UPSTREAM = OPTIONS.upstream
AUDIO = open(OPTIONS.file, "rb").read()
VERSION = OPTIONS.version
VIDEO = open(OPTIONS.video, "rb").read() if OPTIONS.video else None
RATE = OPTIONS.rate
CHUNK = max(1024, min(16384, RATE // 16)) if RATE > 0 else 65536
MEDIA = re.compile(r"^/media/(programme\.(mp3|m4a|mp4)|bridge\.mp4)(\?.*)?$")


class Ledger:
    """Every media chunk written, with when, and the media requests' lines in the log."""

    def __init__(self, path):
        self.lock = threading.Lock()
        self.times = []  # when each chunk was written, in order
        self.totals = []  # the media bytes written up to and with that chunk
        self.starts = []  # when each media request began
        self.log = open(path, "a", buffering=1) if path else None

    def wrote(self, count):
        with self.lock:
            self.times.append(time.time())
            self.totals.append((self.totals[-1] if self.totals else 0) + count)

    def began(self, at):
        with self.lock:
            bisect.insort(self.starts, at)

    def ended(self, path, asked, sent, started, status):
        if self.log:
            with self.lock:
                self.log.write("%.3f %s %s %d start=%.3f status=%d\n" % (
                    time.time(), path, asked or "-", sent, started, status))

    def between(self, first, last):
        with self.lock:
            def total(at):
                i = bisect.bisect_right(self.times, at)
                return self.totals[i - 1] if i else 0
            requests = (bisect.bisect_right(self.starts, last)
                        - bisect.bisect_left(self.starts, first))
            return {"bytes": total(last) - total(first), "requests": requests}


LEDGER = Ledger(OPTIONS.log)


class Handler(hosts.Handler):
    protocol_version = "HTTP/" + VERSION
    upstream = UPSTREAM

    def body(self):
        """The file a media path names; None when this host does not keep it."""
        return VIDEO if self.path.split("?")[0].endswith(".mp4") else AUDIO

    def send_paced(self, data, counted):
        """Writes `data` at the host's rate; the bytes written (fewer when the connection was
        dropped)."""
        view = memoryview(data)
        sent = 0
        began = time.monotonic()
        try:
            while sent < len(view):
                if RATE > 0:
                    due = began + sent / RATE
                    wait = due - time.monotonic()
                    if wait > 0:
                        time.sleep(wait)
                chunk = view[sent:sent + CHUNK]
                while chunk:
                    count = self.connection.send(chunk)
                    sent += count
                    chunk = chunk[count:]
                    if counted:
                        LEDGER.wrote(count)
        except (BrokenPipeError, ConnectionResetError, TimeoutError):
            self.close_connection = True
        return sent

    def send_body(self, data):
        self.send_paced(data, False)

    def media(self, head_only):
        started = time.time()
        LEDGER.began(started)
        body = self.body()
        status, first, last = self.send_head(len(body), "audio/mpeg")
        sent = 0
        if not head_only and status != 416:
            sent = self.send_paced(body[first:last + 1], True)
        LEDGER.ended(self.path, self.headers.get("Range", ""), sent, started, status)

    def sent(self):
        """The media bytes written between two times (GET /media-host/sent?from=T0&to=T1)."""
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        try:
            answer = LEDGER.between(float(query["from"][0]), float(query["to"][0]))
            self.send_response(200)
        except (KeyError, ValueError):
            answer = {"error": "give from=T0&to=T1, seconds since the epoch"}
            self.send_response(400)
        data = json.dumps(answer).encode()
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def answer(self, head_only):
        if self.path.startswith("/media-host/sent"):
            self.sent()
            return
        if OPTIONS.delay > 0:
            time.sleep(OPTIONS.delay)
        if MEDIA.match(self.path) and self.body() is not None:
            self.media(head_only)
        else:
            self.forward()

    def do_GET(self):
        self.answer(False)

    def do_HEAD(self):
        self.answer(True)

    def do_POST(self):
        if OPTIONS.delay > 0:
            time.sleep(OPTIONS.delay)
        self.forward()


hosts.serve(Handler)
