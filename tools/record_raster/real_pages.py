#!/usr/bin/python3
"""Draws documentation pages (those installed on this machine, and the ones
real_pages/ holds, written alike) with the reference browser and with this
engine (picture-check, as the picture stage draws) and reports each page's
share of differing pixels and their distribution.

    /usr/bin/python3 tools/record_raster/real_pages.py [options] [LIST...]

    LIST           files naming one page a line (a path or a glob, relative
                   to the list's folder; "#" starts a comment; default
                   real_pages.txt beside this script)
    --size WxH     the window, and the picture cut at its bottom (800x600);
                   the widget's height limit is raised to the window's
    --check PATH   the picture-check program
                   (default build/default/bin/picture-check)
    --jobs N       browsers at once (default 3)
    --out DIR      keep the prepared pages, screenshots and our pictures there
                   (DIR/NAME.html, .golden.png, .ours.png, .side.png)
    --from DIR     check the pages and screenshots a run kept in DIR again,
                   without the browser (after a change to the engine)

The pages are read in place and made drawable on both sides alike: their
style sheets inlined (imports too), scripts, frames, @font-face rules and the
images neither side can decode (anything but PNG and JPEG) dropped, every
font family turned into the fixed-metric test font (whose boxes the browser
also draws for the characters the font lacks, as the picture stage does),
the doctype one of no-quirks mode (a widget's document has no other), long
lists and tables cut to what a screen or two shows, and the browser's
default sheet restored where the widget profile's differs. A page agrees within 2% of its pixels;
the summary gives the counts within 0.5%, 2% and 5%, the median and the
worst.
"""
import argparse
import base64
import concurrent.futures
import glob
import html.parser
import importlib.util
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "layout_compare"))


def _load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


gen = _load("picture_generate", os.path.join(HERE, "generate.py"))
shots = gen.shots

TIGHT, BOUND, WORST = 0.005, 0.02, 0.05
FAMILY = "LayoutTest"

# The browser's defaults where the widget profile's user-agent sheet sets
# others, each rule without weight so that any rule of the page wins. The
# inherited properties the browser leaves alone are inherited again.
RESTORE = (
    ":where(html){font:16px/normal LayoutTest;color:#000;overflow-wrap:normal;"
    "-webkit-user-select:auto;user-select:auto;-webkit-text-size-adjust:auto;text-size-adjust:auto}"
    ":where(body){margin:8px;padding:0}"
    ":where(h1,h2,h3,h4,h5,h6){font-weight:bold;line-height:inherit}"
    ":where(h1){font-size:2em;margin:.67em 0}:where(h2){font-size:1.5em;margin:.83em 0}"
    ":where(h3){font-size:1.17em;margin:1em 0}:where(h4){font-size:1em;margin:1.33em 0}"
    ":where(h5){font-size:.83em;margin:1.67em 0}:where(h6){font-size:.67em;margin:2.33em 0}"
    ":where(p,ul,ol,menu,dl,pre){margin:1em 0}:where(blockquote,figure){margin:1em 40px}"
    ":where(table){margin:0;border-collapse:separate;border-spacing:2px}"
    ":where(ul,ol,menu){padding-left:40px}"
    ":where(:is(ul,ol,menu,dl,dir) :is(ul,ol,menu,dl,dir)){margin-top:0;margin-bottom:0}"
    ":where(dt){font-weight:inherit}:where(dd){margin:0 0 0 40px}"
    ":where(caption){padding:0;color:inherit;text-align:center}"
    ":where(th,td){padding:1px;border-bottom-style:none;border-bottom-color:currentcolor;"
    "text-align:inherit;vertical-align:inherit}"
    ":where(table[border] td,table[border] th){border-bottom-style:solid}"
    ":where(table[border^=\"0\"] td,table[border^=\"0\"] th){border-bottom-style:none}"
    ":where(th){font-weight:bold;color:inherit;text-align:center}"
    ":where(hr){height:auto;margin:.5em auto;border:1px inset;color:gray}"
    ":where(pre,code,kbd,samp,tt,xmp,listing,plaintext){font-family:LayoutTest;font-size:inherit}"
    ":where(button,input,select,textarea){font-family:LayoutTest}"
    ":where(fieldset){display:block;margin:0 2px;border:2px groove #c0c0c0;padding:.35em .75em .625em;"
    "min-width:min-content}:where(legend){display:block;padding:0 2px}"
    ":where(pre){padding:0;border-radius:0;background:none;white-space:pre}"
    ":where(blockquote){padding-left:0;border-left:none;color:inherit}"
    ":where(figcaption){font-size:inherit;color:inherit}"
    ":where(img){max-width:none}"
    ":where(a[href]){color:#00e;text-decoration:underline}"
    ":where(b,strong){font-weight:bolder}"
    ":where(small){font-size:smaller}"
    ":where(sub,sup){font-size:smaller;line-height:inherit;position:static}"
    ":where(sub){vertical-align:sub}:where(sup){vertical-align:super}"
    ":where(mark){background:yellow;color:#000}"
)

# Lists and tables longer than this are cut: a screen or two shows fewer.
KEEP_ITEMS = 40
# The page is cut at the first tag past this many bytes of markup, this
# many elements or this many words (a widget's document is bounded in
# memory, which a long generated page or manual passes).
KEEP_BYTES = 150000
KEEP_ELEMENTS = 1500
KEEP_WORDS = 4000


def read_list(paths):
    """The pages the lists name, in order, each once; a glob takes its
    first match, and a relative path is read from the list's folder."""
    pages, missing = [], []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.split("#", 1)[0].strip()
                if not line:
                    continue
                found = sorted(glob.glob(os.path.join(os.path.dirname(os.path.abspath(path)),
                                                      os.path.expanduser(line))))
                if not found:
                    missing.append(line)
                if found and found[0] not in pages:
                    pages.append(found[0])
    return pages, missing


def page_name(path):
    """A short unique-looking name: the last folders and the file stem."""
    parts = [p for p in os.path.normpath(path).split(os.sep) if p]
    stem = os.path.splitext(parts[-1])[0]
    keep = [p for p in parts[-3:-1] if p not in ("html", "doc", "api", "share")]
    return re.sub(r"[^A-Za-z0-9_.-]+", "_", "-".join(keep + [stem]))


def image_url(path):
    """A data URL of a PNG or JPEG file, else None."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    if data.startswith(b"\x89PNG\r\n\x1a\n"):
        kind = "png"
    elif data.startswith(b"\xff\xd8\xff"):
        kind = "jpeg"
    else:
        return None
    return "data:image/%s;base64,%s" % (kind, base64.b64encode(data).decode("ascii"))


def resolve(base, ref):
    """A local file a reference names from a file in base, else None."""
    ref = ref.split("#", 1)[0].split("?", 1)[0]
    if not ref or re.match(r"^[a-z][a-z0-9+.-]*:", ref, re.I) and not ref.startswith("file:"):
        return None
    if ref.startswith("file://"):
        ref = ref[7:]
    path = ref if os.path.isabs(ref) else os.path.join(base, ref)
    return path if os.path.isfile(path) else None


def drawable_url(base, ref):
    """The URL a page keeps for an image reference, or None to drop it."""
    ref = ref.strip()
    if ref.startswith("data:"):
        return ref if re.match(r"data:image/(png|jpeg)[;,]", ref, re.I) else None
    path = resolve(base, ref)
    return image_url(path) if path else None


def split_top(value, sep=None):
    """Splits a value at spaces (or at sep) outside quotes and brackets."""
    out, cur, depth, quote = [], "", 0, None
    for ch in value:
        if quote:
            cur += ch
            if ch == quote:
                quote = None
        elif ch in "\"'":
            quote = ch
            cur += ch
        elif ch == "(":
            depth += 1
            cur += ch
        elif ch == ")":
            depth -= 1
            cur += ch
        elif depth == 0 and (ch == sep if sep else ch.isspace()):
            if cur.strip() or sep:
                out.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        out.append(cur.strip())
    return out


SIZE_WORD = re.compile(r"^(xx-small|x-small|small|medium|large|x-large|xx-large|xxx-large|larger|smaller|math|"
                       r"0|[-+]?[\d.]+(e[-+]?\d+)?([a-z]+|%)|(calc|min|max|clamp)\(.*\))(/.*)?$", re.I)


def font_shorthand(value):
    """The font shorthand with its family list turned into the test font."""
    important = ""
    m = re.search(r"\s*!\s*important\s*$", value, re.I)
    if m:
        important, value = " !important", value[:m.start()]
    words = split_top(value)
    # The family list follows the size and its line height ("/1.5", perhaps
    # spaced out); style, variant, weight and stretch come before.
    for i, w in enumerate(words):
        if SIZE_WORD.match(w):
            at = i + 1
            if w.endswith("/"):
                at += 1
            elif at < len(words) and words[at].startswith("/"):
                at += 2 if words[at] == "/" else 1
            if at < len(words):
                return " ".join(words[:at] + [FAMILY]) + important
            break
    return value + important


def declarations(text, base):
    """A declaration block's text with families and images made drawable."""
    def family(m):
        important = " !important" if re.search(r"!\s*important", m.group(4), re.I) else ""
        value = FAMILY + important if m.group(2).lower() == "font-family" else font_shorthand(m.group(4))
        return m.group(1) + m.group(2) + m.group(3) + value

    # A declaration starts the block or follows a semicolon (so that a
    # selector such as ".font:hover" is left alone).
    text = re.sub(r"((?:^|[{;])\s*)(font-family|font)(\s*:\s*)([^;}]*)", family, text, flags=re.I)

    def url(m):
        ref = m.group(2) if m.group(2) is not None else m.group(3)
        kept = drawable_url(base, ref)
        return 'url("%s")' % kept if kept else "none"

    # A quoted URL may run over lines (an SVG written out with escaped
    # newlines).
    return re.sub(r"url\(\s*(['\"])(.*?)\1\s*\)|url\(\s*([^)'\"]*?)\s*\)", url, text, flags=re.I | re.S)


def style_sheet(text, base, depth=0):
    """A style sheet's text, its imports inlined, its font faces dropped and
    its declarations made drawable."""
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)

    def imported(m):
        ref = m.group(2) if m.group(2) is not None else m.group(3)
        media = m.group(4).strip()
        path = resolve(base, ref)
        if path is None or depth > 8:
            return ""
        with open(path, encoding="utf-8", errors="replace") as f:
            inner = style_sheet(f.read(), os.path.dirname(path), depth + 1)
        return "@media %s {%s}" % (media, inner) if media else inner

    text = re.sub(r"@import\s+(?:url\(\s*(['\"]?)(.*?)\1\s*\)|(?:['\"])(.*?)(?:['\"]))\s*([^;]*);", imported, text,
                  flags=re.I)
    text = re.sub(r"@font-face\s*\{[^}]*\}", "", text, flags=re.I)
    return declarations(text, base)


VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source", "track",
        "wbr"}
DROPPED = {"script", "noscript", "iframe", "object", "embed", "video", "audio", "template", "canvas", "source",
           "title"}
# The items of these containers are counted, and cut after KEEP_ITEMS.
CONTAINERS = {"ul", "ol", "menu", "dl", "table", "tbody", "thead", "tfoot"}
ITEMS = {"li", "tr", "dt"}
# Start tags that close an open element of these kinds (enough to keep the
# count of items right where end tags are left out).
CLOSES = {"li": {"li"}, "dt": {"dt", "dd"}, "dd": {"dt", "dd"}, "tr": {"tr", "td", "th"}, "td": {"td", "th"},
          "th": {"td", "th"}, "p": {"p"}}


def attr_text(attrs):
    out = ""
    for k, v in attrs:
        out += " %s" % k if v is None else ' %s="%s"' % (k, v.replace("&", "&amp;").replace('"', "&quot;"))
    return out


class Prepare(html.parser.HTMLParser):
    """Writes a page out again as both sides are given it (prepared(...))."""

    def __init__(self, base, size):
        super().__init__(convert_charrefs=False)
        self.base, self.size = base, size
        self.out, self.length, self.elements, self.words = [], 0, 0, 0
        self.stack = []  # [tag, items kept or None]
        self.skip = 0  # open dropped elements
        self.cut = None  # the stack depth of a container whose further items go
        self.full = False  # the byte budget is spent: the rest goes
        self.sheet_done = False
        self.doctype = False  # the no-quirks doctype is written

    def keep(self, text):
        if self.skip == 0 and self.cut is None and not self.full:
            self.out.append(text)
            self.length += len(text)

    def sheet(self):
        if not self.sheet_done:
            self.sheet_done = True
            self.keep('<!-- size %dx%d --><meta charset="utf-8"><style>%s</style>' % (self.size + (RESTORE,)))

    def handle_decl(self, decl):
        # A widget's document is never in quirks mode: the browser's must
        # not be either, whatever doctype the page was written with.
        if decl.lower().startswith("doctype") and not self.doctype:
            self.doctype = True
            self.keep("<!DOCTYPE html>")

    def handle_starttag(self, tag, attrs):
        self.start(tag, attrs, False)

    def handle_startendtag(self, tag, attrs):
        self.start(tag, attrs, True)

    def start(self, tag, attrs, closed):
        if tag in CLOSES:
            while self.stack and self.stack[-1][0] in CLOSES[tag]:
                self.end()
        if tag in DROPPED:
            if not closed and tag not in VOID:
                self.stack.append([tag, None])
                self.skip += 1
            return
        if tag not in ("html", "head"):
            self.sheet()
        if self.skip == 0 and self.cut is None and (self.length > KEEP_BYTES or self.elements > KEEP_ELEMENTS or
                                                    self.words > KEEP_WORDS):
            self.full = True
        a = dict(attrs)
        if tag == "meta" and ("charset" in a or (a.get("http-equiv") or "").lower() == "content-type"):
            return
        if tag == "link":
            self.link(a)
            return
        if tag == "img" or tag == "input" and (a.get("type") or "").lower() == "image":
            url = drawable_url(self.base, a.get("src") or "")
            if url is None:
                return
            attrs = [(k, url if k == "src" else v) for k, v in attrs if k not in ("srcset", "sizes", "loading")]
        if tag == "font":
            attrs = [(k, v) for k, v in attrs if k != "face"]
        attrs = [(k, declarations(v, self.base) if k == "style" and v else v) for k, v in attrs]
        if tag in ITEMS:
            for entry in reversed(self.stack):
                if entry[1] is not None:
                    entry[1] += 1
                    if entry[1] > KEEP_ITEMS and self.cut is None:
                        self.cut = self.stack.index(entry) + 1
                    break
        self.keep("<%s%s%s>" % (tag, attr_text(attrs), " /" if closed and tag not in VOID else ""))
        if self.skip == 0 and self.cut is None:
            self.elements += 1
        if tag == "head":
            self.sheet()
        if not closed and tag not in VOID:
            self.stack.append([tag, 0 if tag in CONTAINERS else None])

    def link(self, a):
        rel = (a.get("rel") or "").lower().split()
        path = resolve(self.base, a.get("href") or "")
        media = (a.get("media") or "").strip()
        if "stylesheet" not in rel or "alternate" in rel or path is None or media.lower() in ("print", "speech"):
            return
        with open(path, encoding="utf-8", errors="replace") as f:
            text = style_sheet(f.read(), os.path.dirname(path))
        self.keep("<style>%s</style>" % ("@media %s {%s}" % (media, text) if media else text))

    def handle_endtag(self, tag):
        if any(e[0] == tag for e in self.stack):
            while self.stack[-1][0] != tag:
                self.end()
            self.end()

    def end(self):
        tag = self.stack.pop()[0]
        if tag in DROPPED:
            self.skip -= 1
            return
        if self.cut is not None and len(self.stack) < self.cut:
            self.cut = None
        self.keep("</%s>" % tag)

    def handle_data(self, data):
        if self.stack and self.stack[-1][0] == "style":
            data = style_sheet(data, self.base)
        elif self.skip == 0 and self.cut is None:
            self.words += len(data.split())
        self.keep(data)

    def handle_entityref(self, name):
        self.keep("&%s;" % name)

    def handle_charref(self, name):
        self.keep("&#%s;" % name)


def read_page(path):
    """A page's text, decoded as its meta charset says (else UTF-8)."""
    with open(path, "rb") as f:
        data = f.read()
    m = re.search(rb"<meta[^>]*charset\s*=\s*[\"']?([-\w]+)", data[:4096], re.I)
    for codec in ([m.group(1).decode("ascii")] if m else []) + ["utf-8"]:
        try:
            return data.decode(codec)
        except (LookupError, UnicodeDecodeError):
            pass
    return data.decode("latin-1")


def prepared(path, size):
    """The page as both sides draw it, without the browser's test font."""
    p = Prepare(os.path.dirname(path), size)
    p.feed(read_page(path))
    p.close()
    p.sheet()
    # A page written without a doctype is one of quirks mode too.
    return ("" if p.doctype else "<!DOCTYPE html>\n") + "".join(p.out) + "\n"


def box_face(work):
    """The style element of a second face of the test font: a plain box of
    the same advance for every character the first lacks (the picture stage
    draws them so), but the ones a browser draws as nothing."""
    sys.path.insert(0, os.path.join(os.path.dirname(HERE), "layout_compare"))
    import make_font
    from fontTools.fontBuilder import FontBuilder
    ignorable = {0xAD, 0x34F, 0x61C, 0xFEFF} | set(range(0x180B, 0x1810)) | set(range(0x200B, 0x2010)) | \
        set(range(0x202A, 0x202F)) | set(range(0x2060, 0x2070)) | set(range(0xFE00, 0xFE10))
    covered = {0xA0, 0x2010} | set(range(0x4E00, 0x9FCD)) | set(range(0xD800, 0xE000))
    codes = [c for c in list(range(0xA1, 0xFFFE)) + list(range(0x1F000, 0x1FB00))
             if c not in ignorable and c not in covered]
    fb = FontBuilder(make_font.UPEM, isTTF=True)
    fb.setupGlyphOrder([".notdef", "box"])
    fb.setupCharacterMap({})
    # One glyph for all: a many-to-one table (format 13) is a few ranges.
    from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
    table = CmapSubtable.newSubtable(13)
    table.platformID, table.platEncID, table.language = 3, 10, 0
    table.cmap = {c: "box" for c in codes}
    fb.font["cmap"].tables = [table]
    fb.setupGlyf({".notdef": make_font.box_glyph(False), "box": make_font.box_glyph(True)})
    fb.setupHorizontalMetrics({".notdef": (make_font.ADVANCE, 0), "box": (make_font.ADVANCE, 50)})
    fb.setupHorizontalHeader(ascent=make_font.ASCENT, descent=-make_font.DESCENT, lineGap=0)
    fb.setupNameTable({"familyName": make_font.FAMILY + "Boxes", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=make_font.ASCENT, sTypoDescender=-make_font.DESCENT, sTypoLineGap=0,
                usWinAscent=make_font.ASCENT, usWinDescent=make_font.DESCENT, fsSelection=0x40 | 0x80,
                sxHeight=500, sCapHeight=700, achVendID="NONE", version=4)
    fb.setupPost()
    path = os.path.join(work, "LayoutTestBoxes.ttf")
    fb.save(path)
    with open(path, "rb") as f:
        data = base64.b64encode(f.read()).decode("ascii")
    return ("<style>@font-face { font-family: %s; src: url(data:font/ttf;base64,%s); unicode-range: U+A1-10FFFF; }"
            "</style>" % (make_font.FAMILY, data))


def browser_text(head, text):
    """The prepared page with the browser's test font added to its head."""
    m = re.search(r"<!-- size \d+x\d+ -->", text)
    return text[:m.end()] + head + text[m.end():]


def parsed(browser, work, name, text):
    """The page as the browser parses it, written out again: every element
    closed, implied ones (tbody, p ends) present and entities as characters,
    so that the picture stage's plain reading of tags builds the same tree."""
    path = os.path.join(work, "browser", name + ".pre.html")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    profile = os.path.join(work, "browser", "profile-dom-" + name)
    try:
        out = subprocess.run(shots.browser_args(browser, profile) + ["--dump-dom", "file://" + path],
                             capture_output=True, text=True, timeout=120).stdout
    finally:
        shutil.rmtree(profile, ignore_errors=True)
        os.unlink(path)
    if "<!-- size " not in out:
        raise RuntimeError("the browser gave no document for " + name)
    return out


def shoot_all(browser, work, pages, size, jobs):
    """Each prepared page as the browser parses it in work/NAME.html and its
    screenshot in work/NAME.golden.png; pages left out are dropped from
    pages."""
    # The boxes' face first: the family's own face, defined after it, is
    # tried first for every character.
    head = box_face(work) + shots.font_head(work)

    def one(name):
        path = os.path.join(work, "browser", name + ".html")
        shot = os.path.join(work, "browser", name + ".png")
        profile = os.path.join(work, "browser", "profile-" + name)
        try:
            pages[name] = parsed(browser, work, name, pages[name])
            with open(os.path.join(work, name + ".html"), "w", encoding="utf-8") as f:
                f.write(pages[name])
            with open(path, "w", encoding="utf-8") as f:
                f.write(browser_text(head, pages[name]))
            # The window is exactly the engine's viewport, for pages sized
            # by it (100vh, fixed bars).
            shots.shoot(browser, path, shot, size, profile, extra=0)
            width, _, rows = shots.read_png(shot)
            shots.write_png(os.path.join(work, name + ".golden.png"), width, rows[:size[1]])
        except (RuntimeError, subprocess.TimeoutExpired, ValueError) as e:
            print("real_pages.py: %s: %s" % (name, e), file=sys.stderr)
        finally:
            shutil.rmtree(profile, ignore_errors=True)

    os.makedirs(os.path.join(work, "browser"), exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        list(pool.map(one, list(pages)))


def summary(result, sources):
    drawn = {n: s for n, s in result.items() if s >= 0}
    for n, s in sorted(result.items(), key=lambda kv: -kv[1]):
        print("%7.2f%%  %-44s %s" % (s * 100, n, sources.get(n, "")))
    shares = sorted(drawn.values())
    if not shares:
        print("== no page drawn")
        return
    count = lambda bound: sum(1 for s in shares if s <= bound)
    print("== %d pages: %d within 0.5%%, %d within 2%%, %d within 5%%, %d worse than 10%%; median %.2f%%, "
          "worst %.2f%%; %d not drawn" % (len(shares), count(TIGHT), count(BOUND), count(WORST),
                                          sum(1 for s in shares if s > 0.10), statistics.median(shares) * 100,
                                          shares[-1] * 100, len(result) - len(drawn)))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("lists", nargs="*")
    ap.add_argument("--size", default="800x600")
    ap.add_argument("--check", default=os.path.join(HERE, "..", "..", "build", "default", "bin", "picture-check"))
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--out")
    ap.add_argument("--from", dest="again")
    a = ap.parse_args()
    if not os.access(a.check, os.X_OK):
        print("real_pages.py: no %s (build the picture-check target)" % a.check)
        return 1
    if a.again:
        sources = {}
        if os.path.exists(os.path.join(a.again, "sources.txt")):
            with open(os.path.join(a.again, "sources.txt"), encoding="utf-8") as f:
                sources = dict(line.rstrip("\n").split(" ", 1) for line in f if " " in line)
        helper = os.path.join(os.path.dirname(os.path.abspath(a.check)), "MarvolenWidgetHelper")
        summary(gen.check(a.check, a.again, side=True, helper=helper, window_height=True), sources)
        return 0
    m = re.match(r"^(\d+)x(\d+)$", a.size)
    if not m:
        ap.error("--size takes WxH")
    size = (int(m.group(1)), int(m.group(2)))
    paths, missing = read_list(a.lists or [os.path.join(HERE, "real_pages.txt")])
    for line in missing:
        print("real_pages.py: no page here for %s" % line)
    if not paths:
        print("real_pages.py: no pages")
        return 1
    browser = shots.boxes.find_browser()
    if browser is None:
        print("real_pages.py: no browser found (install Debian's chromium or set LAYOUT_COMPARE_BROWSER)")
        return 1
    work = a.out or tempfile.mkdtemp(prefix="real_pages_")
    os.makedirs(work, exist_ok=True)
    try:
        pages, sources = {}, {}
        for path in paths:
            name = page_name(path)
            while name in pages:
                name += "_"
            pages[name], sources[name] = prepared(path, size), path
        with open(os.path.join(work, "sources.txt"), "w", encoding="utf-8") as f:
            f.writelines("%s %s\n" % kv for kv in sources.items())
        shoot_all(browser, work, pages, size, a.jobs)
        # Copies, so that a build during the run does not pull them away.
        programs = tempfile.mkdtemp(prefix="real_pages_programs_")
        try:
            check = shutil.copy(a.check, programs)
            helper = shutil.copy(os.path.join(os.path.dirname(os.path.abspath(a.check)), "MarvolenWidgetHelper"),
                                 programs)
            summary(gen.check(check, work, side=a.out is not None, helper=helper, window_height=True),
                    sources)
        finally:
            shutil.rmtree(programs, ignore_errors=True)
    finally:
        if not a.out:
            shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
