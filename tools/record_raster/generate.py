#!/usr/bin/python3
"""Writes many small random pages per class of painting from a grammar of
properties and values, draws each with the reference browser (as
regenerate.py records goldens) and with this engine (picture-check, as the
picture stage draws), and reports the share of differing pixels per page
and per class. Failing pages can be minimised: declarations, elements and
words are dropped while the page still differs by more than the bound.

    /usr/bin/python3 tools/record_raster/generate.py [options] [CLASS...]

    --pages N      pages per class (default 100)
    --seed S       first seed (default 1); page k of a class uses seed S + k
    --check PATH   the picture-check program
                   (default build/default/bin/picture-check)
    --minimise N   minimise up to N failing pages per class (default 0)
    --jobs N       browsers at once (default 3)
    --out DIR      keep the pages, screenshots and our pictures there
                   (DIR/CLASS/NAME.html, .golden.png, .ours.png, .side.png)
    --from DIR     check the pages and screenshots a run kept in DIR again,
                   without the browser (after a change to the engine)

A page agrees when at most 0.5% of its pixels differ (the picture stage's
measure); the summary gives the share of pages within 0.5% and within 2%.
The same seed gives the same pages.
"""
import argparse
import base64
import concurrent.futures
import importlib.util
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
# The layout comparison's modules first: its regenerate.py (the browser
# lookup) and generate.py (page trees and their reductions) share names
# with this folder's scripts, whose screenshot module is loaded by path.
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "layout_compare"))
import generate as boxgen  # noqa: E402


def _load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


shots = _load("picture_shots", os.path.join(HERE, "regenerate.py"))
El, Ids, words, px, maybe = boxgen.El, boxgen.Ids, boxgen.words, boxgen.px, boxgen.maybe

BOUND = 0.005
LOOSE = 0.02
HEAD = "<style>html { font: 16px/normal LayoutTest; color: #000 } body { margin: 0 }</style>"
SIZE = (320, 200)


def colour(r, alpha=0.0):
    if maybe(r, alpha):
        return "rgba(%d,%d,%d,%.2f)" % (r.randint(0, 255), r.randint(0, 255), r.randint(0, 255),
                                        r.choice([0.3, 0.5, 0.8]))
    return r.choice(["#c33", "#36c", "#3a3", "#fc0", "#333", "#888", "#f80", "#0cc", "#a3c",
                     "navy", "teal", "black", "#eee"])


def png_url(width, height, pixel):
    """A data URL of a small PNG: pixel(x, y) -> (r, g, b, a)."""
    rows = b"".join(b"\x00" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    return "url(data:image/png;base64,%s)" % base64.b64encode(data).decode("ascii")


IMAGES = [
    png_url(8, 8, lambda x, y: (200, 40, 40, 255) if (x < 4) != (y < 4) else (250, 230, 120, 255)),
    png_url(12, 6, lambda x, y: (40, 90, 200, 255) if y < 3 else (60, 180, 60, 255)),
    png_url(10, 10, lambda x, y: (0, 0, 0, 255) if x in (0, 9) or y in (0, 9) else (0, 0, 0, 0)),
    png_url(16, 16, lambda x, y: (x * 16, y * 16, 128, 255)),
]


def cell(r, style, children=None):
    """A box in the page's row of boxes."""
    st = {"display": "inline-block", "vertical-align": "top", "margin": "8px"}
    st.update(style)
    return El("div", st, children or [])


def size(r, style, lo=20, hi=90):
    style["width"] = px(r, lo, hi)
    style["height"] = px(r, lo, hi)


BORDER_STYLES = ["solid", "dashed", "dotted", "double", "groove", "ridge", "inset", "outset", "none"]


def radius(r):
    one = lambda: r.choice(["0", px(r, 2, 30), "%d%%" % r.randint(5, 50)])
    form = r.randint(0, 3)
    if form == 0:
        return one()
    if form == 1:
        return " ".join(one() for _ in range(4))
    if form == 2:
        return "%s / %s" % (one(), one())
    return "%s %s" % (one(), one())


def gen_borders(r, ids):
    boxes = []
    for _ in range(r.randint(1, 4)):
        st = {}
        size(r, st)
        if maybe(r, 0.5):
            st["border"] = "%s %s %s" % (px(r, 1, 12), r.choice(BORDER_STYLES), colour(r, 0.2))
        else:
            for side in ("top", "right", "bottom", "left"):
                if maybe(r, 0.85):
                    st["border-" + side] = "%s %s %s" % (px(r, 0, 12), r.choice(BORDER_STYLES), colour(r, 0.2))
        if maybe(r, 0.4):
            st["border-radius"] = radius(r)
        if maybe(r, 0.4):
            st["background"] = colour(r)
        boxes.append(cell(r, st))
    return boxes


def gradient(r):
    stops = ", ".join(colour(r, 0.2) + (" %d%%" % r.randint(0, 100) if maybe(r, 0.3) else "")
                      for _ in range(r.randint(2, 4)))
    kind = r.randint(0, 5)
    if kind == 0:
        return "linear-gradient(%s)" % stops
    if kind == 1:
        return "linear-gradient(%s, %s)" % (r.choice(["to right", "to bottom left", "45deg", "120deg", "to top"]), stops)
    if kind == 2:
        return "radial-gradient(%s)" % stops
    if kind == 3:
        return "radial-gradient(%s, %s)" % (r.choice(["circle", "closest-side", "circle at 20% 30%",
                                                      "ellipse farthest-corner"]), stops)
    if kind == 4:
        return "repeating-linear-gradient(%s, %s 0 %s, %s %s %s)" % (
            r.choice(["45deg", "to right", "90deg"]), colour(r), px(r, 3, 8), colour(r), px(r, 3, 8), px(r, 9, 20))
    return "conic-gradient(%s)" % stops


def gen_backgrounds(r, ids):
    boxes = []
    for _ in range(r.randint(1, 3)):
        st = {}
        size(r, st, 30, 100)
        if maybe(r, 0.6):
            st["padding"] = px(r, 0, 12)
        if maybe(r, 0.6):
            st["border"] = "%s %s %s" % (px(r, 1, 10), r.choice(["dashed", "dotted", "solid"]), colour(r, 0.5))
        layer = r.choice([gradient(r), r.choice(IMAGES), r.choice(IMAGES)])
        st["background-image"] = layer
        if maybe(r, 0.3):
            st["background-image"] = layer + ", " + r.choice([gradient(r), r.choice(IMAGES)])
        if maybe(r, 0.6):
            st["background-color"] = colour(r)
        if maybe(r, 0.5):
            st["background-repeat"] = r.choice(["no-repeat", "repeat-x", "repeat-y", "repeat"])
        if maybe(r, 0.5):
            st["background-position"] = r.choice(["center", "right bottom", "left top", "20% 70%",
                                                  "%s %s" % (px(r, -5, 30), px(r, -5, 30)), "center top"])
        if maybe(r, 0.4):
            st["background-size"] = r.choice(["contain", "cover", "50% 50%", "%s auto" % px(r, 4, 40),
                                              "%s %s" % (px(r, 4, 30), px(r, 4, 30)), "auto 60%"])
        if maybe(r, 0.4):
            st["background-origin"] = r.choice(["border-box", "padding-box", "content-box"])
        if maybe(r, 0.4):
            st["background-clip"] = r.choice(["border-box", "padding-box", "content-box"])
        if maybe(r, 0.25):
            st["border-radius"] = radius(r)
        boxes.append(cell(r, st))
    return boxes


def shadow(r, inset_ok=True):
    parts = [px(r, -8, 8), px(r, -8, 8)]
    if maybe(r, 0.7):
        parts.append(px(r, 0, 12))
        if maybe(r, 0.5):
            parts.append(px(r, -4, 6))
    parts.append(colour(r, 0.4))
    if inset_ok and maybe(r, 0.3):
        parts.insert(0, "inset")
    return " ".join(parts)


def gen_shadows(r, ids):
    boxes = []
    for _ in range(r.randint(1, 3)):
        st = {"margin": "16px"}
        if maybe(r, 0.7):
            size(r, st, 20, 70)
            st["box-shadow"] = ", ".join(shadow(r) for _ in range(r.randint(1, 3)))
            if maybe(r, 0.5):
                st["background"] = colour(r)
            if maybe(r, 0.4):
                st["border-radius"] = radius(r)
            if maybe(r, 0.3):
                st["border"] = "%s solid %s" % (px(r, 1, 6), colour(r))
            boxes.append(cell(r, st))
        else:
            st["font-size"] = r.choice(["16px", "20px", "24px"])
            st["text-shadow"] = ", ".join(
                " ".join([px(r, -4, 4), px(r, -4, 4)] + ([px(r, 0, 5)] if maybe(r) else []) + [colour(r, 0.3)])
                for _ in range(r.randint(1, 2)))
            if maybe(r, 0.3):
                st["color"] = colour(r)
            boxes.append(cell(r, st, [words(r, r.randint(1, 3), 2, 5)]))
    return boxes


def decoration(r):
    parts = [r.choice(["underline", "overline", "line-through", "underline overline",
                       "underline line-through", "underline"])]
    if maybe(r, 0.5):
        parts.append(r.choice(["solid", "double", "dotted", "dashed", "wavy"]))
    if maybe(r, 0.5):
        parts.append(colour(r))
    return " ".join(parts)


def gen_decorations(r, ids):
    # The widget profile breaks long words (overflow-wrap), the browser
    # does not.
    st = {"width": px(r, 120, 300), "font-size": r.choice(["12px", "16px", "16px", "20px", "25px"]),
          "line-height": r.choice(["normal", "1.5", px(r, 20, 40)]), "overflow-wrap": "normal"}
    if maybe(r, 0.5):
        st["text-decoration"] = decoration(r)
    if maybe(r, 0.3):
        st["text-decoration-thickness"] = r.choice(["1px", "3px", "0.2em", "auto", "from-font"])
    if maybe(r, 0.2):
        st["text-underline-offset"] = px(r, 0, 5)
    kids = [words(r, r.randint(0, 3), 2, 6) + " "]
    for _ in range(r.randint(1, 3)):
        ss = {}
        if maybe(r, 0.8):
            ss["text-decoration"] = decoration(r)
        if maybe(r, 0.3):
            ss["font-size"] = r.choice(["10px", "20px", "150%"])
        if maybe(r, 0.3):
            ss["color"] = colour(r)
        if maybe(r, 0.3):
            ss["padding"] = "0 %s" % px(r, 0, 8)
            ss["border"] = "%s solid %s" % (px(r, 1, 3), colour(r))
        if maybe(r, 0.2):
            ss["vertical-align"] = r.choice(["super", "sub", "middle"])
        if maybe(r, 0.2):
            ss["text-decoration-thickness"] = r.choice(["2px", "4px", "auto"])
        inner = [words(r, r.randint(1, 6), 2, 7)]
        if maybe(r, 0.3):
            inner.append(El("span", {"text-decoration": decoration(r)}, [" " + words(r, 2, 2, 5)]))
        kids.append(El(r.choice(["span", "span", "a", "b"]), ss, inner))
        kids.append(" " + words(r, r.randint(0, 3), 2, 6) + " ")
    return [El("div", st, kids, {"id": ids()})]


def gen_effects(r, ids):
    boxes = []
    for _ in range(r.randint(1, 3)):
        st = {}
        size(r, st, 30, 70)
        st["background"] = r.choice([colour(r), gradient(r)])
        if maybe(r, 0.4):
            st["border"] = "%s solid %s" % (px(r, 1, 6), colour(r))
        if maybe(r, 0.4):
            st["opacity"] = r.choice(["0.3", "0.5", "0.8"])
        if maybe(r, 0.5):
            st["transform"] = r.choice(["rotate(%ddeg)" % r.randint(-60, 60), "scale(%.1f)" % r.uniform(0.5, 1.3),
                                        "translate(%s, %s)" % (px(r, -10, 10), px(r, -10, 10)),
                                        "skewX(%ddeg)" % r.randint(-30, 30),
                                        "rotate(%ddeg) scale(0.8)" % r.randint(-45, 45)])
            if maybe(r, 0.3):
                st["transform-origin"] = r.choice(["0 0", "100% 0", "30% 70%"])
        if maybe(r, 0.5):
            st["filter"] = r.choice(["blur(%dpx)" % r.randint(1, 4), "grayscale(1)", "brightness(1.5)",
                                     "contrast(0.5)", "sepia(1)", "invert(1)", "saturate(3)",
                                     "hue-rotate(90deg)", "drop-shadow(3px 3px 2px %s)" % colour(r),
                                     "opacity(0.5)"])
        kids = []
        if maybe(r, 0.4):
            kids = [El("div", {"width": "50%", "height": "50%", "margin": px(r, 0, 10), "background": colour(r),
                               "opacity": r.choice(["1", "0.6"])}, [])]
        elif maybe(r, 0.3):
            kids = [words(r, 2, 2, 4)]
        boxes.append(cell(r, st, kids))
    return boxes


def gen_outlines(r, ids):
    boxes = []
    for _ in range(r.randint(1, 4)):
        st = {"margin": "16px"}
        size(r, st, 20, 70)
        st["outline"] = "%s %s %s" % (px(r, 1, 8), r.choice(["solid", "dashed", "dotted", "double", "groove",
                                                            "ridge", "inset", "outset"]), colour(r, 0.2))
        if maybe(r, 0.5):
            st["outline-offset"] = px(r, -6, 8)
        if maybe(r, 0.4):
            st["border-radius"] = radius(r)
        if maybe(r, 0.4):
            st["border"] = "%s solid %s" % (px(r, 1, 5), colour(r))
        if maybe(r, 0.4):
            st["background"] = colour(r)
        boxes.append(cell(r, st))
    return boxes


LIST_TYPES = ["disc", "circle", "square", "decimal", "lower-alpha", "upper-alpha", "lower-roman",
              "upper-roman", "none", "decimal-leading-zero"]


def gen_lists(r, ids):
    out = []
    for _ in range(r.randint(1, 2)):
        ls = {"margin": "4px 0", "padding-left": px(r, 20, 50)}
        if maybe(r, 0.7):
            ls["list-style-type"] = r.choice(LIST_TYPES)
        if maybe(r, 0.4):
            ls["list-style-position"] = "inside"
        if maybe(r, 0.4):
            ls["font-size"] = r.choice(["12px", "16px", "20px", "24px"])
        if maybe(r, 0.3):
            ls["color"] = colour(r)
        if maybe(r, 0.2):
            ls["line-height"] = r.choice(["1.5", px(r, 20, 32)])
        items = []
        for _ in range(r.randint(1, 3)):
            st = {}
            if maybe(r, 0.2):
                st["list-style-type"] = r.choice(LIST_TYPES)
            if maybe(r, 0.2):
                st["font-size"] = r.choice(["10px", "20px"])
            if maybe(r, 0.15):
                st["background"] = colour(r)
            items.append(El("li", st, [words(r, r.randint(1, 4), 2, 6)]))
        out.append(El(r.choice(["ul", "ol"]), ls, items, {"id": ids()}))
    return out


DOC_SHEET = (
    "<style>h1,h2{margin:.67em 0;font-weight:bold;line-height:normal} h1{font-size:2em} h2{font-size:1.5em}"
    " p,ul,ol,pre,table{margin:1em 0} ul,ol{padding-left:40px}"
    " table{border-collapse:separate;border-spacing:2px}"
    " th,td{padding:1px;border-bottom:0;vertical-align:inherit;text-align:inherit}"
    " th{font-weight:bold;color:inherit;text-align:center}"
    " pre,code{font-family:LayoutTest;font-size:inherit} pre{border-radius:0;white-space:pre;background:none;padding:0}"
    " b,strong{font-weight:bold}</style>")


def doc_block(r):
    kind = r.randint(0, 4)
    if kind == 0:
        return El("p", {"margin": px(r, 4, 10) + " 0"}, [words(r, r.randint(3, 12), 2, 8)] + (
            [" ", El("code", {"background": "#eee", "padding": "0 2px", "border-radius": "3px"}, [words(r, 1)]),
             " " + words(r, 3)] if maybe(r) else []))
    if kind == 1:
        lines = []
        for _ in range(r.randint(1, 4)):
            lines.append(r.choice(["", "\t", "\t\t", "  ", "a\t"]) + words(r, r.randint(1, 3), 1, 5) +
                         r.choice(["", "\tb", "();"]))
        st = {"background": colour(r), "padding": px(r, 2, 8), "margin": "6px 0"}
        if maybe(r, 0.5):
            st["border"] = "1px solid %s" % colour(r)
        if maybe(r, 0.4):
            st["tab-size"] = str(r.choice([2, 4, 8]))
        if maybe(r, 0.3):
            st["font-size"] = r.choice(["12px", "14px"])
        return El("pre", st, ["\n".join(lines)])
    if kind == 2:
        st = {"background": colour(r), "padding": "%s %s" % (px(r, 2, 8), px(r, 4, 12)), "margin": "6px 0"}
        if maybe(r, 0.7):
            st["border-left"] = "%s solid %s" % (px(r, 2, 6), colour(r))
        if maybe(r, 0.3):
            st["border-radius"] = px(r, 2, 6)
        return El("div", st, [El("b", {}, ["Note: "]), words(r, r.randint(2, 8), 2, 7)])
    if kind == 3:
        ts = {"border-collapse": r.choice(["collapse", "separate"]), "margin": "6px 0"}
        if maybe(r, 0.5):
            ts["width"] = "100%"
        rows = []
        for k in range(r.randint(2, 3)):
            tag = "th" if k == 0 and maybe(r, 0.7) else "td"
            cs = {"border": "1px solid %s" % colour(r), "padding": "%s %s" % (px(r, 1, 4), px(r, 2, 8))}
            if k % 2 and maybe(r, 0.5):
                cs["background"] = colour(r)
            rows.append(El("tr", {}, [El(tag, dict(cs), [words(r, r.randint(1, 2), 2, 6)])
                                      for _ in range(r.randint(2, 3))]))
        return El("table", ts, rows)
    return El(r.choice(["h1", "h2"]), {"margin": "4px 0", "font-size": r.choice(["18px", "22px"]),
                                        "border-bottom": "1px solid %s" % colour(r) if maybe(r) else "0"},
              [words(r, r.randint(1, 3), 2, 7)])


def gen_docs(r, ids):
    side_links = [El("a", {"display": "block", "color": "#36c", "text-decoration": r.choice(["none", "underline"]),
                           "padding": "2px 0"}, [words(r, 1, 3, 8)]) for _ in range(r.randint(2, 6))]
    side = El("div", {"width": px(r, 70, 110), "background": colour(r), "padding": px(r, 4, 10),
                      "font-size": r.choice(["12px", "13px", "14px"])}, side_links)
    main = El("div", {"flex": "1", "padding": "%s %s" % (px(r, 4, 10), px(r, 6, 14)), "min-width": "0"},
              [doc_block(r) for _ in range(r.randint(2, 4))])
    page = []
    if maybe(r, 0.5):
        page.append(El("div", {"background": "#333", "color": "#fff", "padding": "4px 10px", "font-size": "14px"},
                       [words(r, 2, 3, 7)]))
    if maybe(r, 0.6):
        page.append(El("div", {"display": "flex"}, [side, main]))
    else:
        side.style["float"] = "left"
        page.extend([side, main])
    return page


def gen_fragments(r, ids):
    """Inline boxes broken across lines: each fragment paints its own part of
    the background, and only the first its start edges, the last its end
    edges (box-decoration-break: slice)."""
    # The widget profile breaks long words (overflow-wrap), the browser
    # does not.
    st = {"width": px(r, 60, 200), "font-size": r.choice(["10px", "16px", "16px", "20px"]),
          "line-height": r.choice(["normal", "1.5", px(r, 18, 36)]), "overflow-wrap": "normal"}
    if maybe(r, 0.2):
        st["text-align"] = r.choice(["center", "right", "justify"])
    if maybe(r, 0.15):
        st["white-space"] = r.choice(["pre-wrap", "nowrap"])

    def inline(depth):
        ss = {}
        if maybe(r, 0.7):
            ss["background"] = r.choice([colour(r, 0.3), colour(r), gradient(r)])
        if maybe(r, 0.6):
            if maybe(r, 0.5):
                ss["border"] = "%s %s %s" % (px(r, 1, 6), r.choice(["solid", "solid", "dashed", "double"]),
                                             colour(r))
            else:
                for side in ("top", "right", "bottom", "left"):
                    if maybe(r, 0.7):
                        ss["border-" + side] = "%s solid %s" % (px(r, 0, 6), colour(r))
        if maybe(r, 0.6):
            ss["padding"] = " ".join(px(r, 0, 10) for _ in range(r.choice([1, 2, 4])))
        if maybe(r, 0.3):
            ss["margin"] = "0 %s" % px(r, 0, 10)
        if maybe(r, 0.2):
            ss["border-radius"] = px(r, 2, 8)
        if maybe(r, 0.15):
            ss["box-decoration-break"] = "slice"
        if maybe(r, 0.2):
            ss["font-size"] = r.choice(["10px", "20px", "150%"])
        # Not sub or super: how far they move a box is the user agent's.
        if maybe(r, 0.15):
            ss["vertical-align"] = r.choice(["middle", "text-top", "text-bottom"])
        # Right to left without an embedding of its own: the engine has no
        # unicode-bidi, so an embedding would reorder only the browser's
        # words. The draw stays, so that a seed gives the same page as
        # before apart from that declaration.
        if maybe(r, 0.1):
            ss["direction"] = "rtl"
        kids = [words(r, r.randint(1, 6), 2, 7)]
        if depth < 2 and maybe(r, 0.4):
            kids.append(" ")
            kids.append(inline(depth + 1))
            kids.append(" " + words(r, r.randint(0, 3), 2, 6))
        if maybe(r, 0.15):
            kids.insert(r.randint(0, len(kids)), El("br", {}, [], void=True))
        return El(r.choice(["span", "span", "b", "a"]), ss, kids)

    kids = [words(r, r.randint(0, 3), 2, 6) + " "]
    for _ in range(r.randint(1, 3)):
        kids.append(inline(0))
        kids.append(" " + words(r, r.randint(0, 3), 2, 6) + " ")
    return [El("div", st, kids, {"id": ids()})]


CLASSES = {
    "borders": gen_borders,
    "backgrounds": gen_backgrounds,
    "shadows": gen_shadows,
    "decorations": gen_decorations,
    "fragments": gen_fragments,
    "effects": gen_effects,
    "outlines": gen_outlines,
    "lists": gen_lists,
    "docs": gen_docs,
}


class Roots(list):
    """A page's top-level elements; copies are deep, as the reductions need."""

    def copy(self):
        return Roots(c.copy() if isinstance(c, El) else c for c in self)


def page_text(cls, tree):
    """The page file as the picture stage reads it."""
    w, h = (480, 320) if cls == "docs" else SIZE
    head = ("<!-- size %dx%d -->\n" % (w, h)) + (DOC_SHEET if cls == "docs" else "") + HEAD + "\n"
    return head + boxgen.page_of(tree) + "\n"


class Recorder:
    """Screenshots pages with the browser and draws them with the engine."""

    def __init__(self, browser, check, jobs, work):
        self.browser, self.check, self.jobs, self.work = browser, check, jobs, work
        self.helper = os.path.join(work, "MarvolenWidgetHelper")
        self.head = shots.font_head(work)
        self.serial = 0

    def shoot(self, folder, name, text):
        path = os.path.join(folder, name + ".browser.html")
        with open(path, "w", encoding="utf-8") as f:
            f.write(shots.browser_page(self.head, text))
        shot = os.path.join(folder, name + ".shot.png")
        profile = os.path.join(self.work, "profile-%s" % name)
        try:
            shots.shoot(self.browser, path, shot, shots.size_of(text), profile)
            width, _, rows = shots.read_png(shot)
            shots.write_png(os.path.join(folder, name + ".golden.png"), width, rows[:shots.size_of(text)[1]])
            return True
        except (RuntimeError, subprocess.TimeoutExpired, ValueError) as e:
            print("generate.py: %s: %s" % (name, e), file=sys.stderr)
            return False
        finally:
            shutil.rmtree(profile, ignore_errors=True)
            for f in (path, shot):
                if os.path.exists(f):
                    os.unlink(f)

    def run(self, pages, folder=None):
        """pages: [(name, page text)] -> {name: share} of the pages shot and
        drawn (-1 for a page not drawn)."""
        if folder is None:
            self.serial += 1
            folder = os.path.join(self.work, "batch-%06d" % self.serial)
        os.makedirs(folder, exist_ok=True)
        for name, text in pages:
            with open(os.path.join(folder, name + ".html"), "w", encoding="utf-8") as f:
                f.write(text)
        with concurrent.futures.ThreadPoolExecutor(max_workers=self.jobs) as pool:
            list(pool.map(lambda p: self.shoot(folder, *p), pages))
        result = check(self.check, folder, helper=self.helper)
        if folder.startswith(os.path.join(self.work, "batch-")):
            shutil.rmtree(folder, ignore_errors=True)
        return result


def check(program, folder, side=False, helper=None, window_height=False):
    out = subprocess.run([program] + (["--side"] if side else []) + (["--helper", helper] if helper else []) +
                         (["--window-height"] if window_height else []) +
                         [folder],
                         capture_output=True, text=True, check=True).stdout
    result = {}
    for line in out.splitlines():
        f = line.split(" ", 3)
        if f[0] == "page":
            result[f[1]] = float(f[2])
    return result


def minimise(recorder, cls, name, tree, share, rounds=40):
    """Greedy: take the first smaller page that still differs by more than
    the bound, in batches of the recorder's jobs, until none does."""
    for _ in range(rounds):
        candidates = list(boxgen.reductions(tree))
        found = None
        for start in range(0, len(candidates), recorder.jobs * 2):
            batch = candidates[start:start + recorder.jobs * 2]
            names = ["%s-m%d" % (name, i) for i in range(len(batch))]
            result = recorder.run([(n, page_text(cls, t)) for n, t in zip(names, batch)])
            for n, t in zip(names, batch):
                if result.get(n, 0) > BOUND:
                    found, share = t, result[n]
                    break
            if found is not None:
                break
        if found is None:
            return tree, share
        tree = found
    return tree, share


def report(cls, result):
    drawn = [s for s in result.values() if s >= 0]
    within = sum(1 for s in drawn if s <= BOUND)
    loose = sum(1 for s in drawn if s <= LOOSE)
    worst = max(drawn) if drawn else 0
    print("== %s: %d pages, %d within 0.5%% (%.0f%%), %d within 2%% (%.0f%%), worst %.2f%%, %d not drawn" %
          (cls, len(drawn), within, 100.0 * within / max(len(drawn), 1), loose,
           100.0 * loose / max(len(drawn), 1), worst * 100, len(result) - len(drawn)), flush=True)
    for n, s in sorted(result.items(), key=lambda kv: -kv[1]):
        if s > BOUND or s < 0:
            print("    %-28s %.2f%%" % (n, s * 100))
    return (cls, len(drawn), within, loose, worst)


def print_summary(summary):
    print("== summary")
    for cls, drawn, within, loose, worst in summary:
        print("%-12s %4d pages, %4d within 0.5%%, %4d within 2%%, worst %.2f%%" % (cls, drawn, within, loose,
                                                                                   worst * 100))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("classes", nargs="*")
    ap.add_argument("--pages", type=int, default=100)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--check", default=os.path.join(HERE, "..", "..", "build", "default", "bin", "picture-check"))
    ap.add_argument("--minimise", type=int, default=0)
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--out")
    ap.add_argument("--from", dest="again")
    a = ap.parse_args()
    classes = a.classes or list(CLASSES)
    for c in classes:
        if c not in CLASSES:
            ap.error("no class %s (classes: %s)" % (c, " ".join(CLASSES)))
    if not os.access(a.check, os.X_OK):
        print("generate.py: no %s (build the picture-check target)" % a.check)
        return 1
    if a.again:
        summary = []
        for c in classes:
            folder = os.path.join(a.again, c)
            if os.path.isdir(folder):
                summary.append(report(c, check(a.check, folder, side=True)))
        print_summary(summary)
        return 0
    browser = shots.boxes.find_browser()
    if browser is None:
        print("generate.py: no browser found (install Debian's chromium or set LAYOUT_COMPARE_BROWSER)")
        return 1
    work = tempfile.mkdtemp(prefix="picture_generate_")
    # Copies, so that a build during the run does not pull them away.
    built = os.path.dirname(os.path.abspath(a.check))
    shutil.copy(a.check, os.path.join(work, "picture-check"))
    a.check = os.path.join(work, "picture-check")
    recorder = Recorder(browser, a.check, a.jobs, work)
    shutil.copy(os.path.join(built, "MarvolenWidgetHelper"), recorder.helper)
    summary = []
    try:
        for c in classes:
            trees = {}
            for k in range(a.pages):
                r = random.Random("%s/%d" % (c, a.seed + k))
                trees["gen-%s-%d" % (c, a.seed + k)] = Roots(CLASSES[c](r, Ids()))
            pages = [(n, page_text(c, t)) for n, t in trees.items()]
            folder = os.path.join(a.out, c) if a.out else None
            result = recorder.run(pages, folder)
            summary.append(report(c, result))
            if folder:
                check(a.check, folder, side=True, helper=recorder.helper)
            failing = sorted((n for n in result if result[n] > BOUND), key=lambda n: -result[n])
            for n in failing[:a.minimise]:
                small, share = minimise(recorder, c, n, trees[n], result[n])
                print("minimised %s (%.2f%%): %s" % (n, share * 100, boxgen.page_of(small)), flush=True)
                if folder:
                    with open(os.path.join(folder, n + ".min.txt"), "w", encoding="utf-8") as f:
                        f.write(page_text(c, small))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print_summary(summary)
    return 0


if __name__ == "__main__":
    sys.exit(main())
