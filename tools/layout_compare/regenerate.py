#!/usr/bin/python3
"""Records the golden boxes: every page of pages/*.txt is laid out by a
headless Chromium with the fixed-metric test font, and the border box of
each element with an id is written to goldens/<group>.txt, followed by the
box of each line of an inline element that spans more than one line.

    /usr/bin/python3 tools/layout_compare/regenerate.py [GROUP...]

The browser is found as $LAYOUT_COMPARE_BROWSER or as chromium on PATH;
without one the script says so and leaves the goldens as they are.
"""
import base64
import concurrent.futures
import html
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

RECORDER = """<script>
document.fonts.load('10px LayoutTest').then(function () { return document.fonts.ready; }).then(function () {
  // Under load the page may be laid out before its images arrive: the
  // img elements and the list markers' images.
  var waits = Array.prototype.map.call(document.images, function (i) {
    return i.decode().catch(function () {});
  });
  document.body.querySelectorAll('*').forEach(function (e) {
    var m = /^url\("?([^")]*)"?\)$/.exec(getComputedStyle(e).listStyleImage);
    if (m) {
      var i = new Image();
      i.src = m[1];
      waits.push(i.decode().catch(function () {}));
    }
  });
  return Promise.all(waits);
}).then(function () {
  var boxes = [];
  document.body.querySelectorAll('[id]').forEach(function (e) {
    var r = e.getBoundingClientRect();
    var display = getComputedStyle(e).display, lines = [];
    if (display === 'inline') {
      Array.prototype.forEach.call(e.getClientRects(), function (f) {
        lines.push([f.left + scrollX, f.top + scrollY, f.width, f.height]);
      });
    }
    boxes.push([e.id, display, r.left + scrollX, r.top + scrollY, r.width, r.height, lines]);
  });
  document.documentElement.setAttribute('data-boxes', JSON.stringify({
    innerWidth: innerWidth, innerHeight: innerHeight, clientWidth: document.documentElement.clientWidth,
    font: document.fonts.check('10px LayoutTest'), boxes: boxes}));
});
</script>"""


def find_browser():
    named = os.environ.get("LAYOUT_COMPARE_BROWSER")
    if named:
        return named if shutil.which(named) else None
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    return None


def read_pages(path):
    """(name, body) pairs in the format that the comparison test reads."""
    pages, name, body = [], None, []
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if line.startswith("==="):
                if name is not None:
                    pages.append((name, "\n".join(body).rstrip("\n ")))
                name, body = line[3:].strip(), []
            elif name is not None:
                body.append(line.rstrip("\r"))
    if name is not None:
        pages.append((name, "\n".join(body).rstrip("\n ")))
    return pages


def page_html(reset, body, font_face):
    # The same document as page_html() in layout_compare.cpp, with the font
    # face and the recording script added.
    return ("<!DOCTYPE html>\n<html><head><style>\n" + reset + "</style>" + font_face +
            "</head><body>\n" + body + "\n" + RECORDER + "\n</body></html>\n")


def record(browser, path, profile):
    args = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile, "--hide-scrollbars", "--window-size=800,600",
            "--virtual-time-budget=1000", "--dump-dom", "file://" + path]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        args.insert(1, "--no-sandbox")
    out = subprocess.run(args, capture_output=True, text=True, timeout=120).stdout
    start = out.find('data-boxes="')
    if start < 0:
        raise RuntimeError("no boxes recorded for " + path)
    start += len('data-boxes="')
    data = json.loads(html.unescape(out[start:out.index('"', start)]))
    if not data["font"]:
        raise RuntimeError("the test font was not used for " + path)
    if data["innerWidth"] != data["clientWidth"]:
        raise RuntimeError("a scroll bar took room in " + path)
    return data


def record_again(browser, path, profile, tries=4):
    """record(), tried again when a loaded machine's browser ran out of its
    time before the page had recorded its boxes."""
    for attempt in range(tries):
        try:
            return record(browser, path, profile)
        except RuntimeError:
            if attempt == tries - 1:
                raise
            shutil.rmtree(profile, ignore_errors=True)


def lines_of(rects):
    """The client rectangles of an inline box joined into one per line: the
    browser gives one per piece (a br, text either side of a float, hanging
    spaces), and pieces on one line share their top and height."""
    lines = []
    for x, y, w, h in rects:
        if lines and lines[-1][1] == y and lines[-1][3] == h:
            x0 = min(lines[-1][0], x)
            x1 = max(lines[-1][0] + lines[-1][2], x + w)
            lines[-1] = [x0, y, x1 - x0, h]
        else:
            lines.append([x, y, w, h])
    return lines


IMAGE_NAME = re.compile(r"image-(\d+)x(\d+)\.png")


def write_png(path, width, height):
    """A grey image of the given size, for the images that pages name as
    image-WxH.png (the comparison gives such names that size)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + b"\x80" * width for _ in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def number(v):
    text = repr(float(v))
    return text[:-2] if text.endswith(".0") else text


def main():
    browser = find_browser()
    if browser is None:
        print("regenerate.py: no browser found (install Debian's chromium or set LAYOUT_COMPARE_BROWSER); "
              "goldens left as they are")
        return 0
    import make_font

    groups = sys.argv[1:] or sorted(n[:-4] for n in os.listdir(os.path.join(HERE, "pages")) if n.endswith(".txt"))
    with open(os.path.join(HERE, "reset.css"), encoding="utf-8") as f:
        reset = f.read()
    work = tempfile.mkdtemp(prefix="layout_compare_")
    try:
        font = os.path.join(work, "LayoutTest.ttf")
        make_font.build(font)
        with open(font, "rb") as f:
            data = base64.b64encode(f.read()).decode("ascii")
        font_face = ("<style>@font-face { font-family: LayoutTest; src: url(data:font/ttf;base64,%s); }</style>"
                     % data)
        jobs = []
        for group in groups:
            for n, (name, body) in enumerate(read_pages(os.path.join(HERE, "pages", group + ".txt"))):
                path = os.path.join(work, "%s-%03d.html" % (group, n))
                with open(path, "w", encoding="utf-8") as f:
                    f.write(page_html(reset, body, font_face))
                for w, h in IMAGE_NAME.findall(body):
                    write_png(os.path.join(work, "image-%sx%s.png" % (w, h)), int(w), int(h))
                jobs.append((group, name, path, os.path.join(work, "profile-%s-%03d" % (group, n))))
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(lambda j: record_again(browser, j[2], j[3]), jobs))
        version = subprocess.run([browser, "--version"], capture_output=True, text=True).stdout.strip()
        for group in groups:
            lines = ["# Border boxes recorded by %s with the fixed-metric test font;" % version,
                     "# written by regenerate.py, do not edit."]
            for (g, name, _, _), data in zip(jobs, results):
                if g != group:
                    continue
                lines.append("=== " + name)
                lines.append("viewport %s %s" % (number(data["innerWidth"]), number(data["innerHeight"])))
                for box in data["boxes"]:
                    lines.append("box %s %s %s" % (box[0], box[1], " ".join(number(v) for v in box[2:6])))
                    per_line = lines_of(box[6])
                    if len(per_line) > 1:
                        for f in per_line:
                            lines.append("line %s" % " ".join(number(v) for v in f))
            with open(os.path.join(HERE, "goldens", group + ".txt"), "w", encoding="utf-8") as f:
                f.write("\n".join(lines) + "\n")
            print("regenerate.py: %s: %d pages" % (group, sum(1 for j in jobs if j[0] == group)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
