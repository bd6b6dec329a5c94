"""Drags the audio programme page's slider while the programme plays, for scripts/seek-bench.sh:
python3 scripts/seek-drags.py CLIENT SETTINGS SHARE_PORT LAUNCHES DRAGS PARALLEL LABEL.

Launches the client (offscreen, with the automation interface) LAUNCHES times, PARALLEL at once,
each with a data folder of its own; opens programme 20101 of column 201 by its share link, plays
it, and makes DRAGS drags of the slider's thumb from where it stands to a point picked at random,
each over 0.6 s, as a finger would (the page pauses, seeks and plays at every step). 1.2 s after
the finger let go it reads the page: "ended" when it no longer plays (played again then), "wrong"
when its time is more than 3 s from where the finger let go (plus the 1.2 s played), "missed"
when the drag never took the thumb (the time went on from where it stood). A launch whose client
dies of a signal is a crash; the next launch goes on with the drags left. Prints one line per
launch and the sums: "LABEL: drags N, crashes N, ended N, wrong N, missed N"."""

import json
import os
import random
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error

sys.path.insert(0, "scripts")
from automation import call  # noqa: E402

CLIENT, SETTINGS, SHARE_PORT = sys.argv[1], sys.argv[2], int(sys.argv[3])
LAUNCHES, DRAGS, PARALLEL, LABEL = int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6]), sys.argv[7]
SETTLE = 1.2
TOLERANCE = 3.0


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def nodes(tree):
    yield tree
    for child in tree.get("children", []):
        yield from nodes(child)


def seconds(text):
    parts = text.split(":")
    if len(parts) != 3:
        return None
    try:
        return int(parts[0]) * 3600 + int(parts[1]) * 60 + int(parts[2])
    except ValueError:
        return None


class Page:
    def __init__(self, address):
        self.address = address

    def tree(self):
        return json.loads(call(self.address, "/tree", timeout=20))

    def by_id(self, tree, ident):
        for node in nodes(tree):
            if node.get("id") == ident:
                return node
        return None

    def read(self):
        tree = self.tree()
        current = self.by_id(tree, "audio.current")
        duration = self.by_id(tree, "audio.duration")
        pause = self.by_id(tree, "audio.pause")
        slider = self.by_id(tree, "audio.slider")
        return {
            "elapsed": seconds(current["text"]) if current else None,
            "duration": seconds(duration["text"]) if duration else None,
            "playing": bool(pause) and not pause.get("hidden"),
            "slider": slider["frame"] if slider else None,
        }

    def wait(self, done, timeout):
        until = time.monotonic() + timeout
        while time.monotonic() < until:
            try:
                state = self.read()
                if done(state):
                    return state
            except (urllib.error.URLError, KeyError, ValueError):
                pass
            time.sleep(0.1)
        return None


def launch(drags, figures, lock):
    port = free_port()
    data = tempfile.mkdtemp(prefix="seek-bench-")
    log = open(os.path.join(data, "client.log"), "w")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    process = subprocess.Popen([CLIENT, "--config", SETTINGS, "--data-dir", data,
                                "--automation", str(port)], stdout=log, stderr=log, env=env)
    page = Page("http://127.0.0.1:%d" % port)
    done = {"drags": 0, "ended": 0, "wrong": 0, "missed": 0}
    try:
        if not page.wait(lambda s: True, 60):
            raise RuntimeError("no automation interface")
        call(page.address, "/open-url", {
            "url": "https://127.0.0.1:%d/share/download?radio/20101/201" % SHARE_PORT})
        if not page.wait(lambda s: s["slider"] is not None, 30):
            raise RuntimeError("no programme page")
        call(page.address, "/tap", {"id": "audio.play"})
        state = page.wait(lambda s: s["playing"] and (s["elapsed"] or 0) >= 1
                          and (s["duration"] or 0) > 0, 30)
        if not state:
            raise RuntimeError("the programme did not play")
        duration = state["duration"]
        low, high = (5, duration - 10) if duration >= 20 else (1, duration - 2)
        for _ in range(drags):
            state = page.read()
            if not state["playing"]:
                call(page.address, "/tap", {"id": "audio.play"})
                state = page.wait(lambda s: s["playing"], 20)
                if not state:
                    raise RuntimeError("the programme did not play again")
            left, top, width, height = state["slider"]
            x = lambda t: left + 14 + (width - 28) * t / duration
            before = state["elapsed"]
            target = random.uniform(low, high)
            started = time.monotonic()
            call(page.address, "/swipe", {"from": [x(before + 0.5), top + height / 2],
                                          "to": [x(target), top + height / 2], "seconds": 0.6})
            time.sleep(SETTLE)
            after = page.read()
            done["drags"] += 1
            if not after["playing"]:
                done["ended"] += 1
            elif abs(after["elapsed"] - (target + SETTLE)) > TOLERANCE:
                went_on = before + (time.monotonic() - started)
                if abs(after["elapsed"] - went_on) <= 2 and abs(target - went_on) > TOLERANCE:
                    done["missed"] += 1
                else:
                    done["wrong"] += 1
    except (urllib.error.URLError, ConnectionError, socket.timeout, RuntimeError) as problem:
        done["problem"] = str(problem)
    # Ended by us, or on its own.
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        crashed = False
    else:
        crashed = process.returncode < 0
    with lock:
        figures.append((done, crashed, process.returncode))
        print("%s: launch %d: drags %d, ended %d, wrong %d, missed %d%s%s" % (
            LABEL, len(figures), done["drags"], done["ended"], done["wrong"], done["missed"],
            ", CRASHED (signal %d)" % -process.returncode if crashed else "",
            ", stopped: %s" % done["problem"] if "problem" in done and not crashed else ""),
            flush=True)
    log.close()
    return done["drags"]


def main():
    figures = []
    lock = threading.Lock()
    left = [LAUNCHES]

    def worker():
        while True:
            with lock:
                if left[0] == 0:
                    return
                left[0] -= 1
            launch(DRAGS, figures, lock)

    threads = [threading.Thread(target=worker) for _ in range(PARALLEL)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    total = lambda key: sum(f[0][key] for f in figures)
    print("%s: launches %d, drags %d, crashes %d, ended %d, wrong %d, missed %d" % (
        LABEL, len(figures), total("drags"), sum(1 for f in figures if f[1]), total("ended"),
        total("wrong"), total("missed")), flush=True)


main()
