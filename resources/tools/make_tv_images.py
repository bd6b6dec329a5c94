#!/usr/bin/env python3
"""Draws the watch-TV tab's pictures into resources/images/ with the shapes of make_images.py:
the channel buttons ("zov_kds_<icon>A" normal, "...B" current: a screen with the channel's
name), the radio panel (artwork, previous / play / pause / next), the station logos
("header_<artwork>") and lock-screen artworks ("<artwork>"), the playing markers and the equaliser animation "audioGif.gif".

    python3 resources/tools/make_tv_images.py [--out DIR]
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_images as m  # noqa: E402

ORANGE, WHITE, GREY, PAPER, INK = m.ORANGE, m.WHITE, m.GREY_DARK, m.PAPER, m.INACTIVE
CHANNEL_ICONS = ["zh", "xw", "ql", "ty", "sh", "ys", "zy", "nk", "se", "gj"]
# The channels' names in the same order (the client's channel table).
CHANNEL_NAMES = ["综合频道", "新闻频道", "齐鲁频道", "体育频道", "生活频道", "影视频道", "综艺频道", "农科频道",
                 "少儿频道", "国际频道"]
STATIONS = ["xinwen", "jingji", "jiaotong", "yinyue", "wenyi", "shenghuo", "tiyu", "xiangcun", "gushi"]
# The stations' names in the same order (the client's station table).
STATION_NAMES = ["新闻广播", "经济广播", "交通广播", "音乐广播", "文艺广播", "生活广播", "体育广播", "乡村广播",
                 "故事广播"]
STATION_COLOURS = [(230, 90, 60), (240, 150, 40), (60, 150, 220), (170, 90, 200), (220, 80, 140),
                   (80, 170, 110), (40, 120, 200), (120, 160, 60), (200, 120, 60)]

def channel_button(index, current):
    """The channel's screen with its name ("综合" over "频道")."""
    c = m.Canvas(82, 110)
    face = m.box(3, 3, 76, 104, 10)
    c.fill(face, ORANGE if current else WHITE)
    if not current:
        c.fill(m.outline(m.box(3, 3, 76, 104, 10), 1.2), (225, 215, 205))
    ink = WHITE if current else ORANGE
    m.g_tv(c, 41, 34, 40, ink)
    name = CHANNEL_NAMES[index]
    m.text(c, 41, 70, name[:-2], 19, WHITE if current else GREY)
    m.text(c, 41, 91, name[-2:], 12, WHITE if current else INK)
    return c


def artwork():
    c = m.Canvas(326, 220)
    c.fill(m.box(0, 0, 326, 220, 14), PAPER)
    m.scatter(c, 7, 40, [ORANGE, (255, 200, 120), (230, 224, 216)], (2, 6), 0.5)
    c.fill(m.circle(163, 110, 70), WHITE)
    c.fill(m.outline(m.circle(163, 110, 70), 3), ORANGE)
    m.g_sound(c, 163, 110, 70, ORANGE)
    return c


def double_chevron(forward, pressed):
    c = m.Canvas(88, 74)
    colour = m.ORANGE_DARK if pressed else ORANGE
    c.fill(m.circle(44, 37, 24), colour, 0.15 if not pressed else 0.3)
    for dx in (-7, 7):
        cx = 44 + dx
        if forward:
            pts = [(cx - 5, 27), (cx + 5, 37), (cx - 5, 47)]
        else:
            pts = [(cx + 5, 27), (cx - 5, 37), (cx + 5, 47)]
        c.fill(m.polyline(pts, 3.2), colour)
    return c


def start_button(playing):
    c = m.Canvas(120, 74)
    c.fill(m.circle(60, 37, 32), ORANGE)
    (m.g_pause if playing else m.g_play)(c, 60, 37, 34, WHITE)
    return c


def station_logo(k):
    c = m.Canvas(50, 50)
    c.fill(m.circle(25, 25, 24), STATION_COLOURS[k])
    m.g_sound(c, 25, 25, 26, WHITE)
    return c


def station_artwork(k):
    """The lock screen's picture of a playing station: its logo's colour, mark and name."""
    c = m.Canvas(150, 150)
    c.fill(m.box(0, 0, 150, 150, 0), STATION_COLOURS[k])
    c.fill(m.circle(75, 62, 38), WHITE, 0.2)
    m.g_sound(c, 75, 62, 50, WHITE)
    m.text(c, 75, 122, STATION_NAMES[k], 18, WHITE)
    return c


def marker(playing):
    c = m.Canvas(30, 30)
    if playing:
        for i, h in enumerate((10, 18, 13)):
            c.fill(m.box(7 + i * 6, 22 - h, 4, h, 1), WHITE)
    else:
        c.fill(m.outline(m.circle(15, 15, 12), 1.6), INK)
        m.g_play(c, 16, 15, 12, INK)
    return c


def equaliser(frame):
    c = m.Canvas(153, 37)
    bars = 17
    for i in range(bars):
        phase = (i * 7 + frame * 5) % 12
        h = 6 + abs(6 - phase) * 4.5
        c.fill(m.box(2 + i * 9, 37 - h, 6, h, 1.5), ORANGE)
    return c


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, os.pardir, "images"))
    out = os.path.normpath(parser.parse_args().out)
    pictures = {}
    for i, key in enumerate(CHANNEL_ICONS):
        pictures["zov_kds_%sA" % key] = lambda i=i: channel_button(i, False)
        pictures["zov_kds_%sB" % key] = lambda i=i: channel_button(i, True)
    for k, key in enumerate(STATIONS):
        pictures["header_" + key] = lambda k=k: station_logo(k)
        pictures[key] = lambda k=k: station_artwork(k)
    pictures["audioplayer"] = artwork
    pictures["previousButton_a"] = lambda: double_chevron(False, False)
    pictures["previousButton_b"] = lambda: double_chevron(False, True)
    pictures["nextButton_a"] = lambda: double_chevron(True, False)
    pictures["nextButton_b"] = lambda: double_chevron(True, True)
    pictures["audioPlayButton"] = lambda: start_button(False)
    pictures["audioStopButton"] = lambda: start_button(True)
    pictures["audio_play"] = lambda: marker(True)
    pictures["audio_stop"] = lambda: marker(False)
    for name, make in sorted(pictures.items()):
        with open(os.path.join(out, name + "@2x.png"), "wb") as f:
            f.write(make().png())
    with open(os.path.join(out, "audioGif.gif"), "wb") as f:
        f.write(m.gif([equaliser(i) for i in range(12)], 8))
    print("%d pictures and 1 animation in %s" % (len(pictures), out))


if __name__ == "__main__":
    main()
