"""Seeks far into a long programme over a slow host, for scripts/long-seek-bench.sh:
python3 scripts/long-seek-drags.py CLIENT SETTINGS HOST_PORT SECONDS DRAGS LABEL [BARE].

Launches the client (offscreen, with the automation interface), opens the audio programme page
(programme 20101 of column 201, by its share link, served by scripts/media-host.py on HOST_PORT:
a programme of SECONDS), plays it and makes DRAGS drags of the slider's thumb from where it
stands, each over 0.6 s as a finger would, to a point picked at random between a twelfth and
five sixths of the programme (2:30 and 25:00 of 30 minutes). Per drag, from the finger's lift:
- the time until the page reads within one slider step of the target and plays on from there:
  the first reading (the tree is read every 50 ms) within a step, playing, after which the time
  goes on moving (each second shown for at most 1.3 s, no faster than the clock) until it has
  moved on by a second; a reading held longer is no playing, and the time counts from the next;
- the media bytes the host wrote between the lift and that moment (the host's ledger, to 16 KiB);
- whether the reading 1.2 s after the lift is within a step of the target (plus the 1.2 s).
One slider step is what one point of the finger's travel moves the thumb by: the slider spans the
programme's whole seconds over its width less the thumb's 28 points. A drag whose target does not
play within WAIT seconds (default 90) counts as not there, with the bytes of that time. Between
drags the host is let go quiet (no media byte for 0.5 s, at most QUIET seconds, default 8).
One launch makes all the drags; FRESH=1 launches the client anew for each drag (a player that has
read a programme up to a point finds its way within that part again from what it read: the first
seek past it is the one a listener waits for).

Then, when BARE (zovelle-bare-pipeline, tests/bench/BarePipeline.cpp) is given and the client has
ended, a bare GStreamer pipeline in a process of its own seeks to the same targets on the same
host ("BARE seek URL 1000 TARGET_MS..."): its time to play at target is the one it reports, its
bytes the host's between the seek (the report's arrival less that time) and the report.

The targets come from SEED (default 20101), so that runs compare. SEEK_DEBUG=1 prints each change
of the page's reading after a lift. Prints a line per drag and per side: "LABEL SIDE: drags N, at
target N, time to play at target median X s worst X s, fetched per seek median N KB worst N KB,
within a step at 1.2 s N"."""

import json
import math
import os
import random
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

sys.path.insert(0, "scripts")
import automation  # noqa: E402
from automation import Client, call, nodes, seconds, tree  # noqa: E402

CLIENT, SETTINGS, HOST_PORT = sys.argv[1], sys.argv[2], int(sys.argv[3])
PROGRAMME, DRAGS, LABEL = float(sys.argv[4]), int(sys.argv[5]), sys.argv[6]
BARE = sys.argv[7] if len(sys.argv) > 7 and sys.argv[7] else None
SHARE = "radio/20101/201"
SWIPE = 0.6
SETTLE = 1.2
POLL = 0.05
HELD = 1.3  # longest a second may be shown while playing (one second and a few ticks)
GRIP = 14  # half the thumb's width
WAIT = float(os.environ.get("WAIT", "90"))
QUIET = float(os.environ.get("QUIET", "8"))
SEED = int(os.environ.get("SEED", "20101"))
DEBUG = bool(os.environ.get("SEEK_DEBUG"))
FRESH = bool(os.environ.get("FRESH"))


def sent(first, last):
    """The media bytes and requests the host wrote and began between two wall-clock times."""
    url = "http://127.0.0.1:%d/media-host/sent?from=%.6f&to=%.6f" % (HOST_PORT, first, last)
    with urllib.request.urlopen(url, timeout=10) as answer:
        return json.loads(answer.read())


def wait_quiet():
    until = time.time() + QUIET
    while time.time() < until:
        now = time.time()
        if sent(now - 0.5, now)["bytes"] == 0:
            return
        time.sleep(0.1)


class AudioPage(automation.Page):
    """The audio programme page, read through the automation interface."""

    def read(self):
        found = {}
        for node in nodes(tree(self.address)):
            if node.get("id") in ("audio.current", "audio.duration", "audio.pause",
                                  "audio.slider", "audio.play"):
                found.setdefault(node["id"], node)
        pause = found.get("audio.pause")
        text = lambda ident: found[ident]["text"] if ident in found else None
        return {
            "elapsed": seconds(text("audio.current")),
            "duration": seconds(text("audio.duration")),
            "playing": bool(pause) and not pause.get("hidden"),
            "slider": found["audio.slider"]["frame"] if "audio.slider" in found else None,
            "play": "audio.play" in found,
        }

    def open(self):
        self.open_share(HOST_PORT, SHARE, lambda s: s["play"])

    def start(self):
        call(self.address, "/tap", {"id": "audio.play"})


class Landing:
    """Follows the readings after a lift: when the page first read within a step of the target
    and played on from there."""

    def __init__(self, target, step):
        self.low, self.high = math.floor(target - step), target + step
        self.run = None  # (time, reading) the current run of playing began with
        self.shown = None  # (time, reading) the reading shown now was first read
        self.held = None  # a reading held too long: no run begins with it
        self.at = None  # the lift to the landing, in seconds

    def add(self, t, state):
        e, playing = state["elapsed"], state["playing"]
        if self.at is not None:
            return
        if e is None or not playing:
            self.run = self.shown = None
            return
        if self.shown is None or e != self.shown[1]:
            self.shown = (t, e)
        if self.run is not None:
            t0, e0 = self.run
            if e < e0 or e > e0 + (t - t0) + 1.5 or t - self.shown[0] > HELD:
                if t - self.shown[0] > HELD:
                    self.held = e
                self.run = None
            elif e >= e0 + 1:
                self.at = t0
                return
        if self.run is None and e != self.held and self.low <= e <= self.high:
            self.run = (t, e)


def drag_client(targets, first=1):
    """One launch's drags, a (time or None, bytes, requests, within at 1.2 s) per target (the
    first numbered `first`), and its page's slider step (None when the page never played)."""
    client = Client(CLIENT, SETTINGS, "long-seek-bench-")
    page = AudioPage(client.address)
    results, step = [], None
    try:
        state = page.open_and_play(60, lambda s: s["slider"])
        duration = state["duration"]
        left, top, width, height = state["slider"]
        step = duration / (width - 2 * GRIP)
        if first == 1:
            print("%s client: programme %d s, slider %g points: one step %.2f s" % (
                LABEL, duration, width, step), flush=True)
        x = lambda t: left + GRIP + (width - 2 * GRIP) * t / duration
        for number, target in enumerate(targets, first):
            wait_quiet()
            state = page.read()
            if not state["playing"]:
                page.start()
                state = page.wait(lambda s: s["playing"] and s["elapsed"] is not None, 30) or state
            before = state["elapsed"] or 0
            asked = time.time()
            call(page.address, "/swipe", {"from": [x(before + 0.5), top + height / 2],
                                          "to": [x(target), top + height / 2],
                                          "seconds": SWIPE})
            lift = asked + SWIPE  # the last sample of the finger's path was due then
            landing = Landing(target, step)
            settled = None  # the reading 1.2 s after the lift, and whether it is within a step
            last_shown = None
            tick = 0
            while time.time() - lift < WAIT:
                tick += 1
                pause = lift + tick * POLL - time.time()
                if pause > 0:
                    time.sleep(pause)
                began = time.time()
                try:
                    state = page.read()
                except (urllib.error.URLError, KeyError, ValueError, socket.timeout):
                    continue
                t = (began + time.time()) / 2 - lift
                landing.add(t, state)
                shown = (state["elapsed"], state["playing"])
                if DEBUG and shown != last_shown:
                    print("  %.2f s: reads %s s%s" % (t, shown[0], "" if shown[1] else ", paused"))
                    last_shown = shown
                if settled is None and t >= SETTLE:
                    e = state["elapsed"]
                    settled = (e, state["playing"] and e is not None
                               and math.floor(target - step) <= e <= target + SETTLE + step)
                if landing.at is not None and settled is not None:
                    break
            settled = settled or (None, False)
            until = lift + (landing.at if landing.at is not None else WAIT)
            fetched = sent(lift, until)
            results.append((landing.at, fetched["bytes"], fetched["requests"], settled[1]))
            print("%s client drag %d: %d s to %.1f s: %s, fetched %d bytes in %d requests; "
                  "at 1.2 s reads %s s (%s)" % (
                      LABEL, number, before, target,
                      "playing at target after %.2f s" % landing.at if landing.at is not None
                      else "not playing at target within %.0f s (reads %s s then)" % (
                          WAIT, state["elapsed"]),
                      fetched["bytes"], fetched["requests"], settled[0],
                      "within a step" if settled[1] else "off"), flush=True)
    except (urllib.error.URLError, ConnectionError, socket.timeout, RuntimeError) as problem:
        print("%s client: stopped: %s" % (LABEL, problem), flush=True)
    if client.end():
        print("%s client: CRASHED (signal %d), log in %s" % (
            LABEL, -client.process.returncode, client.data), flush=True)
    else:
        shutil.rmtree(client.data, ignore_errors=True)
    return results, step


def seek_bare(targets, step):
    """The bare pipeline's seeks: a (time or None, bytes, requests, within at 1.2 s) per
    target."""
    url = "http://127.0.0.1:%d/media/programme.mp3" % HOST_PORT
    errors = tempfile.TemporaryFile("w+")
    process = subprocess.Popen([BARE, "seek", url, "1000"] + ["%.0f" % (t * 1000) for t in targets],
                               stdout=subprocess.PIPE, stderr=errors, text=True)
    results = []
    report = re.compile(r"^seek (\d+): (?:playing at target after ([\d.]+) ms, landed at (-?\d+) ms"
                        r"|no play within ([\d.]+) s)")
    source = "?"
    began = time.time()
    for line in process.stdout:
        now = time.time()
        line = line.strip()
        if line.startswith("source: "):
            source = line[len("source: "):]
            continue
        matched = report.match(line)
        if not matched:
            print("%s bare: %s" % (LABEL, line), flush=True)
            continue
        target = int(matched.group(1)) / 1000
        if matched.group(2):
            at = float(matched.group(2)) / 1000
            fetched = sent(now - at, now)
            landed = int(matched.group(3)) / 1000
            within = at <= SETTLE and abs(landed - target) <= step
        else:
            at, landed, within = None, None, False
            fetched = sent(now - float(matched.group(4)), now)
        results.append((at, fetched["bytes"], fetched["requests"], within))
        print("%s bare (%s) seek %d: to %.1f s: %s, fetched %d bytes in %d requests" % (
            LABEL, source, len(results), target,
            "playing at target after %.3f s, landed at %.1f s" % (at, landed) if at is not None
            else "not playing at target", fetched["bytes"], fetched["requests"]), flush=True)
    process.wait()
    if len(results) < len(targets):
        print("%s bare: %d of %d seeks reported (exit %d, %.0f s)" % (
            LABEL, len(results), len(targets), process.returncode, time.time() - began), flush=True)
        # Its errors, without the sound devices' complaints of a machine without sound.
        errors.seek(0)
        for line in errors:
            if not line.startswith(("ALSA lib", "AL lib")):
                print("%s bare: %s" % (LABEL, line.rstrip()), flush=True)
    errors.close()
    return results, source


def summary(side, results):
    """The side's line: time to play at target and bytes per seek, median and worst."""
    times = sorted(r[0] if r[0] is not None else math.inf for r in results)
    fetched = sorted(r[1] for r in results)
    seconds_text = lambda t: ">%.0f s" % WAIT if math.isinf(t) else "%.2f s" % t
    if not results:
        print("%s %s: no drags" % (LABEL, side), flush=True)
        return
    median_time = times[(len(times) - 1) // 2] if len(times) % 2 else (
        statistics.mean(times[len(times) // 2 - 1:len(times) // 2 + 1]))
    print("%s %s: drags %d, at target %d, time to play at target median %s worst %s, "
          "fetched per seek median %.0f KB worst %.0f KB, within a step at 1.2 s %d" % (
              LABEL, side, len(results), sum(1 for t in times if not math.isinf(t)),
              seconds_text(median_time), seconds_text(times[-1]),
              statistics.median(fetched) / 1024, fetched[-1] / 1024,
              sum(1 for r in results if r[3])), flush=True)


def main():
    chooser = random.Random(SEED)
    targets = [chooser.uniform(PROGRAMME / 12, PROGRAMME * 5 / 6) for _ in range(DRAGS)]
    if FRESH:
        client, step = [], None
        for number, target in enumerate(targets, 1):
            results, told = drag_client([target], number)
            client += results
            step = step or told
    else:
        client, step = drag_client(targets)
    bare, source = [], None
    if BARE:
        wait_quiet()
        # The page's step on a 375-point screen when the client never told its own.
        step = step or math.floor(PROGRAMME) / (375 - 75 - 2 * GRIP)
        bare, source = seek_bare(targets, step)
    summary("client", client)
    if BARE:
        summary("bare pipeline (%s)" % source, bare)


main()
