"""What the benchmarks' hosts in front of the local content server share (scripts/media-host.py,
scripts/live-host.py): answers with byte ranges, the going on to the content server with every
other request, and serving on a loopback port of their own. They run from the top of the tree:
`sys.path.insert(0, "scripts")`."""

import http.client
import http.server
import re
import socketserver
import sys

HOP = {"connection", "keep-alive", "transfer-encoding", "content-length"}


class Handler(http.server.BaseHTTPRequestHandler):
    """A host's requests: quiet; what the host does not answer itself goes on to the content
    server on the port `upstream`."""
    upstream = None

    def log_message(self, *args):
        pass

    def send_body(self, data):
        """Writes an answer's body (a host may pace it)."""
        self.wfile.write(data)

    def send_head(self, size, kind, fields=()):
        """Sends the status and header of an answer of `size` bytes to the request's Range field
        (with further `fields`); the status and the first and last byte to send (416 for a range
        past the end, which has none)."""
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
                return 416, 0, -1
            status = 206
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
        else:
            status = 200
            self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Accept-Ranges", "bytes")
        for field, value in fields:
            self.send_header(field, value)
        self.send_header("Content-Length", str(last - first + 1))
        self.end_headers()
        return status, first, last

    def forward(self):
        """Asks the content server and answers with its answer."""
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length else None
        upstream = http.client.HTTPConnection("127.0.0.1", self.upstream, timeout=60)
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
        if self.command != "HEAD":
            self.send_body(data)
        upstream.close()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A player that drops a request it was reading (a seek, a channel switched, a client
        # ended): nothing to report.
        if not isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError)):
            super().handle_error(request, client_address)


def serve(handler):
    """Serves on a free loopback port, printing "listening on 127.0.0.1:PORT"."""
    server = Server(("127.0.0.1", 0), handler)
    print("listening on 127.0.0.1:%d" % server.server_address[1], flush=True)
    server.serve_forever()
