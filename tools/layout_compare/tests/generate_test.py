#!/usr/bin/python3
"""The page generator's minimiser: how it reads layout_compare_check's
difference lines, and that its strict mode keeps the difference it started
with while the loose one slides to any other."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import generate  # noqa: E402
from generate import El  # noqa: E402


class Signatures(unittest.TestCase):
    def test_difference_lines(self):
        cases = [
            ("a taller block",
             "e35 box: ours 15 407.438 429 187.891, the browser's 15 407.438 429 171.891 (block)",
             [("e35", "height", 1)]),
            ("two fields, each with its own sign",
             "e2 box: ours 1 -1 170 34, the browser's 1 -1 231 22 (inline)",
             [("e2", "width", -1), ("e2", "height", 1)]),
            ("an inline top within 1 px is no difference, its width is",
             "e6 box: ours 6 36.5 119 56, the browser's 6 36 120 56 (inline)",
             [("e6", "width", -1)]),
            ("a block top half a pixel off is one",
             "e6 box: ours 6 36.5 120 56, the browser's 6 36 120 56 (block)",
             [("e6", "y", 1)]),
            ("an inline-block's top has the inline room",
             "e6 box: ours 6 36.9 120 56, the browser's 6 36 120 56 (inline-block)",
             []),
            ("printed numbers that round alike",
             "e1 box: ours 0 1234.57 10 10, the browser's 0 1234.56 10 10.02 (block)",
             [("e1", "height", -1)]),
            ("the number of lines",
             "e2 line count: ours 4 9 90 51 on 3 lines, the browser's 4 9 90 51 on 4 lines (inline)",
             [("e2", "lines", -1)]),
            ("one line of an inline box",
             "e4 line 2: ours 0 20 30 16, the browser's 0 20 38 16 (inline)",
             [("e4", "line width", -1)]),
            ("no box of ours",
             "e9 no box of ours, the browser's 0 0 10 10 (block)",
             [("e9", "box", 0)]),
            ("a line it does not know", "e9 something else", []),
        ]
        for name, line, want in cases:
            with self.subTest(name):
                self.assertEqual(generate.signatures([line]), want)

    def test_first_signature(self):
        lines = ["e5 box: ours 0 0 10 20, the browser's 0 0 10 10 (block)",
                 "e3 box: ours 0 4 10 10, the browser's 0 0 10 10 (block)"]
        self.assertEqual(generate.first_signature(lines), ("e5", "height", 1))
        # Of one element's fields, the one off the most: not the rounding.
        rounding = ["e6 box: ours 0 0 284 30, the browser's 0 0 284.062 39 (inline)"]
        self.assertEqual(generate.first_signature(rounding), ("e6", "height", -1))
        self.assertEqual(generate.first_signature(lines, "e3"), ("e3", "y", 1))
        self.assertIsNone(generate.first_signature(lines, "e7"))
        self.assertIsNone(generate.first_signature([]))


def box_line(element, ours_height, theirs_height):
    return "%s box: ours 0 0 100 %g, the browser's 0 0 100 %g (block)" % (element, ours_height, theirs_height)


class FakeRecorder:
    """Stands for the browser and the engine: differences(html) gives a
    page's difference lines."""

    def __init__(self, differences, jobs=3):
        self.differences, self.jobs = differences, jobs

    def run(self, pages):
        return {name: self.differences(body) for name, body in pages}, ""


# The page: e1 differs (ours taller) while it has its padding and its text;
# without its padding, ours comes out shorter instead. e2 differs (ours
# taller) whenever it is there, a second fault that the loose minimiser
# takes up once e1's is gone.
def two_faults(body):
    out = []
    e1 = re.search(r'<div id=e1( style="([^"]*)")?>([^<]*)</div>', body)
    if e1:
        style, text = e1.group(2) or "", e1.group(3)
        if "padding" in style and "abc" in text:
            out.append(box_line("e1", 30, 20))
        elif "abc" in text:
            out.append(box_line("e1", 10, 20))
    if "id=e2" in body:
        out.append(box_line("e2", 40, 30))
    return out


def two_fault_page():
    return El("div", {"width": "100px"}, [
        El("div", {"padding": "2px", "margin": "1px", "color": "red"}, ["abc def ghi"], {"id": "e1"}),
        El("div", {"height": "5px"}, ["x"], {"id": "e2"}),
    ], {"id": "e0"})


class Minimise(unittest.TestCase):
    def test_loose_slides_into_another_difference(self):
        small = generate.minimise(FakeRecorder(two_faults), "p", two_fault_page())
        # e1 went first (the first smaller page that still differs): what
        # is left shows only e2's fault.
        self.assertNotIn("id=e1", generate.page_of(small))

    def test_strict_keeps_the_element_field_and_sign(self):
        page = two_fault_page()
        keep = generate.first_signature(two_faults(generate.page_of(page)))
        self.assertEqual(keep, ("e1", "height", 1))
        small = generate.minimise(FakeRecorder(two_faults), "p", page, keep=keep)
        html = generate.page_of(small)
        self.assertIn(box_line("e1", 30, 20), two_faults(html))
        # Nothing that the fault does not need is left: not e2, nor e1's
        # other declarations and words, nor the container's width.
        self.assertEqual(html, '<div id=e0><div id=e1 style="padding:2px">abc</div></div>')

    def test_strict_keeps_the_sign(self):
        # Keeping e1 shorter: its padding must go, as with it ours is taller.
        page = two_fault_page()
        page.children[0].style.pop("padding")
        keep = generate.first_signature(two_faults(generate.page_of(page)))
        self.assertEqual(keep, ("e1", "height", -1))
        small = generate.minimise(FakeRecorder(two_faults), "p", page, keep=keep)
        self.assertEqual(generate.page_of(small), "<div id=e0><div id=e1>abc</div></div>")

    def test_a_page_that_does_not_reduce_is_kept(self):
        page = El("div", {}, ["abc"], {"id": "e1"})
        keep = ("e1", "height", -1)
        small = generate.minimise(FakeRecorder(two_faults), "p", page, keep=keep)
        self.assertEqual(generate.page_of(small), "<div id=e1>abc</div>")


if __name__ == "__main__":
    unittest.main()
