#!/usr/bin/python3
"""Writes the fixed-metric test font: every glyph advances 0.5 em, the
ascent is 0.8 em and the descent 0.2 em, with no line gap, kerning or
ligatures. It covers printable ASCII, the no-break space, the hyphen
(U+2010) and the CJK unified ideographs; each visible glyph is a plain box.

    /usr/bin/python3 tools/layout_compare/make_font.py OUT.ttf
"""
import sys

try:
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.ttGlyphPen import TTGlyphPen
except ImportError:
    sys.exit("make_font.py: fontTools is missing (Debian: apt-get install python3-fonttools; "
             "run with /usr/bin/python3)")

FAMILY = "LayoutTest"
UPEM = 1000
ADVANCE = 500
ASCENT = 800
DESCENT = 200


def box_glyph(visible):
    pen = TTGlyphPen(None)
    if visible:
        pen.moveTo((50, 0))
        pen.lineTo((50, 700))
        pen.lineTo((450, 700))
        pen.lineTo((450, 0))
        pen.closePath()
    return pen.glyph()


BLANK = (0x20, 0xA0)


def build(path):
    codes = list(range(0x20, 0x7F)) + [0xA0, 0x2010]
    names = [".notdef"] + ["u%04X" % c for c in codes] + ["ideograph"]
    fb = FontBuilder(UPEM, isTTF=True)
    fb.setupGlyphOrder(names)
    cmap = {c: "u%04X" % c for c in codes}
    # Every ideograph shares one glyph.
    cmap.update({c: "ideograph" for c in range(0x4E00, 0x9FCD)})
    fb.setupCharacterMap(cmap)
    glyphs = {".notdef": box_glyph(True), "ideograph": box_glyph(True)}
    for c in codes:
        glyphs["u%04X" % c] = box_glyph(c not in BLANK)
    fb.setupGlyf(glyphs)
    blank = {"u%04X" % c for c in BLANK}
    fb.setupHorizontalMetrics({n: (ADVANCE, 0 if n in blank else 50) for n in names})
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT, lineGap=0)
    fb.setupNameTable({"familyName": FAMILY, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0,
                usWinAscent=ASCENT, usWinDescent=DESCENT, fsSelection=0x40 | 0x80,
                sxHeight=500, sCapHeight=700, achVendID="NONE", version=4)
    fb.setupPost()
    fb.save(path)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_font.py OUT.ttf")
    build(sys.argv[1])
