"""A plain media host in front of the local content server, for scripts/seek-bench.sh:
python3 scripts/media-host.py UPSTREAM_PORT FILE [1.0|1.1 [VIDEO]].

Serves FILE, with byte ranges, for every programme's audio ("/media/programme.mp3" and
"/media/programme.m4a"), and VIDEO, when given, for the programme videos' MP4
("/media/programme.mp4") and the articles' video ("/media/bridge.mp4"), speaking HTTP/1.0 or 1.1 as asked, the way a small static host does;
every other request goes on to the content server on UPSTREAM_PORT, which builds its addresses
from the Host field and so hands out this host's. Prints "listening on 127.0.0.1:PORT"."""

import http.client
import http.server
import re
import socketserver
import sys

UPSTREAM = int(sys.argv[1])
AUDIO = open(sys.argv[2], "rb").read()
VERSION = sys.argv[3] if len(sys.argv) > 3 else "1.1"
VIDEO = open(sys.argv[4], "rb").read() if len(sys.argv) > 4 else None
MEDIA = re.compile(r"^/media/(programme\.(mp3|m4a|mp4)|bridge\.mp4)(\?.*)?$")
HOP = {"connection", "keep-alive", "transfer-encoding", "content-length"}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/" + VERSION

    def log_message(self, *args):
        pass

    def body(self):
        """The file a media path names; None when this host does not keep it."""
        return VIDEO if self.path.split("?")[0].endswith(".mp4") else AUDIO

    def media(self, head_only):
        body = self.body()
        size = len(body)
        first, last = 0, size - 1
        asked = re.match(r"bytes=(\d*)-(\d*)$", self.headers.get("Range", ""))
        if asked and (asked.group(1) or asked.group(2)):
            if asked.group(1):
                first = int(asked.group(1))
                if asked.group(2):
                    last = min(int(asked.group(2)), size - 1)
            else:
                first = max(0, size - int(asked.group(2)))
            if first >= size:
                self.send_response(416)
                self.send_header("Content-Range", "bytes */%d" % size)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
        else:
            self.send_response(200)
        self.send_header("Content-Type", "audio/mpeg")
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Length", str(last - first + 1))
        self.end_headers()
        if not head_only:
            try:
                self.wfile.write(body[first:last + 1])
            except (BrokenPipeError, ConnectionResetError):
                pass

    def forward(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length else None
        upstream = http.client.HTTPConnection("127.0.0.1", UPSTREAM, timeout=60)
        headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP}
        upstream.request(self.command, self.path, body=body, headers=headers)
        answer = upstream.getresponse()
        data = answer.read()
        self.send_response(answer.status)
        for k, v in answer.getheaders():
            if k.lower() not in HOP:
                self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
        upstream.close()

    def do_GET(self):
        if MEDIA.match(self.path) and self.body() is not None:
            self.media(False)
        else:
            self.forward()

    def do_HEAD(self):
        if MEDIA.match(self.path) and self.body() is not None:
            self.media(True)
        else:
            self.forward()

    def do_POST(self):
        self.forward()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A player that seeks drops the request it was reading: nothing to report.
        if not isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError)):
            super().handle_error(request, client_address)


server = Server(("127.0.0.1", 0), Handler)
print("listening on 127.0.0.1:%d" % server.server_address[1], flush=True)
server.serve_forever()
