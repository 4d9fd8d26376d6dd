#!/usr/bin/python3
"""Writes many small random pages per class of layout from a grammar of
properties and values, lays each out with the reference browser (as
regenerate.py records goldens) and with this engine (layout_compare_check),
and reports the boxes that differ, grouped by class. Failing pages can be
minimised: declarations, elements and words are dropped while the page
still differs (or, with --strict, while it still has the difference it
started with).

    /usr/bin/python3 tools/layout_compare/generate.py [options] [CLASS...]

    --pages N      pages per class (default 100)
    --seed S       first seed (default 1); page k of a class uses seed S + k
    --check PATH   the layout_compare_check program
                   (default build/default/bin/layout_compare_check)
    --minimise N   minimise up to N failing pages per class (default 0)
    --strict       while minimising, keep a smaller page only while the same
                   element (the first that differs) differs in the same
                   field with the same sign, ours larger or smaller
    --keep E       the same, for element E (an id) in place of the first
    --jobs N       browsers at once (default 4)
    --out DIR      keep the pages, goldens and minimised pages there
    --from DIR     check the pages and goldens a run kept in DIR again,
                   without the browser (after a change to the engine)

The same seed gives the same pages, so a run can be repeated after a change
to the engine; with --out, DIR/CLASS.txt and DIR/CLASS.golden.txt can be
checked again by layout_compare_check without the browser.
"""
import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import regenerate  # noqa: E402


# A page is a tree of elements: (tag, attributes, style, children) where a
# child is an element or a text. The minimiser works on that tree.
class El:
    def __init__(self, tag, style=None, children=None, attrs=None, void=False):
        self.tag = tag
        self.style = dict(style or {})
        self.children = list(children or [])
        self.attrs = dict(attrs or {})
        self.void = void

    def html(self):
        parts = ["<" + self.tag]
        for k, v in self.attrs.items():
            parts.append(" %s=%s" % (k, v) if v is not None else " " + k)
        if self.style:
            parts.append(' style="%s"' % ";".join("%s:%s" % kv for kv in self.style.items()))
        parts.append(">")
        if self.void:
            return "".join(parts)
        for c in self.children:
            parts.append(c.html() if isinstance(c, El) else c)
        parts.append("</%s>" % self.tag)
        return "".join(parts)

    def copy(self):
        return El(self.tag, self.style, [c.copy() if isinstance(c, El) else c for c in self.children],
                  self.attrs, self.void)


def page_of(tree):
    return tree.html() if isinstance(tree, El) else "".join(t.html() for t in tree)


class Ids:
    def __init__(self):
        self.n = 0

    def __call__(self):
        self.n += 1
        return "e%d" % self.n


def words(r, n=None, lo=1, hi=9):
    n = n if n is not None else r.randint(1, 6)
    return " ".join("".join(r.choice("abcdefghij") for _ in range(r.randint(lo, hi))) for _ in range(n))


def px(r, lo, hi):
    return "%dpx" % r.randint(lo, hi)


def maybe(r, p=0.5):
    return r.random() < p


def box_deco(r, style, pad=6, bord=4):
    if maybe(r):
        style["padding"] = " ".join(px(r, 0, pad) for _ in range(r.choice([1, 2, 4])))
    if maybe(r):
        style["border"] = "%s solid" % px(r, 1, bord)


# Automatic tables: padding and borders on cells, text of several lengths,
# widths in px and %, spacing and collapsing.
def gen_table_auto(r, ids):
    cols = r.randint(1, 4)
    rows = r.randint(1, 3)
    ts = {}
    if maybe(r, 0.6):
        ts["width"] = r.choice([px(r, 100, 500), "%d%%" % r.randint(30, 100)])
    ts["border-spacing"] = r.choice(["0", "2px", "4px", "1px 3px"])
    if maybe(r, 0.25):
        ts["border-collapse"] = "collapse"
    box_deco(r, ts, 5, 3)
    if maybe(r, 0.3):
        ts["font-size"] = r.choice(["12px", "16px", "20px"])
    trs = []
    for _ in range(rows):
        tds = []
        for _ in range(cols):
            cs = {}
            box_deco(r, cs)
            if maybe(r, 0.3):
                cs["width"] = r.choice([px(r, 10, 120), "%d%%" % r.randint(5, 60)])
            if maybe(r, 0.15):
                cs["white-space"] = "nowrap"
            if maybe(r, 0.15):
                cs["height"] = px(r, 10, 50)
            if maybe(r, 0.15):
                cs["vertical-align"] = r.choice(["top", "bottom", "baseline"])
            text = words(r, r.choice([1, 1, 2, 3, 8, 15]))
            tds.append(El(r.choice(["td", "td", "th"]), cs, [text], {"id": ids()}))
        trs.append(El("tr", {}, tds))
    table = El("table", ts, trs, {"id": ids()})
    if maybe(r, 0.5):
        return El("div", {"width": px(r, 150, 600)}, [table])
    return table


# Fixed tables: percentages and pixels on the first row's cells and on
# columns, rows of several lines, padding and borders.
def gen_table_fixed(r, ids):
    cols = r.randint(1, 4)
    rows = r.randint(1, 3)
    ts = {"table-layout": "fixed"}
    ts["width"] = r.choice([px(r, 100, 600), "%d%%" % r.randint(30, 100), px(r, 100, 600)])
    if maybe(r, 0.1):
        del ts["width"]
    ts["border-spacing"] = r.choice(["0", "2px", "3px"])
    if maybe(r, 0.2):
        ts["border-collapse"] = "collapse"
    box_deco(r, ts, 5, 3)
    if maybe(r, 0.3):
        ts["font-size"] = r.choice(["12px", "16px", "20px"])
    if maybe(r, 0.2):
        ts["line-height"] = px(r, 12, 24)
    children = []
    if maybe(r, 0.3):
        for _ in range(r.randint(1, cols)):
            st = {}
            if maybe(r, 0.7):
                st["width"] = r.choice([px(r, 10, 150), "%d%%" % r.randint(5, 50)])
            children.append(El("col", st, void=True))
    for k in range(rows):
        tds = []
        for _ in range(cols):
            cs = {}
            box_deco(r, cs)
            if k == 0 and maybe(r, 0.5):
                cs["width"] = r.choice([px(r, 10, 150), "%d%%" % r.randint(5, 50)])
            if maybe(r, 0.1):
                cs["height"] = px(r, 10, 50)
            lines = [words(r, r.choice([1, 1, 2, 5]))]
            for _ in range(r.choice([0, 0, 1, 2])):
                lines += [El("br", void=True), words(r, 1)]
            tds.append(El("td", cs, lines, {"id": ids()}))
        st = {}
        if maybe(r, 0.1):
            st["height"] = px(r, 20, 60)
        children.append(El("tr", st, tds))
    table = El("table", ts, children, {"id": ids()})
    if maybe(r, 0.4):
        return El("div", {"width": px(r, 200, 600)}, [table])
    return table


# Flex containers: items sized by their text, wrapping, align-content and
# align-items, gaps, padding and borders, column direction.
def gen_flex(r, ids):
    cs = {"display": r.choice(["flex", "flex", "inline-flex"])}
    if maybe(r, 0.3):
        cs["flex-direction"] = r.choice(["column", "row-reverse", "column-reverse"])
    if maybe(r, 0.6):
        cs["flex-wrap"] = r.choice(["wrap", "wrap", "wrap-reverse"])
    if maybe(r, 0.6):
        cs["align-content"] = r.choice(["flex-start", "flex-end", "center", "space-between",
                                        "space-around", "space-evenly", "stretch"])
    if maybe(r, 0.4):
        cs["align-items"] = r.choice(["flex-start", "flex-end", "center", "baseline", "stretch"])
    if maybe(r, 0.3):
        cs["justify-content"] = r.choice(["flex-start", "flex-end", "center", "space-between",
                                          "space-around"])
    if maybe(r, 0.7):
        cs["width"] = px(r, 80, 400)
    if maybe(r, 0.5):
        cs["height"] = px(r, 40, 200)
    if maybe(r, 0.3):
        cs["gap"] = r.choice([px(r, 1, 10), "%s %s" % (px(r, 0, 8), px(r, 0, 8))])
    box_deco(r, cs, 6, 3)
    items = []
    for _ in range(r.randint(1, 6)):
        st = {}
        box_deco(r, st, 5, 2)
        if maybe(r, 0.3):
            st["flex"] = r.choice(["1", "auto", "none", "0 1 auto", "1 1 0", "2"])
        if maybe(r, 0.2):
            st["width"] = px(r, 10, 100)
        if maybe(r, 0.15):
            st["min-width"] = r.choice(["0", px(r, 10, 60)])
        if maybe(r, 0.15):
            st["max-width"] = px(r, 20, 100)
        if maybe(r, 0.2):
            st["font-size"] = r.choice(["8px", "14px", "20px"])
        if maybe(r, 0.15):
            st["align-self"] = r.choice(["flex-start", "center", "flex-end", "stretch", "baseline"])
        if maybe(r, 0.15):
            st["margin"] = px(r, 0, 8)
        kids = [words(r, r.choice([1, 2, 3, 6]))]
        if maybe(r, 0.15):
            kids = [El("span", {"font-size": r.choice(["16px", "6px"])}, [words(r, 1)]), " " + kids[0]]
        items.append(El("div", st, kids, {"id": ids()}))
    box = El("div", cs, items, {"id": ids()})
    if cs["display"] == "inline-flex" or maybe(r, 0.3):
        return El("div", {"width": px(r, 150, 500)}, ["aa ", box, " bb"])
    return box


# vertical-align in lines of mixed font sizes, line heights, lengths and
# percentages, on inline boxes and inline-blocks.
VALIGNS = ["baseline", "middle", "top", "bottom", "text-top", "text-bottom", "sub", "super"]


def gen_valign(r, ids):
    ps = {"width": px(r, 150, 400)}
    if maybe(r, 0.5):
        ps["font-size"] = r.choice(["10px", "12px", "16px", "20px", "24px"])
    if maybe(r, 0.4):
        ps["line-height"] = r.choice([px(r, 8, 40), "1", "1.5", "2", "normal"])
    kids = [words(r, r.randint(0, 2), 1, 4) + " "]
    for _ in range(r.randint(1, 4)):
        st = {}
        va = r.choice(VALIGNS[:6] + ["len", "pct"])  # sub and super are left open
        if va == "len":
            va = r.choice([px(r, -10, 10), "%dem" % r.randint(-1, 1), "0.5em"])
        elif va == "pct":
            va = "%d%%" % r.choice([-50, -20, 10, 25, 50, 100])
        st["vertical-align"] = va
        if maybe(r, 0.7):
            st["font-size"] = r.choice(["6px", "8px", "14px", "18px", "24px", "30px"])
        if maybe(r, 0.3):
            st["line-height"] = r.choice([px(r, 5, 40), "1", "2"])
        if maybe(r, 0.3):
            st["display"] = "inline-block"
            if maybe(r):
                st["height"] = px(r, 5, 30)
        if maybe(r, 0.2):
            st["padding"] = "%s 0" % px(r, 1, 5)
        inner = [words(r, r.randint(1, 2), 1, 4)]
        if maybe(r, 0.2):
            inner.append(El("span", {"vertical-align": r.choice(VALIGNS[:6]),
                                     "font-size": r.choice(["8px", "20px"])}, ["q"], {"id": ids()}))
        kids.append(El("span", st, inner, {"id": ids()}))
        kids.append(" " + words(r, r.randint(0, 2), 1, 4) + " ")
    return El("div", ps, kids, {"id": ids()})


# Preserved white space that wraps (pre-wrap, break-spaces, pre-line),
# trailing and leading spaces, newlines after spaces, tabs, soft hyphens.
def gen_spaces(r, ids):
    ps = {"width": px(r, 30, 200), "white-space": r.choice(["pre-wrap", "break-spaces", "pre-line",
                                                            "normal", "pre-wrap"])}
    # Soft hyphens break as the initial hyphens value (manual) says; no other
    # value is written. The draws stay, so that a seed gives the pages it gave.
    if maybe(r, 0.3):
        r.choice(["manual", "none", "manual"])
    if maybe(r, 0.2):
        ps["font-size"] = r.choice(["12px", "16px"])
    if maybe(r, 0.2):
        ps["tab-size"] = str(r.randint(1, 8))
    if maybe(r, 0.2):
        ps["text-align"] = r.choice(["right", "center", "justify"])
    pieces = []
    for _ in range(r.randint(2, 10)):
        k = r.random()
        if k < 0.45:
            w = words(r, 1, 1, 9)
            if maybe(r, 0.3) and len(w) > 2:
                at = r.randint(1, len(w) - 1)
                w = w[:at] + "&shy;" + w[at:]
            pieces.append(w)
        elif k < 0.75:
            pieces.append(" " * r.randint(1, 5))
        elif k < 0.85:
            pieces.append(" \n" if maybe(r) else "\n")
        elif k < 0.9:
            pieces.append("\t")
        else:
            pieces.append(El("span", {"font-size": r.choice(["16px", "6px"])}, [words(r, 1, 1, 5) + " "],
                             {"id": ids()}))
    return El("div", ps, pieces, {"id": ids()})


# word-break: break-all and overflow-wrap, in blocks and inline boxes.
def gen_break_all(r, ids):
    ps = {"width": px(r, 20, 150)}
    k = r.random()
    if k < 0.7:
        ps["word-break"] = "break-all"
    elif k < 0.85:
        ps["overflow-wrap"] = r.choice(["break-word", "anywhere"])
    else:
        ps["word-break"] = "break-word"
    if maybe(r, 0.2):
        ps["white-space"] = r.choice(["pre-wrap", "nowrap", "break-spaces"])
    if maybe(r, 0.2):
        ps["text-align"] = r.choice(["right", "center"])
    kids = []
    for _ in range(r.randint(1, 5)):
        w = words(r, r.randint(1, 3), 1, 20)
        if maybe(r, 0.3):
            st = {}
            if maybe(r):
                st["padding"] = "0 %s" % px(r, 1, 6)
            if maybe(r):
                st["font-size"] = r.choice(["16px", "6px"])
            if maybe(r, 0.3):
                st["word-break"] = "normal"
            kids.append(El("span", st, [w], {"id": ids()}))
        else:
            kids.append(w)
        kids.append(r.choice([" ", " ", "-", ""]))
    return El("div", ps, kids, {"id": ids()})


# Lists with markers inside and outside, marker kinds, font sizes, items
# holding blocks, line heights, text-indent.
def gen_list_inside(r, ids):
    ls = {"width": px(r, 60, 300), "list-style-position": r.choice(["inside", "inside", "outside"])}
    if maybe(r, 0.6):
        ls["list-style-type"] = r.choice(["disc", "circle", "square", "decimal", "lower-alpha",
                                          "upper-roman", "none"])
    if maybe(r, 0.3):
        ls["font-size"] = r.choice(["12px", "16px", "20px"])
    if maybe(r, 0.2):
        ls["line-height"] = r.choice([px(r, 12, 30), "1.5"])
    if ls["list-style-position"] == "outside" or maybe(r, 0.3):
        ls["padding-left"] = px(r, 0, 40)
    items = []
    for _ in range(r.randint(1, 4)):
        st = {}
        if maybe(r, 0.2):
            st["font-size"] = r.choice(["8px", "14px", "24px"])
        if maybe(r, 0.15):
            st["text-indent"] = px(r, -5, 15)
        if maybe(r, 0.15):
            st["list-style-position"] = r.choice(["inside", "outside"])
        if maybe(r, 0.15):
            st["padding"] = px(r, 1, 5)
        kids = [words(r, r.choice([1, 2, 5, 10]))]
        if maybe(r, 0.25):
            kids = [El(r.choice(["div", "p"]), {}, [words(r, 2)], {"id": ids()})] + \
                (["tail"] if maybe(r) else [])
        if maybe(r, 0.1):
            kids = []
        st["display"] = "list-item"
        items.append(El("li", st, kids, {"id": ids()}))
    return El(r.choice(["ul", "ol"]), ls, items, {"id": ids()})


# Lists: marker positions and kinds, marker images of several sizes, font
# sizes on the list and its items, nested lists, items holding blocks. The
# reset sheet makes li a block, so each item says it is a list item.
def gen_list(r, ids, depth=0):
    ls = {"width": px(r, 80, 300), "list-style-position": r.choice(["inside", "outside"])}
    if maybe(r, 0.6):
        ls["list-style-type"] = r.choice(["disc", "circle", "square", "decimal", "lower-roman",
                                          "upper-alpha", "none"])
    if maybe(r, 0.5):
        ls["list-style-image"] = "url(image-%dx%d.png)" % r.choice([(8, 8), (20, 20), (12, 30),
                                                                      (30, 10), (16, 16)])
    if maybe(r, 0.3):
        ls["font-size"] = r.choice(["10px", "12px", "16px", "20px"])
    if maybe(r, 0.2):
        ls["line-height"] = r.choice([px(r, 12, 30), "1.5", "normal"])
    ls["padding-left"] = px(r, 0, 40)
    ls["margin"] = "0"
    items = []
    for _ in range(r.randint(1, 3)):
        st = {}
        if maybe(r, 0.2):
            st["font-size"] = r.choice(["8px", "14px", "24px"])
        if maybe(r, 0.15):
            st["list-style-position"] = r.choice(["inside", "outside"])
        if maybe(r, 0.15):
            st["list-style-image"] = r.choice(["none", "url(image-10x10.png)"])
        if maybe(r, 0.15):
            st["padding"] = px(r, 1, 5)
        # The text's first words in a span, so that where the marker puts
        # them is compared.
        kids = [El("span", {}, [words(r, r.choice([1, 2]))], {"id": ids()}),
                " " + words(r, r.choice([0, 1, 4, 9]))]
        if maybe(r, 0.15):
            kids = [El("div", {}, [words(r, 2)], {"id": ids()})] + (["tail"] if maybe(r) else [])
        st["display"] = "list-item"
        if depth < 2 and maybe(r, 0.25):
            kids.append(gen_list(r, ids, depth + 1))
        items.append(El("li", st, kids, {"id": ids()}))
    return El(r.choice(["ul", "ol"]), ls, items, {"id": ids()})


# Images: CSS sizes with padding, borders, box-sizing, min/max, percentages
# and the width/height attributes, in lines and in blocks.
def gen_replaced(r, ids):
    iw, ih = r.choice([(40, 20), (20, 40), (30, 30), (100, 50)])
    st = {}
    attrs = {"id": ids(), "src": '"image-%dx%d.png"' % (iw, ih)}
    if maybe(r, 0.5):
        st["width"] = r.choice([px(r, 5, 120), "%d%%" % r.randint(10, 80), "auto"])
    if maybe(r, 0.4):
        st["height"] = r.choice([px(r, 5, 120), "auto"])
    if maybe(r, 0.2):
        attrs["width"] = str(r.randint(5, 100))
    if maybe(r, 0.2):
        attrs["height"] = str(r.randint(5, 100))
    box_deco(r, st, 8, 5)
    if maybe(r, 0.4):
        st["box-sizing"] = "border-box"
    for p in ("min-width", "max-width", "min-height", "max-height"):
        if maybe(r, 0.12):
            st[p] = px(r, 5, 80)
    if maybe(r, 0.2):
        st["display"] = "block"
    if maybe(r, 0.2):
        st["vertical-align"] = r.choice(["middle", "top", "bottom", "text-top", "-3px"])
    if maybe(r, 0.1):
        st["margin"] = px(r, 0, 6)
    img = El("img", st, attrs=attrs, void=True)
    outer = {"width": px(r, 60, 400)}
    if maybe(r, 0.2):
        outer["font-size"] = r.choice(["16px", "20px"])
    kids = [img]
    if maybe(r, 0.6):
        kids = ["aa ", img, " bb"]
    return El("div", outer, kids, {"id": ids()})


# Block flow: margins (negative too) collapsing through parents and empty
# blocks, padding and borders that stop it, clearance past floats, min/max
# widths and heights, box-sizing, percentages and auto margins.
def gen_block(r, ids):
    def margin(r):
        return r.choice([px(r, 0, 20), px(r, -10, 10), "%d%%" % r.randint(1, 10), "auto", "0"])

    def block(r, depth):
        st = {}
        if maybe(r, 0.6):
            st["margin-top"] = r.choice([px(r, 0, 20), px(r, -12, 12), "%d%%" % r.randint(1, 10)])
        if maybe(r, 0.6):
            st["margin-bottom"] = r.choice([px(r, 0, 20), px(r, -12, 12)])
        if maybe(r, 0.3):
            st["margin-left"] = margin(r)
        if maybe(r, 0.3):
            st["margin-right"] = margin(r)
        if maybe(r, 0.3):
            st["width"] = r.choice([px(r, 20, 300), "%d%%" % r.randint(10, 100), "auto"])
        if maybe(r, 0.2):
            st["height"] = r.choice([px(r, 0, 60), "%d%%" % r.randint(10, 100), "auto"])
        for p, lo, hi in (("min-width", 10, 200), ("max-width", 10, 200),
                          ("min-height", 0, 60), ("max-height", 0, 60)):
            if maybe(r, 0.08):
                st[p] = r.choice([px(r, lo, hi), "%d%%" % r.randint(10, 90)])
        if maybe(r, 0.25):
            st["box-sizing"] = "border-box"
        if maybe(r, 0.3):
            k = r.choice(["padding-top", "padding-bottom", "padding"])
            st[k] = px(r, 0, 8)
        if maybe(r, 0.25):
            st[r.choice(["border-top", "border-bottom", "border"])] = "%s solid" % px(r, 1, 4)
        if maybe(r, 0.1):
            st["clear"] = r.choice(["left", "right", "both"])
        kids = []
        k = r.random()
        if depth < 3 and k < 0.45:
            for _ in range(r.randint(1, 3)):
                kids.append(block(r, depth + 1))
        elif k < 0.8:
            kids.append(words(r, r.choice([1, 2, 4, 10])))
        # else: an empty block
        if maybe(r, 0.12):
            fs = {"float": r.choice(["left", "right"]), "width": px(r, 10, 80), "height": px(r, 5, 40)}
            if maybe(r, 0.3):
                fs["margin"] = px(r, 0, 6)
            kids.insert(r.randint(0, len(kids)), El("div", fs, [], {"id": ids()}))
        return El(r.choice(["div", "div", "p"]), st, kids, {"id": ids()})

    outer = {"width": px(r, 100, 500)}
    if maybe(r, 0.3):
        outer["height"] = px(r, 50, 300)
    box_deco(r, outer, 6, 3)
    if maybe(r, 0.2):
        outer["display"] = "flow-root"
    return El("div", outer, [block(r, 0) for _ in range(r.randint(1, 4))], {"id": ids()})


# Floats: several widths left and right, clear, text flowing around them,
# floats in narrow containers, block formatting context roots beside them.
def gen_float(r, ids):
    cs = {"width": px(r, 40, 400)}
    if maybe(r, 0.3):
        cs["display"] = "flow-root"
    box_deco(r, cs, 5, 3)
    if maybe(r, 0.2):
        cs["font-size"] = r.choice(["12px", "16px", "20px"])
    kids = []
    for _ in range(r.randint(1, 7)):
        k = r.random()
        if k < 0.45:
            fs = {"float": r.choice(["left", "right", "left"])}
            if maybe(r, 0.8):
                fs["width"] = r.choice([px(r, 5, 200), "%d%%" % r.randint(10, 70)])
            if maybe(r, 0.6):
                fs["height"] = px(r, 5, 60)
            if maybe(r, 0.3):
                fs["margin"] = " ".join(px(r, -4, 10) for _ in range(r.choice([1, 4])))
            if maybe(r, 0.15):
                fs["clear"] = r.choice(["left", "right", "both"])
            box_deco(r, fs, 4, 2)
            kids.append(El("div", fs, [words(r, r.choice([0, 1, 2, 3]))], {"id": ids()}))
        elif k < 0.7:
            ps = {}
            if maybe(r, 0.2):
                ps["clear"] = r.choice(["left", "right", "both"])
            if maybe(r, 0.2):
                ps["margin-top"] = px(r, 0, 15)
            if maybe(r, 0.2):
                ps["text-align"] = r.choice(["right", "center"])
            text = [words(r, r.choice([1, 3, 8, 15]))]
            if maybe(r, 0.3):
                text = [words(r, 2) + " ", El("span", {}, [words(r, 2)], {"id": ids()}), " " + words(r, 3)]
            kids.append(El("p", ps, text, {"id": ids()}))
        elif k < 0.85:
            bs = {r.choice(["overflow", "display", "display"]): None}
            key = next(iter(bs))
            bs[key] = "hidden" if key == "overflow" else r.choice(["flow-root", "inline-block", "flex"])
            if maybe(r, 0.5):
                bs["width"] = r.choice([px(r, 10, 200), "%d%%" % r.randint(10, 90)])
            if maybe(r, 0.3):
                bs["margin-left"] = px(r, 0, 30)
            box_deco(r, bs, 4, 2)
            kids.append(El("div", bs, [words(r, r.choice([1, 3, 6]))], {"id": ids()}))
        else:
            es = {"clear": r.choice(["left", "right", "both"])}
            if maybe(r):
                es["margin-top"] = px(r, 0, 20)
            kids.append(El("div", es, [words(r, 1)] if maybe(r) else [], {"id": ids()}))
    return El("div", cs, kids, {"id": ids()})


# Positioning: relative, absolute and fixed boxes with insets of lengths
# and percentages, auto sizes, containing blocks further up, static
# positions after text and blocks.
def gen_position(r, ids):
    def inset(r):
        return r.choice([px(r, -20, 80), "%d%%" % r.randint(-10, 60), "auto", "0"])

    def positioned(r):
        st = {"position": r.choice(["absolute", "absolute", "relative", "fixed"])}
        # The browser's viewport is not as tall as its window, and the
        # goldens hold its width only: a fixed box stays clear of the
        # viewport's height.
        fixed = st["position"] == "fixed"
        sides = r.sample(["left", "right", "top"] + ([] if fixed else ["bottom"]), r.randint(0, 4 - fixed))
        for s in sides:
            st[s] = px(r, -20, 80) if fixed and s == "top" else inset(r)
        if maybe(r, 0.4):
            st["width"] = r.choice([px(r, 5, 150), "%d%%" % r.randint(5, 90), "auto"])
        if maybe(r, 0.4):
            st["height"] = r.choice([px(r, 5, 80), "auto"] + ([] if fixed else ["%d%%" % r.randint(5, 90)]))
        if maybe(r, 0.2):
            st["margin"] = r.choice([px(r, 0, 10), "auto", "%s auto" % px(r, 0, 10)])
        for p in ("min-width", "max-width", "min-height", "max-height"):
            if maybe(r, 0.06):
                st[p] = px(r, 5, 80)
        if maybe(r, 0.2):
            st["box-sizing"] = "border-box"
        box_deco(r, st, 5, 3)
        if maybe(r, 0.2):
            st["display"] = r.choice(["inline", "inline-block", "flex"])
        kids = [words(r, r.choice([0, 1, 2, 5]))]
        if maybe(r, 0.2):
            kids.append(El("div", {"width": px(r, 10, 60), "height": px(r, 5, 20)}, [], {"id": ids()}))
        return El(r.choice(["div", "span"]), st, kids, {"id": ids()})

    cb = {"width": px(r, 60, 400)}
    if maybe(r, 0.7):
        cb["position"] = r.choice(["relative", "relative", "absolute"])
    if maybe(r, 0.6):
        cb["height"] = px(r, 30, 200)
    if maybe(r, 0.3):
        cb["margin"] = px(r, 0, 20)
    box_deco(r, cb, 8, 4)
    kids = []
    for _ in range(r.randint(1, 5)):
        k = r.random()
        if k < 0.55:
            kids.append(positioned(r))
        elif k < 0.75:
            kids.append(words(r, r.choice([1, 3])) + " ")
        else:
            inner = {}
            if maybe(r, 0.5):
                inner["padding"] = px(r, 0, 10)
            if maybe(r, 0.3):
                inner["margin-left"] = px(r, 0, 30)
            ch = [words(r, 2) + " "] if maybe(r) else []
            ch.append(positioned(r))
            kids.append(El("div", inner, ch, {"id": ids()}))
    return El("div", cb, kids, {"id": ids()})


# Grid: column and row templates of px, fr, auto, minmax() and repeat(),
# spans, gaps, auto placement (rows, columns, dense) and alignment.
def gen_grid(r, ids):
    def track(r):
        return r.choice([px(r, 10, 120), "%dfr" % r.randint(1, 3), "auto",
                         "minmax(%s, %s)" % (px(r, 0, 60), r.choice(["1fr", "auto", px(r, 60, 150)])),
                         "%d%%" % r.randint(5, 40), "min-content", "max-content"])

    def template(r, n):
        if maybe(r, 0.2):
            return "repeat(%d, %s)" % (n, track(r))
        return " ".join(track(r) for _ in range(n))

    ncols = r.randint(1, 4)
    gs = {"display": r.choice(["grid", "grid", "inline-grid"])}
    gs["grid-template-columns"] = template(r, ncols)
    if maybe(r, 0.4):
        gs["grid-template-rows"] = template(r, r.randint(1, 3))
    if maybe(r, 0.3):
        gs["grid-auto-rows"] = track(r)
    if maybe(r, 0.2):
        gs["grid-auto-flow"] = r.choice(["row dense", "column", "dense"])
        if "column" in gs["grid-auto-flow"]:
            gs["grid-auto-columns"] = track(r)
    if maybe(r, 0.4):
        gs["gap"] = r.choice([px(r, 0, 12), "%s %s" % (px(r, 0, 10), px(r, 0, 10))])
    if maybe(r, 0.6):
        gs["width"] = px(r, 80, 500)
    if maybe(r, 0.3):
        gs["height"] = px(r, 40, 250)
    for p, vals in (("justify-items", ["start", "end", "center", "stretch"]),
                    ("align-items", ["start", "end", "center", "stretch", "baseline"]),
                    ("justify-content", ["start", "end", "center", "space-between", "space-around",
                                         "stretch"]),
                    ("align-content", ["start", "end", "center", "space-between", "stretch"])):
        if maybe(r, 0.2):
            gs[p] = r.choice(vals)
    box_deco(r, gs, 6, 3)
    items = []
    for _ in range(r.randint(1, 8)):
        st = {}
        if maybe(r, 0.3):
            st["grid-column"] = r.choice(["span %d" % r.randint(1, 3),
                                          "%d / span %d" % (r.randint(1, ncols), r.randint(1, 2)),
                                          "%d / %d" % (r.randint(1, 2), r.randint(3, 4)),
                                          str(r.randint(1, ncols))])
        if maybe(r, 0.2):
            st["grid-row"] = r.choice(["span 2", str(r.randint(1, 3)), "%d / span 2" % r.randint(1, 2)])
        if maybe(r, 0.15):
            st["justify-self"] = r.choice(["start", "end", "center", "stretch"])
        if maybe(r, 0.15):
            st["align-self"] = r.choice(["start", "end", "center", "stretch"])
        if maybe(r, 0.2):
            st["width"] = px(r, 10, 100)
        if maybe(r, 0.15):
            st["height"] = px(r, 10, 60)
        if maybe(r, 0.15):
            st["margin"] = px(r, 0, 8)
        box_deco(r, st, 5, 2)
        items.append(El("div", st, [words(r, r.choice([1, 1, 2, 4]))], {"id": ids()}))
    box = El("div", gs, items, {"id": ids()})
    if gs["display"] == "inline-grid" or maybe(r, 0.3):
        return El("div", {"width": px(r, 150, 600)}, ["aa ", box, " bb"])
    return box


# Overflow other than visible makes a block formatting context: its
# children's margins stay inside, it holds its floats and it keeps beside
# outside floats. Sizes, margins and floats inside.
def gen_overflow(r, ids):
    def inner(r):
        k = r.random()
        if k < 0.35:
            fs = {"float": r.choice(["left", "right"]), "width": px(r, 10, 120)}
            if maybe(r, 0.7):
                fs["height"] = px(r, 5, 80)
            if maybe(r, 0.3):
                fs["margin"] = px(r, 0, 10)
            return El("div", fs, [words(r, r.choice([0, 1, 2]))], {"id": ids()})
        st = {}
        if maybe(r, 0.6):
            st["margin"] = " ".join(px(r, -5, 20) for _ in range(r.choice([1, 2, 4])))
        if maybe(r, 0.3):
            st["width"] = r.choice([px(r, 20, 400), "%d%%" % r.randint(20, 150)])
        if maybe(r, 0.2):
            st["height"] = px(r, 5, 120)
        box_deco(r, st, 5, 2)
        return El(r.choice(["div", "p"]), st, [words(r, r.choice([1, 3, 10]))], {"id": ids()})

    outer = {"width": px(r, 100, 500)}
    box_deco(r, outer, 5, 3)
    kids = []
    if maybe(r, 0.4):
        kids.append(El("div", {"float": r.choice(["left", "right"]), "width": px(r, 10, 150),
                               "height": px(r, 10, 100)}, [], {"id": ids()}))
    for _ in range(r.randint(1, 3)):
        os_ = {"overflow": r.choice(["hidden", "auto", "visible", "hidden"])}
        if maybe(r, 0.3):
            os_["overflow-x" if maybe(r) else "overflow-y"] = os_.pop("overflow")
        if maybe(r, 0.5):
            os_["width"] = r.choice([px(r, 20, 300), "%d%%" % r.randint(20, 100)])
        if maybe(r, 0.5):
            os_["height"] = r.choice([px(r, 10, 150), "auto"])
        if maybe(r, 0.15):
            os_["max-height"] = px(r, 10, 80)
        if maybe(r, 0.5):
            os_["margin"] = " ".join(px(r, 0, 20) for _ in range(r.choice([1, 2, 4])))
        box_deco(r, os_, 6, 3)
        kids.append(El("div", os_, [inner(r) for _ in range(r.randint(0, 4))], {"id": ids()}))
        if maybe(r, 0.3):
            kids.append(El("p", {}, [words(r, r.choice([2, 6]))], {"id": ids()}))
    return El("div", outer, kids, {"id": ids()})


# General inline content: spans with padding, borders and margins broken
# across lines, br, images among text, nested inline boxes with their own
# font sizes and line heights, letter and word spacing, text-align with
# text-indent.
def gen_inline_span(r, ids, depth):
    st = {}
    if maybe(r, 0.4):
        st["padding"] = "%s %s" % (px(r, 0, 4), px(r, 0, 8))
    if maybe(r, 0.3):
        st["border"] = "%s solid" % px(r, 1, 3)
    if maybe(r, 0.3):
        st["margin"] = "0 %s" % px(r, -3, 8)
    if maybe(r, 0.3):
        st["font-size"] = r.choice(["6px", "8px", "14px", "20px", "24px"])
    if maybe(r, 0.25):
        st["line-height"] = r.choice([px(r, 4, 30), "1", "1.5", "normal"])
    if maybe(r, 0.1):
        st["letter-spacing"] = px(r, 1, 3)
    if maybe(r, 0.1):
        st["word-spacing"] = px(r, 1, 6)
    if maybe(r, 0.1):
        st["vertical-align"] = r.choice(VALIGNS[:6])
    kids = []
    for _ in range(r.randint(1, 3)):
        k = r.random()
        if k < 0.6 or depth >= 2:
            kids.append(words(r, r.randint(1, 4), 1, 7) + r.choice([" ", "", " "]))
        elif k < 0.8:
            kids.append(gen_inline_span(r, ids, depth + 1))
        elif k < 0.9:
            kids.append(El("br", void=True))
        else:
            kids.append(gen_inline_image(r, ids))
    return El(r.choice(["span", "span", "b"]), st, kids, {"id": ids()})


def gen_inline_image(r, ids):
    w, h = r.choice([(10, 10), (20, 30), (40, 8), (16, 16)])
    st = {}
    if maybe(r, 0.2):
        st["vertical-align"] = r.choice(["middle", "top", "bottom", "text-top", "text-bottom"])
    if maybe(r, 0.2):
        st["margin"] = "0 %s" % px(r, 0, 4)
    return El("img", st, attrs={"id": ids(), "src": '"image-%dx%d.png"' % (w, h)}, void=True)


def gen_inline(r, ids):
    ps = {"width": px(r, 60, 300)}
    if maybe(r, 0.6):
        ps["text-align"] = r.choice(["right", "center", "justify", "left"])
    if maybe(r, 0.3):
        ps["text-indent"] = r.choice([px(r, -10, 30), "%d%%" % r.randint(1, 20)])
    if maybe(r, 0.3):
        ps["font-size"] = r.choice(["10px", "12px", "16px", "20px"])
    if maybe(r, 0.3):
        ps["line-height"] = r.choice([px(r, 8, 30), "1", "1.5", "normal"])
    if maybe(r, 0.1):
        ps["letter-spacing"] = px(r, 1, 3)
    if maybe(r, 0.1):
        ps["word-spacing"] = px(r, 1, 8)
    kids = []
    for _ in range(r.randint(1, 5)):
        k = r.random()
        if k < 0.35:
            kids.append(words(r, r.randint(1, 5), 1, 8) + " ")
        elif k < 0.8:
            kids.append(gen_inline_span(r, ids, 0))
            kids.append(r.choice([" ", "", " "]))
        elif k < 0.9:
            kids.append(El("br", void=True))
        else:
            kids.append(gen_inline_image(r, ids))
    page = El("div", ps, kids, {"id": ids()})
    # The browser reports an inline box with no background, border or
    # padding of its own as the union of what it holds (known.txt), which
    # differs from ours whenever it holds a box with edges: each inline box
    # gets a background, which lays out nothing, so that its own box is
    # compared. No draw is taken, so a seed gives the layout it gave.
    for e, _ in elements(page):
        if e.tag in ("span", "b"):
            e.style.setdefault("background", "silver")
    return page


# The classes below reach what the ones above rarely make, each mixing the
# features of one of them more deeply. Their font sizes leave out 6, 12, 16
# and 32 px, whose text the browser measures a hair wider (a 1/64-px drift
# that hides the rest).

# Nested inline boxes of several font sizes, each with its own
# vertical-align (keywords, lengths and percentages) and line-height, with
# inline-blocks of their own text among them. Sub and super are left open;
# top and bottom go only in boxes on the baseline and hold no boxes (both
# ways round a listed class), and each inline box gets a background, as
# gen_inline's do.
def gen_valign_mixed(r, ids):
    def value(r, shifted):
        k = r.random()
        if k < 0.7:
            return r.choice(VALIGNS[:6] if not shifted else ["baseline", "middle", "text-top",
                                                             "text-bottom"])
        if k < 0.85:
            return r.choice([px(r, -8, 8), "0.3em", "-0.5em"])
        return "%d%%" % r.choice([-40, -10, 20, 50, 80])

    def span(r, depth, shifted=False):
        st = {"vertical-align": value(r, shifted),
              "font-size": r.choice(["8px", "8px", "14px", "18px", "24px", "30px"])}
        if maybe(r, 0.3):
            st["line-height"] = r.choice(["1", "1.5", "normal", px(r, 6, 36)])
        if maybe(r, 0.25):
            st["display"] = "inline-block"
        if maybe(r, 0.15):
            st["padding"] = "%s 0" % px(r, 1, 4)
        if st.get("display") != "inline-block":
            st["background"] = "silver"
        kids = [words(r, r.randint(1, 2), 1, 4)]
        # A box with a background inside a top- or bottom-aligned one is a
        # listed class: such a box holds text alone.
        nested = depth < 2 and st["vertical-align"] not in ("top", "bottom")
        for _ in range(r.randint(0, 2) if nested else 0):
            kids.append(" ")
            # An inline-block holds lines of its own.
            inner = st.get("display") != "inline-block" and (shifted or st["vertical-align"] != "baseline")
            kids.append(span(r, depth + 1, inner))
        return El("span", st, kids, {"id": ids()})

    ps = {"width": px(r, 120, 400), "font-size": r.choice(["10px", "18px", "20px"])}
    if maybe(r, 0.4):
        ps["line-height"] = r.choice(["1", "1.2", "2", "normal", px(r, 10, 30)])
    kids = [words(r, r.randint(0, 2), 1, 4) + " "]
    for _ in range(r.randint(1, 4)):
        kids.append(span(r, 0))
        kids.append(" " + words(r, r.randint(0, 2), 1, 4) + " ")
    return El("div", ps, kids, {"id": ids()})


# Automatic tables whose cells and columns take percentages (summing to
# less or more than the whole), with spans, fixed widths beside them and
# text that sets their narrowest widths.
def gen_table_percent(r, ids):
    cols = r.randint(2, 4)
    ts = {}
    if maybe(r, 0.7):
        ts["width"] = r.choice([px(r, 120, 500), "%d%%" % r.randint(40, 100)])
    ts["border-spacing"] = r.choice(["0", "2px", "3px 1px"])
    if maybe(r, 0.3):
        ts["border-collapse"] = "collapse"
    box_deco(r, ts, 4, 2)
    children = []
    if maybe(r, 0.3):
        for _ in range(r.randint(1, cols)):
            children.append(El("col", {"width": r.choice(["%d%%" % r.randint(5, 60), px(r, 10, 100)])},
                               void=True))
    for _ in range(r.randint(1, 3)):
        tds = []
        left = cols
        while left > 0:
            cs = {}
            span = 1
            if left > 1 and maybe(r, 0.2):
                span = r.randint(2, left)
            if maybe(r, 0.6):
                cs["width"] = r.choice(["%d%%" % r.randint(5, 70), "%d%%" % r.randint(5, 70),
                                        px(r, 10, 120)])
            box_deco(r, cs, 5, 3)
            if maybe(r, 0.15):
                cs["white-space"] = "nowrap"
            attrs = {"id": ids()}
            if span > 1:
                attrs["colspan"] = str(span)
            tds.append(El("td", cs, [words(r, r.choice([1, 2, 4, 10]))], attrs))
            left -= span
        children.append(El("tr", {}, tds))
    table = El("table", ts, children, {"id": ids()})
    if maybe(r, 0.5):
        return El("div", {"width": px(r, 150, 600)}, [table])
    return table


# Tables of several parts: captions above and below, header, body and
# footer groups in any source order, cells spanning rows and columns (every
# column has a cell of its own), heights on the table, rows and cells (of
# lengths and of percentages), vertical alignment, padding and borders.
def gen_table_parts(r, ids):
    cols = r.randint(2, 4)
    ts = {}
    if maybe(r, 0.5):
        ts["width"] = r.choice([px(r, 120, 500), "%d%%" % r.randint(40, 100)])
    if maybe(r, 0.3):
        ts["height"] = px(r, 40, 300)
    ts["border-spacing"] = r.choice(["0", "2px", "3px 1px"])
    if maybe(r, 0.25):
        ts["border-collapse"] = "collapse"
    box_deco(r, ts, 4, 2)

    def cell(span, rowspan):
        cs = {}
        box_deco(r, cs, 5, 3)
        if maybe(r, 0.3):
            cs["width"] = r.choice([px(r, 10, 120), "%d%%" % r.randint(5, 60)])
        if maybe(r, 0.3):
            cs["height"] = r.choice([px(r, 10, 60), "%d%%" % r.randint(10, 60)])
        if maybe(r, 0.4):
            cs["vertical-align"] = r.choice(["top", "middle", "bottom", "baseline"])
        kids = [words(r, r.choice([1, 2, 4, 8]))]
        if maybe(r, 0.2):
            kids.append(El("div", {"height": r.choice([px(r, 5, 40), "%d%%" % r.randint(20, 100)]),
                                   "width": px(r, 5, 40)}, [], {"id": ids()}))
        attrs = {"id": ids()}
        if span > 1:
            attrs["colspan"] = str(span)
        if rowspan > 1:
            attrs["rowspan"] = str(rowspan)
        return El(r.choice(["td", "td", "th"]), cs, kids, attrs)

    def row(single):
        tds = []
        left = cols
        while left > 0:
            span = 1
            if not single and left > 1 and maybe(r, 0.2):
                span = r.randint(2, left)
            rowspan = 2 if not single and maybe(r, 0.12) else 1
            tds.append(cell(span, rowspan))
            left -= span
        rs = {}
        if maybe(r, 0.2):
            rs["height"] = px(r, 10, 60)
        return El("tr", rs, tds)

    rows = [row(True)] + [row(False) for _ in range(r.randint(0, 3))]
    r.shuffle(rows)
    children = []
    if maybe(r, 0.5):
        cs = {"caption-side": r.choice(["top", "bottom"])}
        box_deco(r, cs, 6, 3)
        if maybe(r, 0.3):
            cs["margin"] = px(r, 0, 8)
        children.append(El("caption", cs, [words(r, r.choice([1, 3, 8]))], {"id": ids()}))
    if maybe(r, 0.6):
        groups = {"thead": [], "tbody": [], "tfoot": []}
        for tr in rows:
            groups[r.choice(["thead", "tbody", "tbody", "tfoot"])].append(tr)
        order = ["thead", "tbody", "tfoot"]
        if maybe(r, 0.3):
            order = ["tfoot", "tbody", "thead"]
        for g in order:
            if groups[g]:
                children.append(El(g, {}, groups[g], {"id": ids()}))
    else:
        children.extend(rows)
    table = El("table", ts, children, {"id": ids()})
    if maybe(r, 0.5):
        return El("div", {"width": px(r, 150, 600)}, [table])
    return table


# Flex containers inside flex items, the inner ones wrapping with
# align-content, in both directions, sized by their items' text.
def gen_flex_nested(r, ids):
    def container(r, depth):
        cs = {"display": "flex"}
        if maybe(r, 0.35):
            cs["flex-direction"] = r.choice(["column", "row-reverse"])
        if maybe(r, 0.7):
            cs["flex-wrap"] = r.choice(["wrap", "wrap", "wrap-reverse"])
        if maybe(r, 0.7):
            cs["align-content"] = r.choice(["flex-start", "flex-end", "center", "space-between",
                                            "space-around", "space-evenly", "stretch"])
        if maybe(r, 0.4):
            cs["align-items"] = r.choice(["flex-start", "flex-end", "center", "baseline", "stretch"])
        if depth == 0 or maybe(r, 0.3):
            cs["width"] = px(r, 60, 400)
        if maybe(r, 0.4):
            cs["height"] = px(r, 30, 200)
        if maybe(r, 0.3):
            cs["gap"] = px(r, 1, 8)
        box_deco(r, cs, 4, 2)
        items = []
        for _ in range(r.randint(1, 4)):
            if depth < 2 and maybe(r, 0.4):
                inner = container(r, depth + 1)
                if maybe(r, 0.4):
                    inner.style["flex"] = r.choice(["1", "auto", "0 1 auto", "1 1 0"])
                items.append(inner)
                continue
            st = {}
            box_deco(r, st, 4, 2)
            if maybe(r, 0.3):
                st["flex"] = r.choice(["1", "auto", "none", "1 1 0"])
            if maybe(r, 0.2):
                st["font-size"] = r.choice(["8px", "14px", "20px"])
            if maybe(r, 0.15):
                st["width"] = r.choice([px(r, 10, 80), "%d%%" % r.randint(10, 60)])
            items.append(El("div", st, [words(r, r.choice([1, 2, 4]))], {"id": ids()}))
        return El("div", cs, items, {"id": ids()})

    return container(r, 0)


# Preserved white space of every kind: pre, pre-wrap, pre-line and
# break-spaces with tabs and tab-size, newlines and br, in spans of other
# font sizes.
def gen_pre(r, ids):
    ps = {"white-space": r.choice(["pre", "pre", "pre-wrap", "pre-line", "break-spaces"])}
    if maybe(r, 0.7):
        ps["width"] = px(r, 40, 300)
    if maybe(r, 0.4):
        ps["tab-size"] = r.choice([str(r.randint(0, 8)), px(r, 5, 60)])
    if maybe(r, 0.3):
        ps["font-size"] = r.choice(["14px", "18px", "20px"])
    if maybe(r, 0.2):
        ps["text-align"] = r.choice(["right", "center"])
    if maybe(r, 0.2):
        ps["display"] = "inline-block"
    pieces = []
    for _ in range(r.randint(3, 12)):
        k = r.random()
        if k < 0.35:
            pieces.append(words(r, r.randint(1, 2), 1, 9))
        elif k < 0.55:
            pieces.append("\t" * r.randint(1, 2))
        elif k < 0.65:
            pieces.append(" " * r.randint(1, 3))
        elif k < 0.8:
            pieces.append(r.choice(["\n", " \n", "\n\t", "\n "]))
        elif k < 0.88:
            pieces.append(El("br", void=True))
        else:
            st = {"font-size": r.choice(["8px", "18px", "24px"])}
            if maybe(r, 0.3):
                st["padding"] = "0 %s" % px(r, 1, 5)
            pieces.append(El("span", st, [r.choice(["\t", "", " "]) + words(r, 1, 1, 5) +
                                          r.choice(["\t", "", "\n"])], {"id": ids()}))
    return El("div", ps, pieces, {"id": ids()})


# Images with padding, borders and both box-sizing values among text of
# several sizes, with percentages of their container and vertical-align.
def gen_replaced_box(r, ids):
    # A block-level image inside a span splits it (a listed class), so an
    # image in a span stays inline.
    def image(r, in_span=False):
        iw, ih = r.choice([(40, 20), (20, 40), (30, 30), (100, 50), (8, 8)])
        st = {"box-sizing": r.choice(["content-box", "border-box"])}
        if maybe(r, 0.7):
            st["width"] = r.choice([px(r, 5, 120), "%d%%" % r.randint(10, 80)])
        if maybe(r, 0.5):
            st["height"] = px(r, 5, 120)
        st["padding"] = " ".join(px(r, 0, 8) for _ in range(r.choice([1, 2, 4])))
        st["border"] = "%s solid" % px(r, 1, 6)
        for p in ("min-width", "max-width", "min-height", "max-height"):
            if maybe(r, 0.1):
                st[p] = px(r, 5, 80)
        if maybe(r, 0.3):
            st["vertical-align"] = r.choice(["middle", "top", "bottom", "text-top", "text-bottom",
                                             px(r, -5, 5)])
        if maybe(r, 0.15) and not in_span:
            st["display"] = "block"
        attrs = {"id": ids(), "src": '"image-%dx%d.png"' % (iw, ih)}
        if maybe(r, 0.15):
            attrs["width"] = str(r.randint(5, 100))
        return El("img", st, attrs=attrs, void=True)

    outer = {"width": px(r, 60, 400)}
    if maybe(r, 0.4):
        outer["font-size"] = r.choice(["8px", "18px", "24px"])
    if maybe(r, 0.3):
        outer["line-height"] = r.choice(["1", "1.5", px(r, 10, 30)])
    kids = []
    for _ in range(r.randint(1, 3)):
        if maybe(r, 0.6):
            kids.append(words(r, r.randint(1, 3), 1, 6) + " ")
        if maybe(r, 0.2):
            kids.append(El("span", {"font-size": r.choice(["8px", "20px"])}, [words(r, 1), " ", image(r, True)],
                           {"id": ids()}))
        else:
            kids.append(image(r))
        kids.append(" ")
    return El("div", outer, kids, {"id": ids()})


# Markers inside and outside, side by side in one list and in nested
# lists, of every kind and of long numbers, with items of their own font
# size, text-indent and first children that are blocks or inline-blocks
# (super, whose shift is left open, is not written).
def gen_list_markers(r, ids, depth=0):
    ls = {"list-style-position": r.choice(["inside", "outside"]), "padding-left": px(r, 0, 40)}
    if depth == 0:
        ls["width"] = px(r, 80, 300)
    if maybe(r, 0.7):
        ls["list-style-type"] = r.choice(["disc", "circle", "square", "decimal", "decimal-leading-zero",
                                          "lower-roman", "upper-alpha", "none"])
    if maybe(r, 0.3):
        ls["font-size"] = r.choice(["8px", "14px", "18px", "24px"])
    attrs = {"id": ids()}
    tag = r.choice(["ul", "ol"])
    if tag == "ol" and maybe(r, 0.4):
        attrs["start"] = str(r.choice([0, 9, 98, 999, -2]))
    items = []
    for _ in range(r.randint(1, 3)):
        st = {"display": "list-item"}
        if maybe(r, 0.3):
            st["list-style-position"] = r.choice(["inside", "outside"])
        if maybe(r, 0.25):
            st["font-size"] = r.choice(["8px", "14px", "20px"])
        if maybe(r, 0.15):
            st["text-indent"] = px(r, -10, 20)
        if maybe(r, 0.15):
            st["line-height"] = r.choice(["1", "2", px(r, 8, 30)])
        k = r.random()
        if k < 0.5:
            kids = [El("span", {}, [words(r, r.choice([1, 2]))], {"id": ids()}),
                    " " + words(r, r.choice([0, 2, 6]))]
        elif k < 0.7:
            kids = [El("div", {}, [words(r, 2)], {"id": ids()})]
        elif k < 0.85:
            kids = [El("span", {"display": "inline-block", "font-size": r.choice(["8px", "20px"])},
                       [words(r, 1)], {"id": ids()}), " " + words(r, 2)]
        else:
            kids = [El("span", {"vertical-align": r.choice(["top", "middle", "text-top"]),
                                "font-size": r.choice(["8px", "20px"])}, [words(r, 1)], {"id": ids()})]
        if depth < 1 and maybe(r, 0.3):
            kids.append(gen_list_markers(r, ids, depth + 1))
        items.append(El("li", st, kids, {"id": ids()}))
    return El(tag, ls, items, attrs)


CLASSES = {
    "table_auto": gen_table_auto,
    "table_fixed": gen_table_fixed,
    "flex": gen_flex,
    "valign": gen_valign,
    "spaces": gen_spaces,
    "break_all": gen_break_all,
    "list_inside": gen_list_inside,
    "list": gen_list,
    "replaced": gen_replaced,
    "block": gen_block,
    "float": gen_float,
    "position": gen_position,
    "grid": gen_grid,
    "overflow": gen_overflow,
    "inline": gen_inline,
    "valign_mixed": gen_valign_mixed,
    "table_percent": gen_table_percent,
    "table_parts": gen_table_parts,
    "flex_nested": gen_flex_nested,
    "pre": gen_pre,
    "replaced_box": gen_replaced_box,
    "list_markers": gen_list_markers,
}


class Recorder:
    """Records pages with the browser and lays them out with the engine."""

    def __init__(self, browser, check, jobs, work):
        import make_font
        self.browser, self.check, self.jobs, self.work = browser, check, jobs, work
        with open(os.path.join(HERE, "reset.css"), encoding="utf-8") as f:
            self.reset = f.read()
        font = os.path.join(work, "LayoutTest.ttf")
        make_font.build(font)
        import base64
        with open(font, "rb") as f:
            data = base64.b64encode(f.read()).decode("ascii")
        self.font_face = ("<style>@font-face { font-family: LayoutTest; src: url(data:font/ttf;base64,%s); }"
                          "</style>" % data)
        self.serial = 0

    def golden_lines(self, name, data):
        lines = ["=== " + name, "viewport %s %s" % (regenerate.number(data["innerWidth"]),
                                                   regenerate.number(data["innerHeight"]))]
        for box in data["boxes"]:
            lines.append("box %s %s %s" % (box[0], box[1], " ".join(regenerate.number(v) for v in box[2:6])))
            per_line = regenerate.lines_of(box[6])
            if len(per_line) > 1:
                for f in per_line:
                    lines.append("line %s" % " ".join(regenerate.number(v) for v in f))
        return lines

    def record_one(self, name, body):
        self.serial += 1
        n = self.serial
        path = os.path.join(self.work, "p%06d.html" % n)
        with open(path, "w", encoding="utf-8") as f:
            f.write(regenerate.page_html(self.reset, body, self.font_face))
        for w, h in regenerate.IMAGE_NAME.findall(body):
            image = os.path.join(self.work, "image-%sx%s.png" % (w, h))
            if not os.path.exists(image):
                regenerate.write_png(image, int(w), int(h))
        profile = os.path.join(self.work, "profile-%06d" % n)
        # Under load the browser now and then lays a page out before its
        # images have loaded (they come out 0 by 0): such a page is recorded
        # again.
        images = set(re.findall(r"<img id=(\w+)", body))
        try:
            for attempt in range(4):
                try:
                    data = regenerate.record(self.browser, path, profile)
                    if any(b[0] in images and (b[4] == 0 or b[5] == 0) for b in data["boxes"]):
                        raise RuntimeError("an image did not load")
                    return self.golden_lines(name, data)
                except (RuntimeError, subprocess.TimeoutExpired, ValueError) as e:
                    if attempt == 3:
                        print("generate.py: %s: %s" % (name, e), file=sys.stderr)
            return None
        finally:
            shutil.rmtree(profile, ignore_errors=True)
            os.unlink(path)

    def run(self, pages):
        """pages: [(name, body)] -> ({name: [difference lines]} of the pages
        recorded, golden text)."""
        with concurrent.futures.ThreadPoolExecutor(max_workers=self.jobs) as pool:
            goldens = list(pool.map(lambda p: self.record_one(*p), pages))
        recorded = [(p, g) for p, g in zip(pages, goldens) if g is not None]
        pages_text = "".join("=== %s\n%s\n" % p for p, _ in recorded)
        golden_text = "".join("\n".join(g) + "\n" for _, g in recorded)
        self.serial += 1
        pf = os.path.join(self.work, "check-%06d.txt" % self.serial)
        gf = os.path.join(self.work, "check-%06d.golden.txt" % self.serial)
        with open(pf, "w", encoding="utf-8") as f:
            f.write(pages_text)
        with open(gf, "w", encoding="utf-8") as f:
            f.write(golden_text)
        out = subprocess.run([self.check, pf, gf], capture_output=True, text=True, check=True).stdout
        os.unlink(pf)
        os.unlink(gf)
        result = {}
        for line in out.splitlines():
            f = line.split(" ", 3)
            if f[0] == "page":
                result[f[1]] = []
            elif f[0] == "differs":
                result[f[1]].append(f[2] + " " + f[3])
        return result, golden_text


def elements(tree):
    """Every element of the tree with its parent (None for a root)."""
    out = []

    def walk(e, parent):
        out.append((e, parent))
        for c in e.children:
            if isinstance(c, El):
                walk(c, e)
    for t in (tree if isinstance(tree, list) else [tree]):
        walk(t, None)
    return out


def reductions(tree):
    """Smaller copies of the tree, one change each: an element or a text
    dropped, an element replaced by its children, a declaration, an
    attribute or a word dropped."""
    n = len(elements(tree))
    for k in range(n):
        for what in ("drop", "unwrap", "style", "attr", "words"):
            t = tree.copy()
            e, parent = elements(t)[k]
            if what in ("drop", "unwrap"):
                if parent is None:
                    continue
                at = next(i for i, c in enumerate(parent.children) if c is e)
                parent.children[at:at + 1] = [] if what == "drop" else e.children
                yield t
            elif what == "style":
                for key in list(e.style):
                    # A background lays out nothing; it is there for the
                    # browser's box of an inline box (gen_inline).
                    if key == "background":
                        continue
                    t2 = tree.copy()
                    e2 = elements(t2)[k][0]
                    del e2.style[key]
                    yield t2
            elif what == "attr":
                for key in list(e.attrs):
                    if key in ("id", "src"):
                        continue
                    t2 = tree.copy()
                    e2 = elements(t2)[k][0]
                    del e2.attrs[key]
                    yield t2
            else:
                for i, c in enumerate(e.children):
                    if isinstance(c, El):
                        continue
                    ws = c.split(" ")
                    if c.strip() == "":
                        t2 = tree.copy()
                        del elements(t2)[k][0].children[i]
                        yield t2
                        continue
                    for j in range(len(ws)):
                        if ws[j] == "":
                            continue
                        t2 = tree.copy()
                        e2 = elements(t2)[k][0]
                        e2.children[i] = " ".join(ws[:j] + ws[j + 1:])
                        yield t2
                        if len(ws[j]) > 1:
                            t3 = tree.copy()
                            e3 = elements(t3)[k][0]
                            e3.children[i] = " ".join(ws[:j] + [ws[j][:len(ws[j]) // 2]] + ws[j + 1:])
                            yield t3


# A difference line of layout_compare_check: "ELEMENT WHAT: ours X Y W H
# [on N lines], the browser's X Y W H [on N lines] (DISPLAY)", WHAT being
# "box", "line K" or "line count"; or "ELEMENT no box: ...".
DIFFERENCE = re.compile(r"(\S+) (box|line \d+|line count): ours (\S+) (\S+) (\S+) (\S+)(?: on (\d+) lines)?, "
                        r"the browser's (\S+) (\S+) (\S+) (\S+)(?: on (\d+) lines)? \((.*)\)$")
NO_BOX = re.compile(r"(\S+) no box")
FIELDS = ("x", "y", "width", "height")
# The comparison's tolerances (layout_compare.h): 1/64 px, and 1 px for the
# top of an inline box.
BOX_TOLERANCE = 1.0 / 64
INLINE_Y_TOLERANCE = 1.0


def measured_signatures(differences):
    """signatures() with how far each is off, in px (in lines for
    "lines", 0 for a box missing)."""
    out = []
    for d in differences:
        m = NO_BOX.match(d)
        if m:
            out.append(((m.group(1), "box", 0), 0.0))
            continue
        m = DIFFERENCE.match(d)
        if not m:
            continue
        element, what = m.group(1), m.group(2)
        if what == "line count":
            ours, theirs = int(m.group(7)), int(m.group(12))
            if ours != theirs:
                out.append(((element, "lines", 1 if ours > theirs else -1), float(abs(ours - theirs))))
            continue
        # The printed numbers have six significant digits, so the tolerance
        # is widened by their rounding.
        ours = [float(v) for v in m.group(3, 4, 5, 6)]
        theirs = [float(v) for v in m.group(8, 9, 10, 11)]
        prefix = "" if what == "box" else "line "
        for k, field in enumerate(FIELDS):
            room = INLINE_Y_TOLERANCE if field == "y" and m.group(13).startswith("inline") else BOX_TOLERANCE
            room += 1e-5 * max(abs(ours[k]), abs(theirs[k]), 1.0)
            if abs(ours[k] - theirs[k]) > room:
                out.append(((element, prefix + field, 1 if ours[k] > theirs[k] else -1),
                            abs(ours[k] - theirs[k])))
    return out


def signatures(differences):
    """What each difference line says, as (element, field, sign) triples:
    field is x, y, width or height of the box or of one of its lines
    ("line y"...), "lines" for the number of lines, or "box" when ours made
    none; sign is +1 where ours is larger, -1 where smaller, 0 for a box
    of ours missing."""
    return [s for s, _ in measured_signatures(differences)]


def first_signature(differences, element=None):
    """The difference a strict minimisation keeps: of the first element
    that the comparison reports (the outermost, in document order), or of
    the given one, the field that is off the most (a height 9 px off
    rather than a width 1/32 px off by rounding); None when there is none."""
    found = [m for m in measured_signatures(differences) if element in (None, m[0][0])]
    if not found:
        return None
    first = [m for m in found if m[0][0] == found[0][0][0]]
    return max(first, key=lambda m: m[1])[0]


def minimise(recorder, name, tree, rounds=60, keep=None):
    """Greedy: take the first smaller page that still differs, in batches
    of the recorder's jobs, until none does. With keep (an (element, field,
    sign) triple of signatures()), a smaller page is taken only while it
    still has that difference: the same element, off in the same field the
    same way, so that the page does not slide into another difference."""
    def kept(differences):
        return bool(differences) if keep is None else keep in signatures(differences)

    for _ in range(rounds):
        candidates = list(reductions(tree))
        found = None
        for start in range(0, len(candidates), recorder.jobs):
            batch = candidates[start:start + recorder.jobs]
            names = ["%s-m%d" % (name, i) for i in range(len(batch))]
            result, _ = recorder.run([(n, page_of(t)) for n, t in zip(names, batch)])
            for n, t in zip(names, batch):
                if kept(result.get(n, [])):
                    found = t
                    break
            if found is not None:
                break
        if found is None:
            return tree
        tree = found
    return tree


def check_again(check, folder, classes):
    summary = []
    for c in classes:
        pages_file = os.path.join(folder, c + ".txt")
        if not os.path.exists(pages_file):
            continue
        out = subprocess.run([check, pages_file, os.path.join(folder, c + ".golden.txt")],
                             capture_output=True, text=True, check=True).stdout
        counts = [line.split(" ")[2] for line in out.splitlines() if line.startswith("page ")]
        tried = sum(1 for n in counts if n != "-1")
        agreed = sum(1 for n in counts if n == "0")
        boxes = sum(1 for line in out.splitlines() if line.startswith("differs "))
        print("== %s: %d of %d pages agree (%d boxes differ)" % (c, agreed, tried, boxes))
        for line in out.splitlines():
            if line.startswith("differs "):
                print("    " + line[len("differs "):])
        summary.append((c, tried, agreed, boxes))
    print_summary(summary)
    return 0


def print_summary(summary):
    print("== summary")
    for c, tried, agreed, boxes in summary:
        print("%-12s %4d pages, %4d agree (%.1f%%), %d boxes differ" %
              (c, tried, agreed, 100.0 * agreed / max(tried, 1), boxes))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("classes", nargs="*")
    ap.add_argument("--pages", type=int, default=100)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--check", default=os.path.join(HERE, "..", "..", "build", "default", "bin",
                                                     "layout_compare_check"))
    ap.add_argument("--minimise", type=int, default=0)
    ap.add_argument("--strict", action="store_true")
    ap.add_argument("--keep", metavar="ELEMENT")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--out")
    ap.add_argument("--from", dest="again")
    a = ap.parse_args()
    classes = a.classes or list(CLASSES)
    for c in classes:
        if c not in CLASSES:
            ap.error("no class %s (classes: %s)" % (c, " ".join(CLASSES)))
    if not os.access(a.check, os.X_OK):
        print("generate.py: no %s (build the layout_compare_check target)" % a.check)
        return 1
    if a.again:
        return check_again(a.check, a.again, classes)
    browser = regenerate.find_browser()
    if browser is None:
        print("generate.py: no browser found (install Debian's chromium or set LAYOUT_COMPARE_BROWSER)")
        return 1
    work = tempfile.mkdtemp(prefix="layout_generate_")
    # A copy, so that a build during the run does not pull it away.
    shutil.copy(a.check, os.path.join(work, "layout_compare_check"))
    a.check = os.path.join(work, "layout_compare_check")
    if a.out:
        os.makedirs(a.out, exist_ok=True)
    summary = []
    try:
        recorder = Recorder(browser, a.check, a.jobs, work)
        for c in classes:
            trees = {}
            for k in range(a.pages):
                r = random.Random("%s/%d" % (c, a.seed + k))
                trees["gen-%s-%d" % (c.replace("_", "-"), a.seed + k)] = CLASSES[c](r, Ids())
            pages = [(n, page_of(t)) for n, t in trees.items()]
            result, golden = recorder.run(pages)
            failing = [n for n in trees if result.get(n)]
            boxes = sum(len(v) for v in result.values())
            summary.append((c, len(result), len(result) - len(failing), boxes))
            print("== %s: %d of %d pages agree (%d boxes differ)" %
                  (c, len(result) - len(failing), len(result), boxes), flush=True)
            for n in failing:
                print("%s: %s" % (n, page_of(trees[n])))
                for d in result[n]:
                    print("    " + d)
            if a.out:
                with open(os.path.join(a.out, c + ".txt"), "w", encoding="utf-8") as f:
                    f.writelines("=== %s\n%s\n" % p for p in pages if p[0] in result)
                with open(os.path.join(a.out, c + ".golden.txt"), "w", encoding="utf-8") as f:
                    f.write(golden)
            minimised = []
            for n in failing[:a.minimise]:
                keep = None
                if a.strict or a.keep:
                    keep = first_signature(result[n], a.keep)
                    if keep is None:
                        print("minimised %s: %s does not differ" % (n, a.keep))
                        continue
                    print("minimising %s keeping %s %s %s" %
                          (n, keep[0], keep[1], {1: "larger", -1: "smaller", 0: "missing"}[keep[2]]))
                small = minimise(recorder, n, trees[n], keep=keep)
                res, _ = recorder.run([(n, page_of(small))])
                print("minimised %s: %s" % (n, page_of(small)))
                for d in res.get(n, []):
                    print("    " + d)
                minimised.append((n, page_of(small)))
            if a.out and minimised:
                with open(os.path.join(a.out, c + ".minimised.txt"), "w", encoding="utf-8") as f:
                    f.writelines("=== %s\n%s\n" % p for p in minimised)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print_summary(summary)
    return 0


if __name__ == "__main__":
    sys.exit(main())
