"""Drags a programme page's slider while the programme plays, for scripts/seek-bench.sh:
python3 scripts/seek-drags.py CLIENT SETTINGS SHARE_PORT LAUNCHES DRAGS PARALLEL LABEL [PAGE].

Launches the client (offscreen, with the automation interface) LAUNCHES times, PARALLEL at once,
each with a data folder of its own; opens a programme, plays it, and makes DRAGS drags of the
slider's thumb from where it stands to a point picked at random, each over 0.6 s, as a finger
would. PAGE is one of:
- "audio" (the default): the audio programme page, programme 20101 of column 201 (by its share
  link), which pauses, seeks and plays at every step of a drag;
- "video": the programme video page, video 2001 (by its share link), whose player seeks where the
  finger lifts (its control bar is shown first with a tap on the picture when it has faded out);
- "taps": the same player, tapped on its thumb five times a tenth of a second apart instead of
  dragged (each tap seeks to the whole second the thumb stands on): it plays on from there;
- "column": the video column page of the TV tab's first recommended column, its second episode
  (a live-stream playlist of segments, not one file), with the same player;
- "article": the player embedded in article 1002 (by its share link), started from the poster's
  play button.
1.2 s after the finger let go it reads the page: "ended" when it no longer plays (played again
then), "wrong" when its time is more than 3 s from where the finger let go (plus the 1.2 s
played), "missed" when the drag never took the thumb (the time went on from where it stood). A
launch whose client dies of a signal is a crash; the next launch goes on with the drags left.
Prints one line per launch and the sums:
"LABEL: drags N, crashes N, ended N, wrong N, missed N"."""

import os
import random
import re
import socket
import sys
import threading
import time
import urllib.error

sys.path.insert(0, "scripts")
import automation  # noqa: E402
from automation import Client, call, nodes, seconds, tree  # noqa: E402

CLIENT, SETTINGS, SHARE_PORT = sys.argv[1], sys.argv[2], int(sys.argv[3])
LAUNCHES, DRAGS, PARALLEL, LABEL = int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6]), sys.argv[7]
PAGE = sys.argv[8] if len(sys.argv) > 8 else "audio"
SETTLE = 1.2
TOLERANCE = 3.0


class Page(automation.Page):
    """The audio programme page."""
    share = "radio/20101/201"
    play = "audio.play"

    def tree(self):
        return tree(self.address)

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
            "grip": 14,  # half the thumb's width
            "thumb": 0.5,  # where the thumb stands past the second the page shows
        }

    def is_play(self, node):
        return node.get("id") == self.play

    def open(self):
        self.open_share(SHARE_PORT, self.share,
                        lambda s: self.find(self.tree(), self.is_play) is not None)

    def start(self):
        call(self.address, "/tap", {"id": self.play})

    def find(self, tree, matches):
        for node in nodes(tree):
            if matches(node) and node["shown"]:
                return node
        return None

    def ready_to_drag(self, state):
        return state


class VideoPage(Page):
    """The programme video page: its player's slider and its "mm:ss/mm:ss" time."""
    share = "video/2001/12"
    play = "video.play"
    TIME = re.compile(r"^(\d\d):(\d\d)/(\d\d):(\d\d)$")

    def read(self):
        tree = self.tree()
        slider, clock, poster = None, None, None
        for node in nodes(tree):
            if node.get("class") == "Slider":
                slider = node
            elif self.TIME.match(node.get("text") or ""):
                clock = self.TIME.match(node["text"])
            elif self.is_play(node):
                poster = node
        elapsed = int(clock.group(1)) * 60 + int(clock.group(2)) if clock else None
        duration = int(clock.group(3)) * 60 + int(clock.group(4)) if clock else None
        return {
            "elapsed": elapsed,
            "duration": duration,
            # Ended: the poster's play button is in sight again, or the time reads nothing.
            "playing": bool(duration) and not (poster and poster["shown"] and not poster.get("covered")),
            "slider": slider["frame"] if slider else None,
            "bar": bool(slider and slider["shown"]),
            "grip": 7,
            "thumb": 0,  # the player shows and places whole seconds
        }

    def ready_to_drag(self, state):
        if state["bar"]:
            return state
        left, top, width, height = state["slider"]
        call(self.address, "/tap", {"x": left + width / 2, "y": top - 80})
        return self.wait(lambda s: s["bar"], 5) or state


class ColumnPage(VideoPage):
    """The video column page of the TV tab's first recommended column, its second episode."""
    play = "column.play"

    def open(self):
        self.tap_when_shown("tabbar.1", 40)
        # The recommended columns are further down the TV tab: the list is swiped up until the
        # first shows.
        for _ in range(10):
            try:
                call(self.address, "/tap", {"id": "recommend0"})
                break
            except urllib.error.HTTPError:
                call(self.address, "/swipe", {"from": [187, 500], "to": [187, 250], "seconds": 0.3})
                call(self.address, "/idle?timeout=10")
        else:
            raise RuntimeError("no recommended column")
        if not self.wait(lambda s: self.by_id(self.tree(), "column.episode1") is not None, 30):
            raise RuntimeError("no column page")
        call(self.address, "/idle?timeout=10")

    def start(self):
        self.tap_when_shown("column.episode1", 30)

    def tap_when_shown(self, ident, timeout):
        """Taps the view once it is there and shows (the automation interface answers 404 before)."""
        until = time.monotonic() + timeout
        while True:
            try:
                call(self.address, "/tap", {"id": ident})
                return
            except urllib.error.HTTPError as refused:
                if refused.code != 404 or time.monotonic() > until:
                    raise RuntimeError("could not tap %s: %s" % (ident, refused)) from refused
            time.sleep(0.2)


class ArticlePage(VideoPage):
    """The player embedded in article 1002, started from its poster's play button."""
    share = "article/1002/0"

    def is_play(self, node):
        return node.get("image") == "play_button"

    def start(self):
        play = self.find(self.tree(), self.is_play)
        left, top, width, height = play["frame"]
        call(self.address, "/tap", {"x": left + width / 2, "y": top + height / 2})


class TapsPage(VideoPage):
    """The programme video page's player, its thumb tapped instead of dragged."""


def launch(drags, figures, lock):
    client = Client(CLIENT, SETTINGS, "seek-bench-")
    page = {"video": VideoPage, "taps": TapsPage, "column": ColumnPage,
            "article": ArticlePage}.get(PAGE, Page)(client.address)
    done = {"drags": 0, "ended": 0, "wrong": 0, "missed": 0}
    try:
        duration = page.open_and_play(30)["duration"]
        low, high = (5, duration - 10) if duration >= 20 else (1, duration - 2)
        for _ in range(drags):
            state = page.read()
            if not state["playing"]:
                page.start()
                state = page.wait(lambda s: s["playing"] and s["slider"], 20)
                if not state:
                    raise RuntimeError("the programme did not play again")
            state = page.ready_to_drag(state)
            left, top, width, height = state["slider"]
            grip = state["grip"]
            x = lambda t: left + grip + (width - 2 * grip) * t / duration
            before = state["elapsed"]
            target = random.uniform(low, high)
            started = time.monotonic()
            if isinstance(page, TapsPage):
                # Each tap seeks to the second the thumb stands on, which goes on meanwhile.
                for _ in range(5):
                    call(page.address, "/tap", {"x": x(before + state["thumb"] + 0.5),
                                                "y": top + height / 2})
                    time.sleep(0.1)
                target = before + (time.monotonic() - started)
            else:
                call(page.address, "/swipe", {"from": [x(before + state["thumb"]),
                                                       top + height / 2],
                                              "to": [x(target), top + height / 2],
                                              "seconds": 0.6})
            time.sleep(SETTLE)
            after = page.read()
            if os.environ.get("SEEK_DEBUG"):
                print("drag from %s to %.1f: reads %s" % (before, target, after), flush=True)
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
    crashed = client.end()
    returncode = client.process.returncode
    with lock:
        figures.append((done, crashed, returncode))
        print("%s: launch %d: drags %d, ended %d, wrong %d, missed %d%s%s" % (
            LABEL, len(figures), done["drags"], done["ended"], done["wrong"], done["missed"],
            ", CRASHED (signal %d)" % -returncode if crashed else "",
            ", stopped: %s" % done["problem"] if "problem" in done and not crashed else ""),
            flush=True)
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
