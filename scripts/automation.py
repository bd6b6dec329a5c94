"""The client's automation interface (platform/automation/AutomationServer.h), and the launching and
reading of a client through it, for the Python of the benchmark scripts, which run from the top of
the tree: `sys.path.insert(0, "scripts")`."""

import json
import os
import signal
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

# What a read of a client that is starting, busy or gone may fail with: tried again.
PASSING = (urllib.error.URLError, ConnectionError, socket.timeout, KeyError, ValueError)


def call(address, path, body=None, timeout=30):
    """The answer's bytes to a request to the interface at `address` (http://127.0.0.1:PORT):
    a POST of `body` as JSON, or a GET without one."""
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request(address + path, data=data,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=timeout) as answer:
        return answer.read()


def tree(address):
    """The client's view tree."""
    return json.loads(call(address, "/tree", timeout=20))


def nodes(tree, shown=True):
    """Every view with whether it shows (itself and every view above it neither hidden nor
    transparent) as "shown"."""
    shown = shown and not tree.get("hidden") and tree.get("alpha", 1) > 0.01
    tree["shown"] = shown
    yield tree
    for child in tree.get("children", []):
        yield from nodes(child, shown)


def seconds(text):
    """The seconds of a "h:mm:ss" time; None for anything else."""
    parts = (text or "").split(":")
    if len(parts) != 3:
        return None
    try:
        return int(parts[0]) * 3600 + int(parts[1]) * 60 + int(parts[2])
    except ValueError:
        return None


def eventually(check, timeout, pause=0.1):
    """The first answer of `check` that is not empty, asked every `pause` seconds for `timeout`
    seconds (a read that fails is asked again); None when none came."""
    until = time.monotonic() + timeout
    while time.monotonic() < until:
        try:
            answer = check()
            if answer:
                return answer
        except PASSING:
            pass
        time.sleep(pause)
    return None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Page:
    """A page of the client at `address`, whose `read` is a dict of what it shows."""

    def __init__(self, address):
        self.address = address

    def wait(self, done, timeout):
        """The first reading `done` takes within `timeout` seconds; None when none came."""
        def reading():
            state = self.read()
            return state if done(state) else None
        return eventually(reading, timeout)

    def open_share(self, port, share, opened):
        """Opens the page by its share link (`share`: "radio/20101/201") on the host on `port`
        and waits until a reading `opened` takes (30 s at most) and the page has slid in."""
        call(self.address, "/open-url", {
            "url": "https://127.0.0.1:%d/share/download?%s" % (port, share)})
        if not self.wait(opened, 30):
            raise RuntimeError("no programme page")
        call(self.address, "/idle?timeout=10")

    def open_and_play(self, timeout, ready=lambda state: True):
        """Once the client answers (60 s at most), opens the page and starts its programme (the
        page's `open` and `start`); the first reading that has played a second of a programme with
        a length and that `ready` takes, within `timeout` seconds."""
        if not self.wait(lambda state: True, 60):
            raise RuntimeError("no automation interface")
        self.open()
        self.start()
        state = self.wait(lambda s: s["playing"] and (s["elapsed"] or 0) >= 1
                          and (s["duration"] or 0) > 0 and ready(s), timeout)
        if not state:
            raise RuntimeError("the programme did not play")
        return state


class Client:
    """A client launched offscreen with the automation interface (`address`) and a data folder of
    its own (`data`, named from `prefix`), its output in the folder's client.log."""

    def __init__(self, program, settings, prefix):
        port = free_port()
        self.address = "http://127.0.0.1:%d" % port
        self.data = tempfile.mkdtemp(prefix=prefix)
        self.log = open(os.path.join(self.data, "client.log"), "w")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        self.process = subprocess.Popen([program, "--config", settings, "--data-dir", self.data,
                                         "--automation", str(port)],
                                        stdout=self.log, stderr=self.log, env=env)

    def end(self):
        """Ends the client (killed when it has not ended 20 s after being asked) and closes its log;
        whether it crashed: died of a signal other than ours (a client that was dying meanwhile
        still ends of its own signal)."""
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        return self.process.returncode < 0 and -self.process.returncode not in (signal.SIGTERM,
                                                                                signal.SIGKILL)
