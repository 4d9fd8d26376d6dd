/*
 * Checks the layout comparison from the bottom up: the three text parsers on small strings, then
 * the tolerances of the comparison on hand-made boxes, then the layout and the canvas rewriting on
 * short snippets. The last test joins these pieces: it reads page files, golden files and the
 * known list from the source tree, lays each page out at its golden's viewport and compares the
 * boxes. The tests share no state, only the source directory path and a file reader. A difference
 * fails the last test unless the known list names its page and element.
 */
#include "mw_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tools/layout_compare/layout_compare.h"

namespace layout_compare {
namespace {

// MW_SOURCE_DIR has to be a string literal, because it is joined to the text behind it at compile
// time.
const std::filesystem::path kHere = MW_SOURCE_DIR "/tools/layout_compare";

// Uses EXPECT rather than ASSERT because a fatal assertion cannot return from a function with a
// result. A file that cannot be opened therefore fails the running test, yet the caller goes on
// with empty text. Binary mode hands line endings to the parsers unchanged.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LayoutCompareFiles, MalformedInputIsRefused) {
    struct Case {
        const char* name;
        int parser;  // 0 pages, 1 goldens, 2 known list
        const char* text;
    };
    // Each text is meant to break one rule, so that a parser which drops that rule fails under the
    // case's name. Numbers must fill their whole field and be finite: "1x" and "inf" are both
    // refused, although common number parsers would take a prefix of the first and accept the
    // second.
    const Case cases[] = {
        {"text before the first page", 0, "<div></div>\n=== a\n<p></p>\n"},
        {"a page named twice", 0, "=== a\n<p></p>\n=== a\n<p></p>\n"},
        {"an empty page", 0, "=== a\n\n=== b\n<p></p>\n"},
        {"a header without a name", 0, "===\n<p></p>\n"},
        {"a header with two names", 0, "=== a b\n<p></p>\n"},
        {"a box before any page", 1, "box a block 0 0 1 1\n"},
        {"a page without a viewport", 1, "=== a\nbox a block 0 0 1 1\n"},
        {"a zero viewport", 1, "=== a\nviewport 0\n"},
        {"a zero viewport height", 1, "=== a\nviewport 800 0\n"},
        {"a viewport of three numbers", 1, "=== a\nviewport 800 400 1\n"},
        {"a box with a field missing", 1, "=== a\nviewport 800\nbox a block 0 0 1\n"},
        {"a box with a bad number", 1, "=== a\nviewport 800\nbox a block 0 0 1x 1\n"},
        {"a box with an infinite number", 1, "=== a\nviewport 800\nbox a block 0 0 inf 1\n"},
        {"an unknown line", 1, "=== a\nviewport 800\nsize a 1 1\n"},
        {"a line before any box", 1, "=== a\nviewport 800\nline 1 1 1 1\n"},
        {"a line with a field missing", 1,
         "=== a\nviewport 800\nbox a inline 0 0 1 1\nline 1 1 1\n"},
        {"a known entry without a reason", 2, "page element\n"},
    };
    for (const Case& c : cases) {
        // Stays false if a case carries a parser number other than 0, 1 or 2, so a mistyped case
        // fails instead of passing unnoticed.
        bool failed = false;
        if (c.parser == 0) failed = !parse_pages(c.text).has_value();
        if (c.parser == 1) failed = !parse_goldens(c.text).has_value();
        if (c.parser == 2) failed = !parse_known(c.text).has_value();
        EXPECT_TRUE(failed) << c.name;
    }
}

TEST(LayoutCompareFiles, WellFormedInputIsRead) {
    // The comment and blank line stand before the first header, where other text is refused. The
    // second page uses CRLF endings.
    const auto pages =
        parse_pages("# a comment\n\n=== one\n<div>\n  a</div>\n\n=== two\r\n<p></p>\r\n");
    ASSERT_TRUE(pages.has_value()) << pages.error();
    ASSERT_EQ(pages->size(), 2u);
    EXPECT_EQ((*pages)[0].name, "one");
    // The indentation inside a body survives, while the blank line before the next header is
    // dropped.
    EXPECT_EQ((*pages)[0].body, "<div>\n  a</div>");
    // Neither the carriage return nor the final newline may end up in the body.
    EXPECT_EQ((*pages)[1].body, "<p></p>");

    // A negative position and a zero height are legal in a golden box; only a viewport has to be
    // above zero. Both "line" entries belong to the box before them.
    const auto goldens = parse_goldens(
        "# c\n=== one\nviewport 784\nbox a inline-block 1.5 -2 30.015625 0\nline 1 2 3 4\nline 5 6 "
        "7 8\n");
    ASSERT_TRUE(goldens.has_value()) << goldens.error();
    ASSERT_EQ(goldens->size(), 1u);
    EXPECT_EQ((*goldens)[0].viewport_width, 784);
    EXPECT_EQ((*goldens)[0].viewport_height, 600);
    const auto tall = parse_goldens("=== one\nviewport 784 457\n");
    ASSERT_TRUE(tall.has_value()) << tall.error();
    EXPECT_EQ((*tall)[0].viewport_height, 457);
    ASSERT_EQ((*goldens)[0].boxes.size(), 1u);
    const Box& b = (*goldens)[0].boxes[0];
    EXPECT_EQ(b.display, "inline-block");
    EXPECT_EQ(b.y, -2);
    // 30.015625 is 30 + 1/64, which a double holds exactly, so the exact comparison is sound.
    EXPECT_EQ(b.width, 30.015625);
    ASSERT_EQ(b.lines.size(), 2u);
    EXPECT_EQ(b.lines[1].x, 5);
    EXPECT_EQ(b.lines[1].height, 8);

    // Runs of spaces separate the first two fields, and the rest of the line is the reason with
    // its own spaces kept.
    const auto known = parse_known("# c\none  s   ours is one line short\n");
    ASSERT_TRUE(known.has_value()) << known.error();
    ASSERT_EQ(known->size(), 1u);
    EXPECT_EQ((*known)[0].element, "s");
    EXPECT_EQ((*known)[0].reason, "ours is one line short");
}

TEST(LayoutCompareTolerance, BoxesAgreeToAFractionAndInlineTopsToAPixel) {
    struct Case {
        const char* name;
        const char* display;
        Box ours;
        bool agrees;
    };
    // The cases vary around this box. 10.015625 is off by exactly 1/64 and still agrees, so the
    // limit is inclusive; 10.03125 is off by 1/32 and does not.
    const Box golden_box{"a", "", 10, 20, 30, 40, {}};
    const Case cases[] = {
        {"equal", "block", {"a", "", 10, 20, 30, 40, {}}, true},
        {"x off by 1/64", "block", {"a", "", 10.015625, 20, 30, 40, {}}, true},
        {"x off by 1/32", "block", {"a", "", 10.03125, 20, 30, 40, {}}, false},
        {"width off", "block", {"a", "", 10, 20, 30.5, 40, {}}, false},
        {"height off", "block", {"a", "", 10, 20, 30, 39.5, {}}, false},
        {"a block's top off by half a pixel", "block", {"a", "", 10, 20.5, 30, 40, {}}, false},
        {"an inline top off by one pixel", "inline", {"a", "", 10, 21, 30, 40, {}}, true},
        {"an inline-block top off by 0.9", "inline-block", {"a", "", 10, 19.1, 30, 40, {}}, true},
        {"an inline top off by two pixels", "inline", {"a", "", 10, 22, 30, 40, {}}, false},
        {"an inline x is still exact", "inline", {"a", "", 10.5, 20, 30, 40, {}}, false},
        {"no box of ours", "block", {"b", "", 10, 20, 30, 40, {}}, false},
        {"display none is not compared", "none", {"b", "", 0, 0, 0, 0, {}}, true},
    };
    for (const Case& c : cases) {
        Golden g{"page", 800, 600, {golden_box}};
        // Our boxes have an empty display in all cases, so the golden's display alone decides
        // whether the looser vertical tolerance applies or the box is skipped.
        g.boxes[0].display = c.display;
        // Boxes are matched by id. In the last case our box "b" has no partner in the golden and
        // still no difference is expected, so surplus boxes of ours go unreported.
        EXPECT_EQ(compare(g, {c.ours}).empty(), c.agrees) << c.name;
    }
}

TEST(LayoutCompareTolerance, InlineBoxesAgreeLineByLine) {
    // The first line spans x 30 to 55 and the second x 0 to 20, which together give the 55 by 20
    // outer box used below.
    const std::vector<LineBox> two = {{30, 0, 25, 10}, {0, 10, 20, 10}};
    struct Case {
        const char* name;
        std::vector<LineBox> ours;
        const char* what;  // "" when they agree
    };
    const Case cases[] = {
        {"the same lines", two, ""},
        {"a line's top within a pixel", {{30, 0.5, 25, 10}, {0, 10, 20, 10}}, ""},
        {"the second line moved", {{30, 0, 25, 10}, {5, 10, 15, 10}}, "line 2"},
        {"one line fewer", {{0, 0, 55, 20}}, "line count"},
    };
    for (const Case& c : cases) {
        // Both sides get the same outer box in each case, so a difference can only come from the
        // lines. Line numbers in the result count from 1.
        const Golden g{"page", 800, 600, {{"s", "inline", 0, 0, 55, 20, two}}};
        const auto d = compare(g, {{"s", "", 0, 0, 55, 20, c.ours}});
        if (*c.what == 0) {
            EXPECT_TRUE(d.empty()) << c.name;
        } else {
            // Must be fatal, as the next lines index the first element.
            ASSERT_EQ(d.size(), 1u) << c.name;
            EXPECT_EQ(d[0].what, c.what) << c.name;
            EXPECT_FALSE(describe(d[0]).empty());
        }
    }
}

// Glyphs advance 5 px at 10 px; a line of 10 px text is 10 px high.
TEST(LayoutCompareBoxes, OurBoxesOfASmallPage) {
    const std::string reset = read_file(kHere / "reset.css");
    const auto boxes =
        layout_boxes(page_html(reset,
                               "<div id=p style='width:60px;padding:3px;border:2px solid'>"
                               "aaaa <span id=s style='padding:0 5px'>bbbb cccc</span></div>"
                               "<div id=n style='height:7px'></div>"),
                     600);
    // The width of p is 60 + 2 * 3 + 2 * 2 = 70, and its height is two 10 px lines plus the same
    // 10 px, 30. So n starts at y 30 and, having no width of its own, fills the 600 px viewport.
    const std::map<std::string, Box> want = {
        {"p", {"p", "", 0, 0, 70, 30, {}}},
        // "aaaa " and the span's left padding and "bbbb" make the first line
        // (x 5 to 55); " cccc" and the right padding do not fit behind it, so
        // "cccc" and the padding make the second (x 5 to 30).
        {"s", {"s", "", 5, 5, 50, 20, {}}},
        {"n", {"n", "", 0, 30, 600, 7, {}}},
    };
    ASSERT_EQ(boxes.size(), want.size());
    const auto s =
        std::find_if(boxes.begin(), boxes.end(), [](const Box& b) { return b.id == "s"; });
    // The iterator is dereferenced next, so a missing box has to end the test here.
    ASSERT_NE(s, boxes.end());
    ASSERT_EQ(s->lines.size(), 2u);
    // Content starts at x 5 behind border and padding, and the five glyphs of "aaaa " take 25 px,
    // giving 30. The left padding of 5 and "bbbb" at 20 make the width 25.
    EXPECT_NEAR(s->lines[0].x, 30, 1e-3);
    EXPECT_NEAR(s->lines[0].width, 25, 1e-3);
    EXPECT_NEAR(s->lines[1].x, 5, 1e-3);
    EXPECT_NEAR(s->lines[1].width, 25, 1e-3);
    // The content top of 5 plus one 10 px line.
    EXPECT_NEAR(s->lines[1].y, 15, 1e-3);
    for (const Box& b : boxes) {
        // An id that is not expected makes at() throw, which fails the test.
        const Box& w = want.at(b.id);
        EXPECT_NEAR(b.x, w.x, 1e-3) << b.id;
        EXPECT_NEAR(b.y, w.y, 1e-3) << b.id;
        EXPECT_NEAR(b.width, w.width, 1e-3) << b.id;
        EXPECT_NEAR(b.height, w.height, 1e-3) << b.id;
    }
}

// A canvas tag as the widget writes it: the size attributes into an image
// source, the other attributes as they were.
TEST(LayoutCompareBoxes, CanvasesAsTheWidgetWritesThem) {
    struct Case {
        const char* html;
        const char* want;
    };
    // Names match in any letter case, and an existing src is replaced. Leading spaces and trailing
    // characters around a number are ignored, so "  40px" gives 40; -5 and "abc" fall back to 150
    // and 300, but 0 is kept. A ">" inside quotes does not end the tag, a tag name must match
    // whole, and a tag cut off by the end of the text is still rewritten.
    const Case cases[] = {
        {"<canvas id=c></canvas>", "<canvas src=\"image-300x150.png\" id=c></canvas>"},
        {"<CANVAS Width=40 HEIGHT='20' style=\"a:b\">",
         "<canvas src=\"image-40x20.png\" style=\"a:b\">"},
        {"<canvas width=\"  40px\" height=-5 src=x.png>", "<canvas src=\"image-40x150.png\">"},
        {"<canvas width=abc height=0/>", "<canvas src=\"image-300x0.png\">"},
        {"<canvas title='a > b' width=7>t", "<canvas src=\"image-7x150.png\" title='a > b'>t"},
        {"<canvasx width=7><p title=\"<canvas\">", "<canvasx width=7><p title=\"<canvas\">"},
        {"<canvas width=1><canvas height=2",
         "<canvas src=\"image-1x150.png\"><canvas src=\"image-300x2.png\""},
    };
    for (const Case& c : cases) EXPECT_EQ(as_widget_canvases(c.html), c.want) << c.html;
}

// Every page against the browser's boxes. A disagreement named in the known
// list is reported, not failed; one that no longer occurs is reported too so
// that the list can shrink.
TEST(LayoutCompareGoldens, PagesAgreeWithTheBrowser) {
    const std::string reset = read_file(kHere / "reset.css");
    const auto known = parse_known(read_file(kHere / "known.txt"));
    ASSERT_TRUE(known.has_value()) << "known.txt: " << known.error();
    std::map<std::pair<std::string, std::string>, std::string> expected;
    // The key holds no group name, so an entry applies to a page of that name in whichever file it
    // appears.
    for (const Known& k : *known) expected[{k.page, k.element}] = k.reason;
    std::set<std::pair<std::string, std::string>> seen;
    std::set<std::string> page_names;
    size_t pages_total = 0, pages_agreeing = 0;

    // Iterating a directory that does not exist would throw, so this stops with a plain failure
    // first.
    ASSERT_TRUE(std::filesystem::is_directory(kHere / "pages"));
    for (const auto& entry : std::filesystem::directory_iterator(kHere / "pages")) {
        if (entry.path().extension() != ".txt") continue;
        const std::string group = entry.path().stem().string();
        const auto pages = parse_pages(read_file(entry.path()));
        ASSERT_TRUE(pages.has_value()) << group << ": " << pages.error();
        const auto goldens = parse_goldens(read_file(kHere / "goldens" / (group + ".txt")));
        ASSERT_TRUE(goldens.has_value()) << group << " goldens: " << goldens.error();
        // The pointers refer into the goldens vector, which must stay unchanged while the map is
        // in use.
        std::map<std::string, const Golden*> by_name;
        for (const Golden& g : *goldens) by_name[g.name] = &g;
        for (const Page& page : *pages) {
            ++pages_total;
            // Recorded before the golden is looked up, so a page lacking one still counts as
            // existing for the known list check below.
            page_names.insert(page.name);
            const auto g = by_name.find(page.name);
            if (g == by_name.end()) {
                ADD_FAILURE() << group << "/" << page.name
                              << ": no golden boxes (run regenerate.py)";
                continue;
            }
            // The golden's own viewport is used because the recorded boxes hold only for that
            // size.
            const auto differences = compare(
                *g->second, layout_boxes(page_html(reset, page.body), g->second->viewport_width,
                                         g->second->viewport_height));
            bool agrees = true;
            for (const Difference& d : differences) {
                const auto listed = expected.find({page.name, d.element});
                if (listed != expected.end()) {
                    seen.insert(listed->first);
                } else {
                    ADD_FAILURE() << group << "/" << page.name << " #" << d.element << " "
                                  << describe(d) << " (" << d.theirs.display << ")";
                }
                // Set for listed differences as well: a page whose single difference is in the
                // known list passes but is not counted as agreeing.
                agrees = false;
            }
            if (agrees) ++pages_agreeing;
        }
    }
    for (const Known& k : *known) {
        // Catches entries left behind when a page is renamed or removed, which could never match
        // again.
        EXPECT_TRUE(page_names.contains(k.page)) << "known.txt names no page: " << k.page;
        if (page_names.contains(k.page) && !seen.contains({k.page, k.element})) {
            std::cout << "now agrees, remove from known.txt: " << k.page << " " << k.element
                      << "\n";
        }
    }
    std::cout << pages_agreeing << " of " << pages_total << " pages agree with the browser\n";
}

}  // namespace
}  // namespace layout_compare
