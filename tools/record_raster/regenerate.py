#!/usr/bin/python3
"""Records the golden pictures: every page of pages/*.html is shown by a
headless Chromium with the fixed-metric test font at the size its first
line gives ("<!-- size 320x200 -->", else 320 x 240), and the screenshot is
written to goldens/<name>.png.

    /usr/bin/python3 tools/record_raster/regenerate.py [NAME...]

The browser is found as $LAYOUT_COMPARE_BROWSER or as chromium on PATH;
without one the script says so and leaves the goldens as they are.
"""
import base64
import concurrent.futures
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
COMPARE = os.path.join(os.path.dirname(HERE), "layout_compare")
sys.path.insert(0, COMPARE)

import regenerate as boxes  # noqa: E402  (the layout comparison's browser lookup)


def size_of(page):
    m = re.search(r"<!-- size (\d+)x(\d+)", page)
    return (int(m.group(1)), int(m.group(2))) if m else (320, 240)


def read_png(path):
    """Width, height and RGB rows of an 8-bit non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    at, idat = 8, b""
    while at < len(data):
        n = struct.unpack(">I", data[at:at + 4])[0]
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + n]
        at += 12 + n
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
    channels = {6: 4, 2: 3, 0: 1}[colour]
    raw = zlib.decompress(idat)
    row = width * channels
    rows, prev = [], bytearray(row)
    for y in range(height):
        kind = raw[y * (row + 1)]
        cur = bytearray(raw[y * (row + 1) + 1:(y + 1) * (row + 1)])
        for i in range(row):
            a = cur[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                cur[i] = (cur[i] + a) & 255
            elif kind == 2:
                cur[i] = (cur[i] + b) & 255
            elif kind == 3:
                cur[i] = (cur[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                cur[i] = (cur[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rgb = bytearray()
        for x in range(width):
            px = cur[x * channels:(x + 1) * channels]
            rgb += px[:3] if channels >= 3 else px * 3
        rows.append(bytes(rgb))
        prev = cur
    return width, height, rows


def write_png(path, width, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# A new profile's window loses some of its height to the browser's own
# bars, so the window is made taller than the page and the screenshot cut.
EXTRA_HEIGHT = 200


def browser_args(browser, profile):
    """The headless browser's command line with a new profile."""
    args = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        args.insert(1, "--no-sandbox")
    return args


def shoot(browser, path, out, size, profile, extra=EXTRA_HEIGHT):
    args = browser_args(browser, profile) + [
        "--hide-scrollbars", "--window-size=%d,%d" % (size[0], size[1] + extra), "--virtual-time-budget=1000",
        "--screenshot=" + out, "file://" + path]
    subprocess.run(args, capture_output=True, text=True, timeout=120)
    if not os.path.exists(out):
        raise RuntimeError("no screenshot of " + path)


def font_head(work):
    """The style element that gives the browser the test font (built in work)."""
    import make_font
    font = os.path.join(work, "LayoutTest.ttf")
    make_font.build(font)
    with open(font, "rb") as f:
        data = base64.b64encode(f.read()).decode("ascii")
    return ("<style>@font-face { font-family: LayoutTest; src: url(data:font/ttf;base64,%s); }"
            " html { font-family: LayoutTest }</style>" % data)


def browser_page(head, page):
    """A page file as the browser is given it."""
    return "<!DOCTYPE html>\n<html><head>" + head + "</head><body>" + page + "</body></html>\n"


def main():
    browser = boxes.find_browser()
    if browser is None:
        print("regenerate.py: no browser found (install Debian's chromium or set LAYOUT_COMPARE_BROWSER); "
              "goldens left as they are")
        return 0
    names = sys.argv[1:] or sorted(n[:-5] for n in os.listdir(os.path.join(HERE, "pages")) if n.endswith(".html"))
    work = tempfile.mkdtemp(prefix="record_raster_")
    try:
        head = font_head(work)
        jobs = []
        for name in names:
            with open(os.path.join(HERE, "pages", name + ".html"), encoding="utf-8") as f:
                page = f.read()
            path = os.path.join(work, name + ".html")
            with open(path, "w", encoding="utf-8") as f:
                f.write(browser_page(head, page))
            jobs.append((name, path, os.path.join(work, name + ".png"), size_of(page),
                         os.path.join(work, "profile-" + name)))
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            list(pool.map(lambda j: shoot(browser, j[1], j[2], j[3], j[4]), jobs))
        os.makedirs(os.path.join(HERE, "goldens"), exist_ok=True)
        for name, _, shot, size, _ in jobs:
            width, _, rows = read_png(shot)
            write_png(os.path.join(HERE, "goldens", name + ".png"), width, rows[:size[1]])
        print("regenerate.py: %d pictures" % len(jobs))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
