"""Starts of a TV channel in the client and in a bare pipeline against the scripted live host, for
scripts/channel-start-bench.sh:
python3 scripts/channel-starts.py CLIENT SETTINGS HOST_PORT HOST_LOG BARE STARTS LABEL [CHANNEL].

Each start launches the client (offscreen, with the automation interface, a data folder of its
own), opens the TV tab, waits until it is idle, taps channel CHANNEL (default 0) and reads the
view tree until the player view has shown a frame ("framesShown"); then the bare pipeline BARE
(zovelle-bare-pipeline) starts the address the client played, against the same host, once in a
process of its own ("bare") and once after an unmeasured start of the same address in the same
process ("bare warm", GStreamer's libraries loaded, as in the client, whose media engine is loaded
before the tap). From the host's request log HOST_LOG (scripts/live-host.py), per start and side:
the stream requests from the tap (the bare pipeline's start) until the first frame, with the
playlists, segments, ranged requests and connections among them, the time to the first segment
request and the time to the first frame. A client's first frame is timed at the answer of the
first tree that shows it (the trees' median round trip is printed). Prints a row per start and
side and the medians of each side; with REQUESTS=1 also each of the client's requests until its
first frame (time from the tap, method, path, Range field, connection)."""

import json
import os
import shutil
import socket
import subprocess
import sys
import time
import urllib.error

sys.path.insert(0, "scripts")
from automation import Client, call, eventually, nodes, tree  # noqa: E402

CLIENT, SETTINGS, HOST_PORT, HOST_LOG, BARE = sys.argv[1:6]
HOST_PORT = int(HOST_PORT)
STARTS, LABEL = int(sys.argv[6]), sys.argv[7]
CHANNEL = int(sys.argv[8]) if len(sys.argv) > 8 else 0
FRAME_TIMEOUT = 40


def has_id(node, ident):
    return any(n.get("id") == ident for n in nodes(node))


def requests(since, until):
    """The host's stream requests from `since` to `until` (wall-clock seconds)."""
    with open(HOST_LOG) as log:
        entries = [json.loads(line) for line in log if line.strip()]
    return [e for e in entries if e["stream"] and since <= e["t"] < until]


def figures(since, frame):
    """The figures of one start: from `since` until `frame` (None: no frame)."""
    until = frame if frame is not None else time.time()
    asked = requests(since, until)
    later = requests(since, time.time() + 1)
    segments = [e for e in later if e["path"].split("?")[0].endswith(".ts")]
    return {
        "requests": len(asked),
        "playlists": sum(1 for e in asked if ".m3u8" in e["path"].split("?")[0]),
        "segments": sum(1 for e in asked if e["path"].split("?")[0].endswith(".ts")),
        "ranged": sum(1 for e in asked if e["range"]),
        "connections": len({e["peer"] for e in asked}),
        "segment": (segments[0]["t"] - since) * 1000 if segments else None,
        "frame": (frame - since) * 1000 if frame is not None else None,
    }


def client_start():
    """One start in a fresh client: its figures, the playlist address it asked for, and the
    median round trip of the trees read for its frame."""
    client = Client(CLIENT, SETTINGS, "channel-start-")
    address = client.address
    try:
        if not eventually(lambda: tree(address) is not None, 60):
            raise RuntimeError("no automation interface")
        if not eventually(lambda: not has_id(tree(address), "launchad.cover")
                          and not has_id(tree(address), "launchad.picture"), 40):
            raise RuntimeError("the launch did not end")
        if not eventually(lambda: call(address, "/tap", {"id": "tabbar.1"}) is not None, 40):
            raise RuntimeError("no TV tab")
        channel = "channel%d" % CHANNEL
        if not eventually(lambda: has_id(tree(address), channel), 40):
            raise RuntimeError("no channel grid")
        call(address, "/idle?timeout=10", timeout=20)
        tapped = time.time()
        call(address, "/tap", {"id": channel})
        frame, trips = None, []
        while time.time() - tapped < FRAME_TIMEOUT:
            asked = time.time()
            shown = tree(address)
            answered = time.time()
            trips.append(answered - asked)
            if any(n.get("class") == "MoviePlayerView" and n.get("framesShown", 0) > 0
                   for n in nodes(shown)):
                frame = answered
                break
            time.sleep(0.002)
        result = figures(tapped, frame)
        if os.environ.get("REQUESTS"):
            for e in requests(tapped, frame if frame is not None else time.time()):
                print("  %8.1f ms  %-4s %-28s %-16s conn. %d" % (
                    (e["t"] - tapped) * 1000, e["method"], e["path"].split("?")[0],
                    e["range"] or "-", e["peer"]), flush=True)
        played = [e["path"] for e in requests(tapped, time.time() + 1) if ".m3u8" in e["path"]]
        trips.sort()
        return result, (played[0] if played else None), trips[len(trips) // 2] * 1000
    finally:
        client.end()
        if os.environ.get("KEEP"):
            print("client data kept in %s" % client.data, file=sys.stderr)
        else:
            shutil.rmtree(client.data, ignore_errors=True)


def bare_start(path, warm):
    """One start of the bare pipeline: its figures and the HTTP source playbin made."""
    command = [BARE, "start"] + (["--warm"] if warm else []) + [
        "http://127.0.0.1:%d%s" % (HOST_PORT, path)]
    out = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                         timeout=180).stdout
    started, frame, source = None, None, "?"
    for line in out.splitlines():
        if line.startswith("started at "):
            started = float(line.split()[2])
        elif line.startswith("first frame after "):
            frame = float(line.split(", at ")[1].split()[0])
        elif line.startswith("source: "):
            source = line.split()[1]
    if started is None:
        raise RuntimeError("the bare pipeline did not start: %s" % out.strip())
    return figures(started, frame), source


def number(value, digits=0):
    return "-" if value is None else "%.*f" % (digits, value)


def row(side, start, f):
    counted = "%d (%d+%d, %d ranged, %d conn.)" % (f["requests"], f["playlists"], f["segments"],
                                                   f["ranged"], f["connections"])
    print("%-22s %5s  %-36s %12s %12s" % (side, start, counted, number(f["segment"]),
                                          number(f["frame"])), flush=True)


def median(values):
    values = sorted(v for v in values if v is not None)
    return values[len(values) // 2] if values else None


def main():
    sides = {LABEL + " client": [], "bare": [], "bare warm": []}
    trips, sources = [], set()
    print("%-22s %5s  %-36s %12s %12s" % ("side", "start", "requests to first frame",
                                          "1st seg. ms", "1st frame ms"), flush=True)
    for start in range(1, STARTS + 1):
        path = "/live2/zonghe.m3u8"
        try:
            result, played, trip = client_start()
            sides[LABEL + " client"].append(result)
            trips.append(trip)
            path = played or path
            row(LABEL + " client", start, result)
        except (urllib.error.URLError, ConnectionError, socket.timeout, RuntimeError) as problem:
            print("%-22s %5d  failed: %s" % (LABEL + " client", start, problem), flush=True)
        for side, warm in (("bare", False), ("bare warm", True)):
            try:
                result, source = bare_start(path, warm)
                sources.add(source)
                sides[side].append(result)
                row(side, start, result)
            except (RuntimeError, subprocess.TimeoutExpired) as problem:
                print("%-22s %5d  failed: %s" % (side, start, problem), flush=True)
    print("medians (client's frame read from trees of median round trip %s ms; bare source: %s)"
          % (number(median(trips), 1), ", ".join(sorted(sources)) or "?"))
    for side, results in sides.items():
        if not results:
            continue
        f = {key: median([r[key] for r in results])
             for key in ("requests", "playlists", "segments", "ranged", "connections", "segment",
                         "frame")}
        f["frame"] = median([r["frame"] for r in results])
        missing = sum(1 for r in results if r["frame"] is None)
        row(side + (" (%d no frame)" % missing if missing else ""), "med.", f)


main()
