/*
 * Lays out small HTML pages in full and compares the boxes that come out with positions worked out
 * by hand from a test font of fixed advances. The fixture turns a snippet and a short style sheet
 * into a laid-out document. Most tests keep a table of cases, lay out each case in its own
 * document, and look up the boxes of interest by element id. Blocks, floats and inline-blocks are
 * read as one border box, plain inline boxes as one rectangle per line. Several tests also read
 * the stored line layout, the pieces of broken words or the pass's step counter. The word splitter
 * in the container's callbacks decides whether a run of text arrives as separate words or as one
 * text, so a test that needs the latter swaps the callbacks before it builds its page.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_layout/words.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::TestContainer;

// The test container with text cut into words as this system's container
// cuts it.
constexpr DocumentContainerOps kSplittingOps = [] {
    // The table starts as a copy of the test container's callbacks, so measuring, images and the
    // rest behave as in other tests; split_text alone is replaced. The lambda runs at compile
    // time, which the constexpr object requires.
    DocumentContainerOps ops = TestContainer::kOps;
    // It captures nothing, so it converts to the plain function pointer a callback table can hold.
    // The first argument, the container's own data, is not needed for splitting and stays unnamed.
    ops.split_text = [](void*, std::string_view text, void* sink_context, TextPieceSink sink) {
        // The callback receives the sink before the words go out and passes it straight on. Note
        // the argument order: split_words takes the sink's context before the sink, the reverse of
        // how the two arrive here only in their names' weight, so keep both in place when editing.
        split_words(text, sink_context, sink);
    };
    return ops;
}();

// Fixture for the tests below. It adds a word-splitting container and a fixed base sheet to the
// shared layout fixture, whose container, options and context it uses. GoogleTest makes a new
// fixture object for each test, so a test may point container.ops elsewhere or register images
// without touching its neighbours.
class InlineLayout : public testing_support::LayoutTest {
  protected:
    // The container keeps a pointer, not a copy, so the table has to outlive the fixture; a
    // constant at namespace scope does. It is set in the constructor because building a page
    // already needs the splitter.
    InlineLayout() { container.ops = &kSplittingOps; }
    // Builds a page from the snippet and lays it out once. The document is returned by value, so a
    // test can keep it, read several boxes from it, or change its tree and lay it out again.
    Document laid_out(std::string_view html, std::string_view css = "") {
        // The hand-worked numbers rest on these rules: 10 px text in 10 px lines for whatever a
        // div holds, and class b as a short way to write an inline-block. Content outside a div
        // does not get the font rule, which is why the list tests add one for ol and ul.
        std::string sheet = "div{font-size:10px;line-height:10px}.b{display:inline-block}";
        // Extra rules go behind the base ones, so at equal specificity they win by the cascade's
        // order. A style attribute in the snippet beats both.
        sheet.append(css);
        Document d = build(html, sheet);
        render_layout::layout_document(d, context);
        return d;
    }
    // The same without a doctype: a quirks-mode document.
    Document laid_out_in_quirks(std::string_view html) {
        // The page is put together by hand here because the missing doctype is what selects quirks
        // mode. The two base rules are repeated in its head, so a snippet laid out by either
        // helper has the same fonts and line heights and differs by the mode alone.
        CreationStages stages;
        testing_support::use_every_stage(stages);
        std::string page =
            "<html><head><style>div{font-size:10px;line-height:10px}.b{display:inline-block}</"
            "style>"
            "</head><body>";
        page.append(html);
        page.append("</body></html>");
        Document d =
            Document::create_from_html(page, testing_support::kTestMasterSheet, options, stages);
        render_layout::layout_document(d, context);
        return d;
    }
    // The rectangles an inline box covers, one per line.
    std::vector<Rect> fragments(const Document& d, std::string_view id) {
        // Looks up the render item of the element and hands back its rectangles as a vector of its
        // own. An inline box that left no mark on a line gives an empty vector, which one case
        // below expects; callers that read the first entry check for that beforehand.
        return render_arena::get(d.render, item_of(d, id)).line_fragments;
    }
    // Its rectangles' x, y and width against `want`.
    void expect_lines(const Document& d, std::string_view id, const std::vector<Rect>& want,
                      std::string_view name) {
        // The heights are left out of the comparison, so tables that go through this helper write
        // 0 as the fourth number: {15, 0, 35, 0} means x 15, y 0 and width 35.
        const std::vector<Rect> got = fragments(d, id);
        // The loop below indexes both vectors with the same k, so the counts must agree first. An
        // ASSERT in this void helper returns from the helper alone: the calling test goes on with
        // its next case.
        ASSERT_EQ(got.size(), want.size()) << name;
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_NEAR(got[k].x, want[k].x, 1e-3) << name << " line " << k;
            // This y is the top of the box's glyph area, not of the line. The two agree for 10 px
            // text in a 10 px line, but 20 px text there has its ascent at 16 above the baseline
            // while the line starts 11 above it, so its y is -5.
            EXPECT_NEAR(got[k].y, want[k].y, 1e-3) << name << " line " << k;
            EXPECT_NEAR(got[k].width, want[k].width, 1e-3) << name << " line " << k;
        }
    }
};

// Glyphs advance 5 px at 10 px; lines are 10 px high (ascent 8, descent 2).
TEST_F(InlineLayout, LinesByHand) {
    // One page and the border box expected of one element in it. The name is printed with a
    // mismatch, since the failing line in the loop is the same for every case.
    struct Case {
        const char* name;
        std::string html;
        std::string id;
        Rect box;
    };
    // Cases that need an id on this box cut the string after its first five characters, which are
    // "<span", and put " id=x" between the two parts. A change to the start of this string would
    // break those cuts.
    const std::string box20 = "<span class=b style='width:20px;height:8px'></span>";
    // Wrapping is counted in 5 px letters: "aaaa bbbb" takes 45 of 50 px, and " cccc" would reach
    // 70, so a second line makes the container 20 high. "aaaa aaaaa" takes exactly 50 and stays.
    // In the first justified case the two 20 px boxes and the space take 45 of 100; the third box
    // does not fit, so the line is not the last one and its 55 spare pixels go into the single
    // space, which puts x at 20 + 5 + 55 = 80.
    const Case cases[] = {
        {"words wrap between words",
         "<div id=c style='width:50px'>aaaa bbbb cccc</div>",
         "c",
         {0, 0, 50, 20}},
        {"a word exactly filling the line stays",
         "<div id=c style='width:50px'>aaaa aaaaa</div>",
         "c",
         {0, 0, 50, 10}},
        {"br ends the line", "<div id=c style='width:100px'>aa<br>bb</div>", "c", {0, 0, 100, 20}},
        {"nowrap keeps one line",
         "<div id=c style='width:20px;white-space:nowrap'>aa bb cc</div>",
         "c",
         {0, 0, 20, 10}},
        {"pre keeps line feeds",
         "<div id=c style='width:100px;white-space:pre'>aa\nbb\ncc</div>",
         "c",
         {0, 0, 100, 30}},
        {"right",
         "<div style='width:100px;text-align:right'><span id=x class=b "
         "style='width:20px;height:8px'></span></div>",
         "x",
         {80, 0, 20, 8}},
        {"center",
         "<div style='width:100px;text-align:center'><span id=x class=b "
         "style='width:20px;height:8px'></span></div>",
         "x",
         {40, 0, 20, 8}},
        {"right stays right under rtl",
         "<div style='width:100px;text-align:right;direction:rtl'>" + box20.substr(0, 5) + " id=x" +
             box20.substr(5) + "</div>",
         "x",
         {80, 0, 20, 8}},
        {"start is the right under rtl",
         "<div style='width:100px;direction:rtl'>" + box20.substr(0, 5) + " id=x" +
             box20.substr(5) + "</div>",
         "x",
         {80, 0, 20, 8}},
        {"end is the left under rtl",
         "<div style='width:100px;text-align:end;direction:rtl'>" + box20.substr(0, 5) + " id=x" +
             box20.substr(5) + "</div>",
         "x",
         {0, 0, 20, 8}},
        {"text-indent of 10%",
         "<div style='width:200px;text-indent:10%'><span id=x class=b "
         "style='width:20px;height:8px'></span></div>",
         "x",
         {20, 0, 20, 8}},
        {"justify spreads all but the last line",
         "<div style='width:100px;text-align:justify'><span class=b "
         "style='width:20px;height:8px'></span> "
         "<span id=x class=b style='width:20px;height:8px'></span> <span class=b "
         "style='width:70px;height:8px'></span></div>",
         "x",
         {80, 0, 20, 8}},
        {"justify leaves the last line",
         "<div style='width:100px;text-align:justify'><span class=b "
         "style='width:20px;height:8px'></span> "
         "<span id=x class=b style='width:20px;height:8px'></span></div>",
         "x",
         {25, 0, 20, 8}},
        {"justify widens the spaces only: a line without any stays",
         "<div style='width:100px;text-align:justify'>"
         "<span class=b style='width:20px;height:8px'></span><span id=x class=b "
         "style='width:20px;height:8px'></span> "
         "<span class=b style='width:70px;height:8px'></span></div>",
         "x",
         {20, 0, 20, 8}},
        {"a line ending in br is not justified, whatever opens after it",
         "<div style='width:100px;text-align:justify'><span class=b "
         "style='width:20px;height:8px'></span> <span id=x "
         "class=b style='width:20px;height:8px'></span><br><span><span class=b "
         "style='width:20px;height:8px'></span>"
         "</span></div>",
         "x",
         {25, 0, 20, 8}},
        {"line-height 0 gives lines of no height",
         "<div id=c style='width:100px;line-height:0'><span>aa</span></div>",
         "c",
         {0, 0, 100, 0}},
        // Half of an odd leading is rounded down: the strut (leading 3, 1
        // above) spans [-9, 4], the 20 px text (leading -7, -4 above) [-12, 1].
        {"an odd negative half-leading is rounded down",
         "<div id=c style='width:100px;line-height:13px'>a<span "
         "style='font-size:20px'>b</span></div>",
         "c",
         {0, 0, 100, 16}},
        {"a tall inline-block sits on the baseline",
         "<div id=c style='width:100px'>x<span class=b "
         "style='width:10px;height:30px'></span></div>",
         "c",
         {0, 0, 100, 32}},
        {"the box after a tall one",
         "<div style='width:100px'>x<span class=b style='width:10px;height:30px'></span>"
         "<span id=x class=b style='width:10px;height:8px'></span></div>",
         "x",
         {15, 22, 10, 8}},
        {"a space at the start of a line is dropped",
         "<div style='width:50px'>aaaaaaaa <span id=x class=b "
         "style='width:20px;height:8px'></span></div>",
         "x",
         {0, 10, 20, 8}},
        {"inline box edges take room",
         "<div style='width:100px'><span style='padding:0 7px'>a</span><span id=x class=b "
         "style='width:20px;height:8px'></span></div>",
         "x",
         {19, 0, 20, 8}},
        {"a box followed by a comma keeps room for it",
         "<div style='width:50px'>aaaaaa <span id=x class=b "
         "style='width:20px;height:8px'></span>,</div>",
         "x",
         {0, 10, 20, 8}},
        {"break-word cuts a long word",
         "<div id=c style='width:50px;overflow-wrap:break-word'>aaaaaaaaaaaaaaaaaaaaaaaa</div>",
         "c",
         {0, 0, 50, 30}},
        {"a long word without break-word overflows",
         "<div id=c style='width:50px'>aaaaaaaaaaaaaaaaaaaaaaaa</div>",
         "c",
         {0, 0, 50, 10}},
        {"break-all fills the line and breaks the word where it ends",
         "<div id=c style='width:50px;word-break:break-all'>aa aaaaaaaaaaaaaaaaaaaa</div>",
         "c",
         {0, 0, 50, 30}},
        {"an empty container has no line",
         "<div id=c style='width:50px'></div>",
         "c",
         {0, 0, 50, 0}},
        {"a positioned box behind the last space of an overfull line stands on the next line",
         "<div style='width:8px;position:relative'>ebe <span id=x "
         "style='position:absolute'>bb</span></div>",
         "x",
         {0, 10, 10, 10}},
        {"one behind a last space that alone passes the line's end stays behind the word",
         "<div style='width:22px;position:relative'>aaaa <span id=x "
         "style='position:absolute'>bb</span></div>",
         "x",
         {20, 0, 10, 10}},
        {"one before a br stays behind the word",
         "<div style='width:8px;position:relative'>ebe <span id=x "
         "style='position:absolute'>bb</span><br>cc</div>",
         "x",
         {15, 0, 10, 10}},
    };
    // Each case gets its own document, so nothing carries over between cases. EXPECT rather than
    // ASSERT lets the remaining cases run after a mismatch.
    for (const Case& c : cases) {
        Document d = laid_out(c.html);
        // The height matters here as much as the position: where the container itself is measured,
        // it counts the lines. With break-all, "aa " leaves room for 7 of the 20 letters, then
        // come 10 and 3, so three lines and 30 px are expected.
        const Rect r = border_box(d, c.id);
        EXPECT_NEAR(r.x, c.box.x, 1e-3) << c.name;
        EXPECT_NEAR(r.y, c.box.y, 1e-3) << c.name;
        EXPECT_NEAR(r.width, c.box.width, 1e-3) << c.name;
        EXPECT_NEAR(r.height, c.box.height, 1e-3) << c.name;
    }
}

// Floats beside lines, blocks and other floats. The cases cover where a float may go, which part
// of the width is left for the lines next to it, and what clearing does on a block, on a br and on
// an inline-block.
TEST_F(InlineLayout, FloatsByHand) {
    // The id picks the box of interest: the float itself, a second float, a box on a line, or the
    // container when the number of lines is the point.
    struct Case {
        const char* name;
        std::string html;
        std::string id;
        Rect box;
    };
    // At 15 px the float is one and a half lines high. Lines that start at 0 and at 10 are both
    // beside it, and one that starts at 20 is below it and has the whole width again.
    const std::string f15 = "<div id=f style='float:left;width:30px;height:15px'></div>";
    // The opening "<span" is left off on purpose: a case writes "<span id=x " or "<span " in
    // front, so the same 25 x 8 box can appear with or without an id.
    const std::string box = "class=b style='width:25px;height:8px'></span>";
    // In a 60 px container the 30 px float leaves 30, so each 25 px box needs a line of its own:
    // the first at y 0, the second at x 30, y 10, the third at x 0, y 20. An inline-block of 25 px
    // with 3 px padding on both sides is 31 wide, passes the 30 px and goes to y 15. After a
    // clearing br the next line starts at the lower of the float's bottom and the br line's own
    // bottom: 15 with 10 px lines, 30 with 30 px ones.
    const Case cases[] = {
        {"a left float", "<div style='width:100px'>" + f15 + "</div>", "f", {0, 0, 30, 15}},
        {"a line beside a left float",
         "<div style='width:100px'>" + f15 + "<span id=x " + box + "</div>",
         "x",
         {30, 0, 25, 8}},
        {"a right float",
         "<div style='width:100px'><div id=f "
         "style='float:right;width:30px;height:15px'></div></div>",
         "f",
         {70, 0, 30, 15}},
        {"a second right float goes left of the first",
         "<div style='width:100px'><div style='float:right;width:30px;height:15px'></div>"
         "<div id=f style='float:right;width:30px;height:15px'></div></div>",
         "f",
         {40, 0, 30, 15}},
        {"a second left float goes right of the first",
         "<div style='width:100px'>" + f15 +
             "<div id=g style='float:left;width:30px;height:15px'></div></div>",
         "g",
         {30, 0, 30, 15}},
        {"a float too wide beside another goes below it",
         "<div style='width:100px'>" + f15 +
             "<div id=g style='float:left;width:80px;height:5px'></div></div>",
         "g",
         {0, 15, 80, 5}},
        {"a line beside a right float keeps to its left",
         "<div style='width:60px'><div style='float:right;width:30px;height:15px'></div><span " +
             box + " <span id=x " + box + "</div>",
         "x",
         {0, 10, 25, 8}},
        {"lines below the float get the whole width",
         "<div style='width:60px'>" + f15 + "<span " + box + " <span " + box + " <span id=x " +
             box + "</div>",
         "x",
         {0, 20, 25, 8}},
        {"the second line is still beside the float",
         "<div style='width:60px'>" + f15 + "<span " + box + " <span id=x " + box + " <span " +
             box + "</div>",
         "x",
         {30, 10, 25, 8}},
        {"a float met inside a line moves the line",
         "<div style='width:100px'><span id=x " + box + f15 + "</div>",
         "x",
         {30, 0, 25, 8}},
        {"clear left starts below the float",
         "<div style='width:100px'>" + f15 + "<div id=c style='clear:left;height:5px'></div></div>",
         "c",
         {0, 15, 100, 5}},
        {"clear both below a short left and a tall right float",
         "<div style='width:100px'>" + f15 +
             "<div style='float:right;width:30px;height:40px'></div>"
             "<div id=c style='clear:both;height:5px'></div></div>",
         "c",
         {0, 40, 100, 5}},
        {"a new formatting context keeps beside the float",
         "<div style='width:100px'>" + f15 +
             "<div id=c style='overflow:hidden;height:5px'></div></div>",
         "c",
         {30, 0, 70, 5}},
        {"an inline block whose padding passes the room beside a float goes below it",
         "<div style='width:60px'>" + f15 +
             "<span id=x style='display:inline-block;width:25px;height:8px;padding:0 3px'>"
             "</span></div>",
         "x",
         {0, 15, 31, 8}},
        {"a float of auto width shrinks to its content",
         "<div style='width:100px'><div id=f style='float:left'><span " + box + "</div></div>",
         "f",
         {0, 0, 25, 10}},
        {"the line after a clearing br goes below the float",
         "<div style='width:100px'>" + f15 + "aa<br style='clear:left'><span id=x " + box +
             "</div>",
         "x",
         {0, 15, 25, 8}},
        {"a clearing br of the other side leaves the next line beside the float",
         "<div style='width:100px'>" + f15 + "aa<br style='clear:right'><span id=x " + box +
             "</div>",
         "x",
         {30, 10, 25, 8}},
        {"a float after a clearing br goes no higher than the line it opens",
         "<div style='width:100px'>" + f15 +
             "aa<br style='clear:left'><div id=g style='float:right;width:10px;height:5px'>"
             "</div>bb</div>",
         "g",
         {90, 15, 10, 5}},
        // The br ends its line: a float after it starts the next one, and
        // the line before it keeps its room.
        {"a float after a br goes on the line the br opens",
         "<div style='width:100px'><span id=x " + box + "<br>" + f15 + "</div>",
         "f",
         {0, 10, 30, 15}},
        {"and the line before the br keeps its room",
         "<div style='width:100px'><span id=x " + box + "<br>" + f15 + "</div>",
         "x",
         {0, 0, 25, 8}},
        {"a float after two brs goes on the second line they open",
         "<div style='width:100px'>aa<br><br>" + f15 + "</div>",
         "f",
         {0, 20, 30, 15}},
        {"a float after a clearing br goes no higher than the bottom of its line",
         "<div style='width:100px;line-height:30px'>" + f15 +
             "aa<br style='clear:left'><div id=g style='float:right;width:10px;height:5px'>"
             "</div>bb</div>",
         "g",
         {90, 30, 10, 5}},
        // "bbb" and "cc" touch across the float: 25 px after "aaa " do not
        // fit 40, so the word goes whole to a second line.
        {"a float inside a word gives no place to break",
         "<div id=c style='width:40px'>aaa bbb"
         "<div style='float:left;width:10px;height:15px'></div>cc</div>",
         "c",
         {0, 0, 40, 20}},
        // The 25 px box makes the line (27 px with the strut's descent)
        // reach the right float below its top: the line ends at that
        // float's left edge (40), and "cc" goes to a second line of 10 px.
        {"a line that grows into a float below its top ends beside it",
         "<div id=c style='width:60px'><div style='float:left;width:10px;height:10px'></div>"
         "<div style='float:right;clear:left;width:20px;height:10px'></div>aa"
         "<span class=b style='width:10px;height:25px'></span>bb cc</div>",
         "c",
         {0, 0, 60, 37}},
        // A relative offset moves what the box holds, floats too, and a
        // float's percentages are of its containing block, not of the
        // box that starts its formatting context.
        {"a float in a relative inline box takes the box's offset",
         "<div style='width:100px'><span style='position:relative;top:5px;left:7px'>aa" + f15 +
             "</span></div>",
         "f",
         {7, 5, 30, 15}},
        {"a relative float's percentages are of its containing block",
         "<div style='height:200px'><div style='width:50px;height:100px'><div id=f "
         "style='float:left;position:relative;left:50%;top:40%;width:10px;height:10px'>"
         "</div></div></div>",
         "f",
         {25, 40, 10, 10}},
        {"a float's percentage top in a block of auto height counts as auto",
         "<div style='height:200px'><div style='width:50px'><div id=f "
         "style='float:left;position:relative;top:40%;width:10px;height:10px'></div></div>"
         "</div>",
         "f",
         {0, 0, 10, 10}},
        {"the content ends below the float after a clearing br",
         "<div id=c style='width:100px'>" + f15 + "aa<br style='clear:left'></div>",
         "c",
         {0, 0, 100, 15}},
        {"a clearing br alone",
         "<div id=c style='width:100px'>" + f15 + "<br style='clear:left'></div>",
         "c",
         {0, 0, 100, 15}},
        {"an inline-block clears no float",
         "<div style='width:100px'>" + f15 +
             "<span class=b style='width:60px;height:8px'></span> <span id=x class=b "
             "style='clear:left;width:25px;height:8px'></span></div>",
         "x",
         {30, 10, 25, 8}},
    };
    // The same comparison as for the plain lines. All ids in this table are on floats, blocks or
    // inline-blocks, which have one border box, so no per-line rectangles are needed.
    for (const Case& c : cases) {
        Document d = laid_out(c.html);
        const Rect r = border_box(d, c.id);
        EXPECT_NEAR(r.x, c.box.x, 1e-3) << c.name;
        EXPECT_NEAR(r.y, c.box.y, 1e-3) << c.name;
        EXPECT_NEAR(r.width, c.box.width, 1e-3) << c.name;
        EXPECT_NEAR(r.height, c.box.height, 1e-3) << c.name;
    }
}

// The marker has no element of its own to look up, so its width is read from where the text after
// it starts. The span must therefore come first in its item.
TEST_F(InlineLayout, AnInsideMarkerTakesTheRoomOfItsText) {
    // A code point is half the font size wide; a numbered marker is its
    // number, a stop and a space.
    struct Case {
        // The span's x is the whole expectation; a value of 0 means the text starts at the line's
        // own start, either because there is no marker or because the word went to the next line.
        const char* name;
        std::string html;
        float x;  // of #s
    };
    // "1. " is three code points of 5 px, 15 in all; the second item of a list that starts at 9
    // shows "10. ", 20 px; item 8 in upper-roman shows "VIII. ", 30 px. At 20 px a code point
    // takes 10, so "a. " is 30 px. In a 40 px list the marker leaves 25: five letters fit exactly,
    // while seven letters need 35 and start at 0 on the next line.
    const Case cases[] = {
        {"decimal", "<ol style='list-style:inside decimal'><li><span id=s>aa</span></li></ol>", 15},
        {"a later item's number",
         "<ol style='list-style:inside decimal' start=9><li>a</li><li><span id=s>aa</span></li>"
         "</ol>",
         20},
        {"roman",
         "<ol style='list-style:inside upper-roman' start=8><li><span id=s>a</span></li></ol>", 30},
        {"in the item's font",
         "<ol style='list-style:inside lower-alpha;font-size:20px'><li><span id=s>a</span></li>"
         "</ol>",
         30},
        {"before a block, in the anonymous block's line",
         "<ol style='list-style:inside decimal'><li><span id=s>aa</span><div>b</div></li></ol>",
         15},
        {"a disc takes its side, 1 px and the font size",
         "<ul style='list-style:inside disc'><li><span id=s>a</span></li></ul>", 3 + 1 + 10},
        {"a 16 px square moves the text as far as the browser does",
         "<ul style='list-style:inside square;font-size:16px'><li><span id=s>a</span></li></ul>",
         21},
        {"a system without symbols takes the font size",
         "<ol style='list-style:inside hebrew'><li><span id=s>a</span></li></ol>", 10},
        {"no marker", "<ol style='list-style:inside none'><li><span id=s>a</span></li></ol>", 0},
        // A word that does not fit beside the marker starts the next line.
        {"a word too wide beside the marker",
         "<ol style='list-style:inside decimal;width:40px'><li><span id=s>aaaaaaa</span></li>"
         "</ol>",
         0},
        {"a word that fits beside the marker",
         "<ol style='list-style:inside decimal;width:40px'><li><span id=s>aaaaa</span></li></ol>",
         15},
    };
    for (const Case& c : cases) {
        // These lists stand outside a div, so the base sheet's font rule does not reach them. The
        // extra rule gives them the same 10 px text and lines, without which the numbers in the
        // table would not hold.
        Document d = laid_out(c.html, "ol,ul{font-size:10px;line-height:10px}");
        const std::vector<Rect> lines = fragments(d, "s");
        // The first rectangle is read next, so an empty vector has to stop the test here. In a
        // test body ASSERT leaves the whole test, not just this case.
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_NEAR(lines[0].x, c.x, 1e-3) << c.name;
    }
}

// A marker image stands on the first line's baseline (an 8 px ascent in a
// 10 px font), inside or outside: the line grows to hold it. Inside, the
// text starts after the image and 7 px; an image without a size leaves the
// list style's marker.
TEST_F(InlineLayout, AMarkerImageStandsOnTheFirstLine) {
    // Two boxes are measured per case: the span's first rectangle shows how far the image pushes
    // the text, and the item's height shows whether the line grew.
    struct Case {
        const char* name;
        std::string html;
        // The y is counted from the block that lays out the span's line. Where the span sits in a
        // div inside the item, 0 is expected even though the item's own first line or an offset
        // lies above that div.
        float x, y;    // of #s
        float height;  // of #i
    };
    // The 20 px image reaches from 20 above the baseline down to it, and the text's descent adds
    // 2, so the line is 22 high. The text top is 20 - 8 = 12, and inside the item the text starts
    // at 20 + 7 = 27. The 4 px image is lower than the 8 px ascent, so that line stays 10 high and
    // the text starts at 4 + 7 = 11. In the 40 px list the image stands alone on a 22 px line, the
    // nine letters overflow the second line, and the span lands at 22 + 10 = 32.
    const Case cases[] = {
        {"inside, a tall image",
         "<ul style='list-style:inside url(pic)'><li id=i><span id=s>a</span></li></ul>", 27, 12,
         22},
        {"inside, a short image: the line keeps its height",
         "<ul style='list-style:inside url(dot)'><li id=i><span id=s>a</span></li></ul>", 11, 0,
         10},
        {"inside with list-style-type none",
         "<ul style='list-style:inside none url(pic)'><li id=i><span id=s>a</span></li></ul>", 27,
         12, 22},
        {"outside, the line grows",
         "<ul style='list-style:outside url(pic)'><li id=i><span id=s>a</span></li></ul>", 0, 12,
         22},
        {"later lines keep their height",
         "<ul style='list-style:inside url(pic);width:80px'><li id=i>bbbbbbbbb "
         "<span id=s>a</span></li></ul>",
         0, 22, 32},
        {"a word too wide beside the image leaves it alone on the first line",
         "<ul style='list-style:inside url(pic);width:40px'><li id=i>bbbbbbbbb "
         "<span id=s>a</span></li></ul>",
         0, 32, 42},
        {"inside, before a block: the image's line above it (#s in the block)",
         "<ul style='list-style:inside url(pic)'><li id=i><div><span id=s>a</span></div></li>"
         "</ul>",
         0, 0, 32},
        {"outside, a first block moves down (#s in the block)",
         "<ul style='list-style:outside url(pic)'><li id=i><div><div><span id=s>a</span></div>"
         "</div></li></ul>",
         0, 0, 22},
        {"outside, a block after text holds no marker",
         "<ul style='list-style:outside url(pic)'><li id=i><span id=s>a</span><div>b</div></li>"
         "</ul>",
         0, 12, 32},
        {"an empty item keeps a line for its marker",
         "<ul style='list-style:inside disc'><li id=i></li><li><span id=s>a</span></li></ul>", 14,
         0, 10},
        {"an empty item without a marker stays empty",
         "<ul style='list-style:outside none'><li id=i></li><li><span id=s>a</span></li></ul>", 0,
         0, 0},
        {"an image without a size leaves the disc",
         "<ul style='list-style:inside disc url(none)'><li id=i><span id=s>a</span></li></ul>",
         3 + 1 + 10, 0, 10},
    };
    // The sizes must be known before the pages are laid out. The keys are the names the cases use
    // in url(); there is no entry for "none", and that is how one case gets an image without a
    // size.
    container_data.images["pic"] = {20, 20};
    container_data.images["dot"] = {4, 4};
    for (const Case& c : cases) {
        Document d = laid_out(c.html, "ol,ul{font-size:10px;line-height:10px}");
        const std::vector<Rect> lines = fragments(d, "s");
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_NEAR(lines[0].x, c.x, 1e-3) << c.name;
        EXPECT_NEAR(lines[0].y, c.y, 1e-3) << c.name;
        // The id i is on the list item, and its height adds up its lines: one tall line of 22 and
        // a plain one of 10 make 32.
        EXPECT_NEAR(border_box(d, "i").height, c.height, 1e-3) << c.name;
    }
}

// Where lines break and what preserved white space takes: the rectangles
// of span `s` (x, y, width; every line 10 px high).
TEST_F(InlineLayout, BreaksAndPreservedWhiteSpaceByHand) {
    // The span s marks the part of the text whose placing is under test, and the text around it
    // sets up the line. Its rectangles show at once which line it starts on, where it is cut, and
    // how much room its white space takes.
    struct Case {
        const char* name;
        std::string html;
        // One entry per line the span touches, in order, with the height left at 0 because it is
        // not compared. A width may pass the container's: hanging spaces and words that cannot be
        // broken are part of the rectangle.
        std::vector<Rect> lines;
    };
    // Tab stops lie every 8 spaces of the block's font, 40 px here. After "a" at 5 the tab reaches
    // 40 and "b" ends at 45, so the span is 40 wide. When the text before it ends at 38, the stop
    // at 40 is 2 px away, less than half a digit (2.5), so the tab runs on to 80 and the span
    // takes 47. With stops 1 px apart the one at 6 is passed over and the one at 7 is taken,
    // though it is also near: 2 px of tab and 5 of letter make 7.
    const Case cases[] = {
        {"break-all fills the rest of the line before breaking a long word",
         "<div style='width:50px;word-break:break-all'>aa <span "
         "id=s>bbbbbbbbbbbbbbbbbbbb</span></div>",
         {{15, 0, 35, 0}, {0, 10, 50, 0}, {0, 20, 15, 0}}},
        {"break-all breaks a short word at the line's end",
         "<div style='width:50px;word-break:break-all'><span id=s>aaa bbb ccc ddd</span></div>",
         {{0, 0, 50, 0}, {0, 10, 25, 0}}},
        {"the line may break where break-all text meets normal text",
         "<div style='width:40px;word-break:break-all'>aaaaaa<span id=s "
         "style='word-break:normal'>bbbbbbbbbbbb</span></div>",
         {{0, 10, 60, 0}}},
        {"normal text before break-all text keeps the boundary: one letter stays with it",
         "<div style='width:40px;word-break:break-all'><span "
         "style='word-break:normal'>aaaaaaaaaa</span><span id=s>bbbbbb</span></div>",
         {{50, 0, 5, 0}, {0, 10, 25, 0}}},
        {"so does a leading hyphen, behind which the break-all text breaks",
         "<div style='width:40px;word-break:break-all'><span "
         "style='word-break:normal'>aaaaaaaa</span><span id=s>-bbbbbb</span></div>",
         {{40, 0, 5, 0}, {0, 10, 30, 0}}},
        {"and an opening quote with the letter after it",
         "<div style='width:40px;word-break:break-all'><span "
         "style='word-break:normal'>aaaaaaaaaa</span><span id=s>\"bbbbbb</span></div>",
         {{50, 0, 10, 0}, {0, 10, 25, 0}}},
        {"the word before the boundary moves only when that letter does not fit",
         "<div style='width:40px;word-break:break-all'><span style='word-break:normal'>aa "
         "aaaaaa</span><span id=s>bbbbbb</span></div>",
         {{30, 10, 10, 0}, {0, 20, 20, 0}}},
        {"break-word still moves a word to the next line first",
         "<div style='width:50px;overflow-wrap:break-word'>aaaa <span id=s>bbbbbbbb</span></div>",
         {{0, 10, 40, 0}}},
        {"a nowrap span inside normal text moves as one",
         "<div style='width:40px'>aa <span id=s style='white-space:nowrap'>bb cc dd</span> "
         "ee</div>",
         {{0, 10, 40, 0}}},
        {"a nowrap span wider than the line overflows it whole",
         "<div style='width:20px'><span id=s style='white-space:nowrap'>bb cc dd</span></div>",
         {{0, 0, 40, 0}}},
        {"two texts without white space between them move as one",
         "<div style='width:30px'>xx aa<span id=s>bb</span>cc</div>",
         {{10, 10, 10, 0}}},
        {"two texts without white space overflow together",
         "<div style='width:15px'>aa<span id=s>bb</span>cc</div>",
         {{10, 0, 10, 0}}},
        {"a hyphen ending one text lets the next go to a new line",
         "<div style='width:30px'>aaa-<span id=s>bbb</span></div>",
         {{0, 10, 15, 0}}},
        {"a text that starts with a hyphen after a word lets the word stay",
         "<div style='width:60px'>aaaa <span id=s>bbbb</span>-cccc</div>",
         {{25, 0, 20, 0}}},
        {"and breaks behind its hyphen",
         "<div style='width:60px'>aaaa bbbb<span id=s>-cccc</span></div>",
         {{45, 0, 5, 0}, {0, 10, 20, 0}}},
        {"closing punctuation in its own text stays with the word",
         "<div style='width:30px'>xx <span id=s>aaaa</span>.</div>",
         {{0, 10, 20, 0}}},
        {"the line may break after a space before closing punctuation",
         "<div style='width:30px'><span id=s>aaaaa ,bb</span></div>",
         {{0, 0, 25, 0}, {0, 10, 15, 0}}},
        {"a wbr lets two texts break apart",
         "<div style='width:30px'>aaaa<wbr><span id=s>bbbb</span></div>",
         {{0, 10, 20, 0}}},
        {"a wbr breaks nowrap text too",
         "<div style='width:30px;white-space:nowrap'>aaaa<wbr><span id=s>bbbb</span></div>",
         {{0, 10, 20, 0}}},
        {"a space that does not fit waits for the line's end instead of opening a line",
         "<div style='white-space:pre-line;width:10px'><span id=s>ab   \ncd</span></div>",
         {{0, 0, 10, 0}, {0, 10, 10, 0}}},
        {"a text's leading hyphen stays on the line of the word before it, full or not",
         "<div style='width:31px'>abcdefg<span id=s>-hijklmnop</span></div>",
         {{35, 0, 5, 0}, {0, 10, 45, 0}}},
        {"also when the text may be cut anywhere and the word may not",
         "<div style='width:31px;word-break:break-word'><span style='word-break:normal'>abcdefg"
         "</span><span id=s>-hijklmnop</span></div>",
         {{35, 0, 5, 0}, {0, 10, 30, 0}, {0, 20, 15, 0}}},
        {"a preserved tab reaches the next stop of eight spaces",
         "<div style='white-space:pre;width:300px'>a<span id=s>\tb</span></div>",
         {{5, 0, 40, 0}}},
        {"a tab that starts on a stop reaches the next one",
         "<div style='white-space:pre;width:300px'>abcdefgh<span id=s>\tb</span></div>",
         {{40, 0, 45, 0}}},
        {"a stop closer than half a digit is passed over",
         "<div style='white-space:pre;width:300px'><span "
         "style='padding-left:3px'>abcdefg</span><span id=s>\tb</span>"
         "</div>",
         {{38, 0, 47, 0}}},
        {"tab stops count from the line's start on a later line",
         "<div style='white-space:pre-wrap;width:100px'><span id=s>ab\ncde\tf</span></div>",
         {{0, 0, 10, 0}, {0, 10, 45, 0}}},
        {"tab-size as a number of spaces",
         "<div style='white-space:pre;width:300px;tab-size:4'>a<span id=s>\tb</span></div>",
         {{5, 0, 20, 0}}},
        {"tab-size as a length",
         "<div style='white-space:pre;width:300px;tab-size:23px'>a<span id=s>\tb</span></div>",
         {{5, 0, 23, 0}}},
        {"tab-size in em of the tab's font",
         "<div style='white-space:pre;width:300px;tab-size:3em'>a<span id=s>\tb</span></div>",
         {{5, 0, 30, 0}}},
        {"tab-size 0 leaves the tab no width",
         "<div style='white-space:pre;width:300px;tab-size:0'>a<span id=s>\tb</span></div>",
         {{5, 0, 5, 0}}},
        {"only the first of stops closer together than half a digit is passed over",
         "<div style='white-space:pre;width:300px;tab-size:1px'>a<span id=s>\tb</span></div>",
         {{5, 0, 7, 0}}},
        {"tab stops are spaces of the block's font, not of the tab's",
         "<div style='white-space:pre;width:300px'>a<span id=s style='font-size:20px'>\tb</span>"
         "</div>",
         {{5, -5, 45, 0}}},
        // A stop 3 px on: more than half a `0` of the block's 10 px font,
        // less than half of the tab's 20 px one.
        {"a near stop is measured by half a digit of the block's font, not of the tab's",
         "<div style='white-space:pre;width:300px'><span style='padding-left:2px'>abcdefg</span>"
         "<span id=s style='font-size:20px'>\tb</span></div>",
         {{37, -5, 13, 0}}},
        // 4 px on in 20 px text: less than half its `0`, more than half a
        // `0` of the tab's 10 px font.
        {"and passed over by it when the tab's font is the smaller",
         "<div style='white-space:pre;width:300px;font-size:20px'><span "
         "style='padding-left:6px'>abcdefg</span><span id=s style='font-size:10px'>\tb</span>"
         "</div>",
         {{76, 3, 89, 0}}},
        {"also on a line after a break",
         "<div style='white-space:pre;width:300px'>a<br><span id=s style='font-size:20px'>a\tb"
         "</span></div>",
         {{0, 5, 50, 0}}},
        {"tab-size is inherited",
         "<div style='tab-size:2'><div style='white-space:pre;width:300px'>a<span "
         "id=s>\tb</span></div></div>",
         {{5, 0, 10, 0}}},
        {"a negative tab-size is dropped",
         "<div style='white-space:pre;width:300px;tab-size:-2'>a<span id=s>\tb</span></div>",
         {{5, 0, 40, 0}}},
        {"a tab collapses to a space under normal white space",
         "<div style='width:300px'>a<span id=s>\tb</span></div>",
         {{5, 0, 10, 0}}},
        {"break-spaces wraps between spaces and they take room",
         "<div style='white-space:break-spaces;width:30px'><span id=s>ab          cd</span></div>",
         {{0, 0, 30, 0}, {0, 10, 30, 0}, {0, 20, 10, 0}}},
        {"break-spaces does not break before a space after a word",
         "<div style='white-space:break-spaces;width:30px'><span id=s>aaaaaa bb</span></div>",
         {{0, 0, 35, 0}, {0, 10, 10, 0}}},
        {"hanging spaces take no part in right alignment",
         "<div style='white-space:pre-wrap;text-align:right;width:30px'><span id=s>aa "
         "bbbb</span></div>",
         {{20, 0, 15, 0}, {10, 10, 20, 0}}},
        {"nor in justification",
         "<div style='white-space:pre-wrap;text-align:justify;width:50px'><span id=s>"
         "aa  bb cc dd</span></div>",
         {{0, 0, 55, 0}, {0, 10, 10, 0}}},
        // 35 px over the three spaces before the last: 35 / 3 each.
        {"under break-spaces the space that ends a justified line takes no share",
         "<div style='white-space:break-spaces;text-align:justify;width:100px'><span id=s>a "
         "</span>b c dddddd eeeeeeee</div>",
         {{0, 0, 10 + 35.0f / 3, 0}}},
        {"nor does the last of two, the other one does",
         "<div style='white-space:break-spaces;text-align:justify;width:100px'><span id=s>a "
         "</span>b c ddddd  eeeeeeee</div>",
         {{0, 0, 10 + 35.0f / 4, 0}}},
        {"nor one that ends a padded box at the line's end",
         "<div style='white-space:break-spaces;text-align:justify;width:100px'>a b c <span "
         "id=s style='padding-right:5px'>ddddd </span>eeeeeeee</div>",
         {{30 + 3 * 35.0f / 3, 0, 35, 0}}},
        {"a line whose only space ends it stays as it is",
         "<div style='white-space:break-spaces;text-align:justify;width:58px'>aaaaaaa <span "
         "id=s>bbbbb </span>ccccccccccc</div>",
         {{0, 10, 30, 0}}},
        {"spaces before a forced break take part in alignment",
         "<div style='white-space:pre-wrap;text-align:right;width:60px'><span id=s>ab  "
         "<br>cd</span></div>",
         {{40, 0, 20, 0}, {50, 10, 10, 0}}},
        {"pre-wrap spaces at the end of a line hang",
         "<div style='white-space:pre-wrap;width:30px'><span id=s>aa      bb</span></div>",
         {{0, 0, 40, 0}, {0, 10, 10, 0}}},
        // "bbbb" ends at 45; the 10 px end edge after its space would end
        // the line at 60 of 50.
        {"the end edge of a box after hanging spaces hangs with them",
         "<div style='white-space:pre-wrap;width:50px'>aaaa <span id=s "
         "style='padding-right:10px'>bbbb </span>cc</div>",
         {{25, 0, 35, 0}}},
        {"so do the edges of two boxes after more spaces",
         "<div style='white-space:pre-wrap;width:50px'>aaaa <span "
         "style='padding-right:4px'><span id=s style='padding-right:6px'>bbbb   "
         "</span></span>cc</div>",
         {{25, 0, 41, 0}}},
        {"and a tab after the space",
         "<div style='white-space:pre-wrap;width:50px;tab-size:2'>aaaa <span id=s "
         "style='padding-right:10px'>bbbb \t</span>cc</div>",
         {{25, 0, 45, 0}}},
        {"and an edge before a line feed",
         "<div style='white-space:pre-wrap;width:50px'>aaaa <span id=s "
         "style='padding-right:10px'>bbbb </span>\ncc</div>",
         {{25, 0, 35, 0}}},
        {"an end edge right after the word still needs its room",
         "<div style='white-space:pre-wrap;width:50px'>aaaa <span id=s "
         "style='padding-right:10px'>bbbbb</span> cc</div>",
         {{0, 10, 35, 0}}},
        {"as one after spaces that break-spaces keeps on the line does",
         "<div style='white-space:break-spaces;width:50px'>aaaa <span id=s "
         "style='padding-right:10px'>bbbb </span>cc</div>",
         {{0, 10, 35, 0}}},
        {"a line of only a preserved line feed inside a span gives it an empty rectangle",
         "<div style='white-space:pre-wrap;width:100px'><span id=s>ab\n\ncd</span></div>",
         {{0, 0, 10, 0}, {0, 10, 0, 0}, {0, 20, 10, 0}}},
        {"so does a line of only a br",
         "<div style='width:100px'><span id=s>ab<br><br>cd</span></div>",
         {{0, 0, 10, 0}, {0, 10, 0, 0}, {0, 20, 10, 0}}},
        {"under break-spaces a word goes with the tab after it, to the tab's stop",
         "<div style='white-space:break-spaces;width:38px'>x <span id=s>aaaa</span>\tb</div>",
         {{0, 10, 20, 0}}},
        {"and stays when that stop is within the line",
         "<div style='white-space:break-spaces;width:29px;tab-size:28px'>x <span "
         "id=s>aaa</span>\tb</div>",
         {{10, 0, 15, 0}}},
        {"a word ending in a soft hyphen goes on a line only with room for the hyphen",
         "<div style='width:68px'>aaaaaa <span id=s>bbb&shy;ccc&shy;d</span></div>",
         {{35, 0, 20, 0}, {0, 10, 20, 0}}},
        {"pre-line drops the spaces before the last line feed",
         "<div style='white-space:pre-line;width:100px'><span id=s>ab </span>  \n</div>",
         {{0, 0, 10, 0}}},
        {"and a right-aligned last line ends at the edge without them",
         "<div style='white-space:pre-line;width:100px;text-align:right'><span id=s>ab "
         "</span>\n</div>",
         {{90, 0, 10, 0}}},
        {"so do collapsing spaces before a last br",
         "<div style='width:100px;text-align:right'><span id=s>ab </span><br></div>",
         {{90, 0, 10, 0}}},
        // "ccc" ends at 50; the span's 5 px end edge after the space does not
        // fit beside it where the content ends or a br follows.
        {"a box's end edge behind a last space breaks the line before the word",
         "<div style='width:50px'><span id=s style='padding-right:5px'>aaaaaa ccc </span></div>",
         {{0, 0, 30, 0}, {0, 10, 20, 0}}},
        {"so does one behind a space before a br",
         "<div style='width:50px'><span id=s style='padding-right:5px'>aaaaaa ccc </span> "
         "<br>d</div>",
         {{0, 0, 30, 0}, {0, 10, 20, 0}}},
        {"but not one behind a space that more content follows",
         "<div style='width:50px'><span id=s style='padding-right:5px'>aaaaaa ccc </span> "
         "d</div>",
         {{0, 0, 55, 0}}},
    };
    // Two more cases traced. With pre-wrap in 50 px, "aa  bb cc" takes 45, the 5 spare pixels are
    // spread over its inner spaces, and the space at the end hangs past the edge, giving a
    // rectangle of 55. With soft hyphens in 68 px, "aaaaaa " takes 35 and "bbb" with its hyphen
    // 20; adding "ccc" would need 35 + 30 + 5 = 70, so the line ends after the first part and
    // "cccd" makes the second.
    for (const Case& c : cases) {
        Document d = laid_out(c.html);
        // The count of rectangles is part of the check, so a span that is broken once too often,
        // or not at all, fails before positions are compared.
        expect_lines(d, "s", c.lines, c.name);
    }
}

// Lines that inline boxes and forced breaks make: the container's height
// and the rectangles of span `s` (x, y, width).
TEST_F(InlineLayout, LinesOfInlineBoxesAndForcedBreaks) {
    // The container's height counts the lines, which the span's rectangles alone cannot do: a line
    // can exist without the span having a part on it.
    struct Case {
        const char* name;
        std::string html;
        float height;
        // An empty list means the span made no rectangle. A rectangle of width 0 is something
        // else: the span is present on that line, for instance on one that holds just a br.
        std::vector<Rect> lines;
    };
    // The question in many of these cases is where an edge goes when it does not fit. "aaaa bbbb"
    // ends at 45 and a 20 px start edge would reach 65. In 60 px the edge takes "bbbb" down with
    // it, since nothing allows a break between the two, so the box starts at x 20 on the second
    // line. In 65 px it fits and starts at 45. After an inline-block the line may break before the
    // edge, so there the box starts the next line at x 0.
    const Case cases[] = {
        {"an empty span with padding makes a line",
         "<div id=c style='width:100px'><span id=s style='padding:0 5px'>"
         "</span></div>",
         10,
         {{0, 0, 10, 0}}},
        {"an empty span with a border after a br opens the next line",
         "<div id=c style='width:100px'>aa<br><span id=s style='border-left:3px "
         "solid'></span></div>",
         20,
         {{0, 10, 3, 0}}},
        {"an empty span without edges makes no line",
         "<div id=c style='width:100px'>aa<br><span id=s></span></div>",
         10,
         {}},
        {"a span closing after a br closes on the br's line",
         "<div id=c style='width:100px'><span id=s style='padding-right:5px'>aa<br></span></div>",
         10,
         {{0, 0, 15, 0}}},
        {"a span opening with a br starts on the br's line, after the space is trimmed",
         "<div id=c style='width:100px'>aa <span id=s><br>bb</span></div>",
         20,
         {{10, 0, 0, 0}, {0, 10, 10, 0}}},
        {"a span's start before a clearing br stays on the br's line",
         "<div id=c style='width:100px'>aaaa<b id=s style='padding-left:20px'><br "
         "style='clear:both'>c</b></div>",
         20,
         {{20, 0, 20, 0}, {0, 10, 5, 0}}},
        {"a span ending with two brs has a rectangle on the last line",
         "<div id=c style='width:100px'><span id=s>aa<br><br></span></div>",
         20,
         {{0, 0, 10, 0}, {0, 10, 0, 0}}},
        {"a span with negative margins covers its margin box, not its text",
         "<div id=c style='width:100px'>aa <span id=s style='margin:0 -3px'>bbb</span> cc</div>",
         10,
         {{15, 0, 9, 0}}},
        {"a nested box's negative margin does not widen the box around it",
         "<div id=c style='width:100px'>aa <span id=s><b style='margin:0 -3px'>bbb</b></span> "
         "cc</div>",
         10,
         {{15, 0, 9, 0}}},
        {"a box takes in the start edge of a box inside it on a line of only a br",
         "<div id=c style='width:100px'>aa<span id=s><br><b style='padding-left:5px'><br>bb</b>"
         "</span></div>",
         30,
         {{10, 0, 0, 0}, {0, 10, 5, 0}, {0, 20, 10, 0}}},
        {"a box open at the line's end ends where its last item does",
         "<div id=c style='width:40px'><span id=s>aa <b style='margin-right:-3px'>bbb</b> "
         "cccc</span></div>",
         20,
         {{0, 0, 27, 0}, {0, 10, 20, 0}}},
        {"the start edge of a box that holds a br stays with the word before it",
         "<div id=c style='width:60px'>aaaa bbbb<span id=s style='padding-left:20px'><br>c"
         "</span></div>",
         30,
         {{20, 10, 20, 0}, {0, 20, 5, 0}}},
        {"an empty box before a br stays with the word before it",
         "<div id=c style='width:60px'>aaaa bbbb<span id=s style='padding-right:20px'></span>"
         "<br>c</div>",
         30,
         {{20, 10, 20, 0}}},
        {"the start edge of a box before a space stays with the word before it",
         "<div id=c style='width:60px'>aaaa bbbb<span id=s style='padding-left:20px'> c"
         "</span></div>",
         20,
         {{20, 10, 30, 0}}},
        {"the start edge of a box before a kept line feed stays with the word before it",
         "<div id=c style='width:60px;white-space:pre-line'>aaaa bbbb<span id=s "
         "style='padding-left:20px'>\nc</span></div>",
         30,
         {{20, 10, 20, 0}, {0, 20, 5, 0}}},
        {"a box before a br that fits with the word stays on its line",
         "<div id=c style='width:65px'>aaaa bbbb<span id=s style='padding-right:20px'></span>"
         "<br>c</div>",
         20,
         {{45, 0, 20, 0}}},
        // The inline-block ends at 45: the line may break after it.
        {"the start edge of a box that holds a br goes to the next line after an inline-block",
         "<div id=c style='width:60px'>aaaa <b style='display:inline-block;width:20px;"
         "height:8px'></b><span id=s style='padding-left:20px'><br>c</span></div>",
         30,
         {{0, 10, 20, 0}, {0, 20, 5, 0}}},
        {"so does one after a space after an inline-block",
         "<div id=c style='width:60px'>aaaa <b style='display:inline-block;width:20px;"
         "height:8px'></b> <span id=s style='padding-left:20px'><br>c</span></div>",
         30,
         {{0, 10, 20, 0}, {0, 20, 5, 0}}},
        {"an empty box after an inline-block stays, the br on a line of its own",
         "<div id=c style='width:60px'>aaaa <b style='display:inline-block;width:20px;"
         "height:8px'></b><span id=s style='padding-left:20px'></span> <br>c</div>",
         30,
         {{45, 0, 20, 0}}},
        {"a box after an inline-block stays where no forced break follows",
         "<div id=c style='width:60px'>aaaa <b style='display:inline-block;width:20px;"
         "height:8px'></b><span id=s style='padding-left:20px'> </span></div>",
         10,
         {{45, 0, 20, 0}}},
        {"an empty box after the content's last space stays on the line past its end",
         "<div id=c style='width:30px'>aa bb <span id=s style='padding:0 2px 0 5px'></span>"
         "</div>",
         10,
         {{25, 0, 7, 0}}},
        {"so do the edges after it, of a box closing round it",
         "<div id=c style='width:30px'><b id=s style='padding-right:7px'>aa bb <span "
         "style='padding:0 2px 0 5px'></span></b></div>",
         10,
         {{0, 0, 39, 0}}},
        {"the end edge of a box closing after the last space goes down with the word",
         "<div id=c style='width:30px'><b id=s style='padding-right:7px'>aa bb </b></div>",
         20,
         {{0, 0, 10, 0}, {0, 10, 17, 0}}},
        {"a right-aligned line that overflows keeps its start",
         "<div id=c style='width:40px;text-align:right'><span id=s style='padding:0 "
         "5px'>aaaaaaaaaa bb</span></div>",
         20,
         {{0, 0, 55, 0}, {25, 10, 15, 0}}},
        {"the end of a box around an inline-block wider than the line closes with it before a br",
         "<div id=c style='width:35px'><span id=s><b class=b style='width:40px;height:8px'></b>"
         "</span><br>c</div>",
         20,
         {{0, 0, 40, 0}}},
        {"with its padding",
         "<div id=c style='width:35px'><span id=s style='padding-right:6px'><b class=b "
         "style='width:40px;height:8px'></b></span><br>c</div>",
         20,
         {{0, 0, 46, 0}}},
        {"a box that starts after such an inline-block goes to the next line with the br",
         "<div id=c style='width:35px'><b class=b style='width:40px;height:8px'></b><span id=s "
         "style='padding-left:4px'><br>c</span></div>",
         30,
         {{0, 10, 4, 0}, {0, 20, 5, 0}}},
    };
    // Two further numbers from the table. Margins of -3 px on both sides leave 15 - 6 = 9 px of a
    // three-letter span. A right-aligned line of 55 px in 40 px starts at 0 rather than at -15, so
    // its start stays visible, while the 15 px line after it starts at 25.
    for (const Case& c : cases) {
        Document d = laid_out(c.html);
        EXPECT_NEAR(border_box(d, "c").height, c.height, 1e-3) << c.name;
        expect_lines(d, "s", c.lines, c.name);
    }
}

// Breaking a word replaces its text by pieces that each carry a part of it. Joined in order, the
// pieces must give the word back for each breaking mode and a range of widths, so a cut that
// drops, doubles or swaps bytes shows up.
TEST_F(InlineLayout, BrokenWordKeepsEveryByteInItsPieces) {
    for (const char* mode :
         {"overflow-wrap:break-word", "word-break:break-all", "overflow-wrap:anywhere"}) {
        // The widths run 1, 8, 15 and so on up to 78. The first is narrower than one 5 px letter,
        // where no piece can fit its line; the last is still well below the word's 150 px, so the
        // word has to break at every width tried.
        for (int width = 1; width < 80; width += 7) {
            // The letters and digits are all different, so a piece that is repeated or out of
            // place changes the joined string, which a run of one letter would hide.
            const std::string word = "abcdefghijklmnopqrstuvwxyz0123";
            Document d = laid_out("<div id=c style='width:" + std::to_string(width) + "px;" + mode +
                                  "'>xy " + word + "</div>");
            std::string joined;
            bool found = false;
            for (ElementId i = 0; i < d.elements.size(); ++i) {
                // The splitter makes the word a Text element of its own, apart from "xy" and the
                // space, so comparing the whole text finds it.
                if (d.elements[i].kind != ElementKind::Text || d.elements[i].text != word) continue;
                found = true;
                // The lookup returns an optional, and an element need not have a render item, so
                // it is tested before it is dereferenced.
                const auto item = render_tree::first_render_item(d, i);
                ASSERT_TRUE(item);
                const RenderItem& r = render_arena::get(d.render, *item);
                ASSERT_TRUE(r.fragments);
                // The word's own item lists the ids of its pieces. Each piece is a render item
                // too, and its part of the text is in override_text of its own fragment data.
                for (const RenderItemId piece : r.fragments->fragments) {
                    joined += render_arena::get(d.render, piece).fragments->override_text;
                }
            }
            // Without this check a word that was not found would look like a word whose pieces are
            // empty.
            ASSERT_TRUE(found);
            EXPECT_EQ(joined, word) << mode << " width " << width;
        }
    }
}

// Without a splitter of the container's (as in the widget), a word with
// soft hyphens is one text: it breaks at the last soft hyphen that fits the
// line with the hyphen shown, on the line it starts on.
TEST_F(InlineLayout, AWordBreaksAtItsSoftHyphens) {
    // The table is copied from the plain test container, so text is not cut into words here. It is
    // static because the container keeps a pointer to it while the documents are laid out.
    static constexpr DocumentContainerOps kRunOps = [] {
        DocumentContainerOps ops = TestContainer::kOps;
        // Only the letters a to z change, one byte for one byte. The two bytes of a soft hyphen
        // are outside that range, so neither their values nor the offsets of the break places
        // move, which the upper-case case relies on.
        ops.transform_text = [](void*, std::string& text, uint32_t) {
            for (char& ch : text) {
                if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            }
        };
        return ops;
    }();
    // Replaces the splitting table the constructor installed. It has to happen before the first
    // page is built, because the text reaches the splitter while the page is being built or laid
    // out.
    container.ops = &kRunOps;
    struct Case {
        const char* name;
        std::string style;
        // Each piece of the word: its text, whether it shows a hyphen, its
        // x and y.
        std::vector<std::tuple<std::string, bool, float, float>> pieces;
        float height;
    };
    // "aaa " takes 20 px, and "bbb" with its hyphen another 20, so at 40 px the first piece ends
    // exactly at the edge and "cccddd" follows on the next line. At 20 px each part with its
    // hyphen fills a line: with "aaa" that makes four lines, 40 px. Under break-all the 20 px left
    // on the first line hold four letters, "bbbc", and no hyphen is shown because the cut is not
    // at a soft hyphen.
    const Case cases[] = {
        {"the line ends at the hyphen that fits",
         "width:40px",
         {{"bbb", true, 20, 0}, {"cccddd", false, 0, 10}},
         20},
        {"one part a line",
         "width:20px",
         {{"bbb", true, 0, 10}, {"ccc", true, 0, 20}, {"ddd", false, 0, 30}},
         40},
        {"narrower than a part: each part overflows its own line",
         "width:10px",
         {{"bbb", true, 0, 10}, {"ccc", true, 0, 20}, {"ddd", false, 0, 30}},
         40},
        {"upper case: the hyphens keep their places",
         "width:40px;text-transform:uppercase",
         {{"BBB", true, 20, 0}, {"CCCDDD", false, 0, 10}},
         20},
        {"the whole word fits: no pieces", "width:100px", {}, 10},
        {"break-all breaks between any letters",
         "width:40px;word-break:break-all",
         {{"bbbc", false, 20, 0}, {"ccddd", false, 0, 10}},
         20},
    };
    for (const Case& c : cases) {
        // The literal is cut after each \xAD because a hex escape takes in as many hex digits as
        // follow it, and c and d are hex digits. Written in one piece the escape would run on into
        // the letters.
        Document d = laid_out("<div id=c style='" + c.style +
                              "'>aaa bbb\xC2\xAD"
                              "ccc\xC2\xAD"
                              "ddd</div>");
        EXPECT_NEAR(border_box(d, "c").height, c.height, 1e-3) << c.name;
        std::vector<std::tuple<std::string, bool, float, float>> got;
        for (ElementId i = 0; i < d.elements.size(); ++i) {
            // The text is found by the soft hyphen inside it, since without the splitter the Text
            // element may hold more than the word. Elements without one, in the page or its head,
            // are passed over.
            if (d.elements[i].kind != ElementKind::Text ||
                d.elements[i].text.find("\xC2\xAD") == std::string::npos) {
                continue;
            }
            const auto item = render_tree::first_render_item(d, i);
            ASSERT_TRUE(item) << c.name;
            const RenderItem& r = render_arena::get(d.render, *item);
            // An item without fragment data was laid out whole. Skipping it leaves `got` empty,
            // which is what the case where the word fits expects.
            if (!r.fragments) continue;
            for (const RenderItemId piece : r.fragments->fragments) {
                const RenderItem& pr = render_arena::get(d.render, piece);
                // The position is stored with the text and the flag, so one comparison covers
                // where the word was cut, which cuts show a hyphen and where each piece stands.
                got.emplace_back(pr.fragments->override_text, pr.fragments->hyphen, pr.pos.x,
                                 pr.pos.y);
                // The hyphen counts in the piece's width.
                EXPECT_NEAR(pr.size.width,
                            5.0f * static_cast<float>(pr.fragments->override_text.size() +
                                                      (pr.fragments->hyphen ? 1 : 0)),
                            1e-3)
                    << c.name;
            }
        }
        // The tuples are compared exactly, floats included. That works because the expected
        // positions are small multiples of 10, which a float holds without rounding.
        EXPECT_EQ(got, c.pieces) << c.name;
    }
    // The narrowest width is the widest part with its hyphen.
    Document d = laid_out(
        "<div id=c style='width:400px'>aa bb\xC2\xAD"
        "c\xC2\xAD"
        "dddd</div>");
    const RenderItem& item = render_arena::get(d.render, item_of(d, "c"));
    ASSERT_TRUE(item.line_layout);
    // The runs are "aa" at 10 px, "bb" with its hyphen at 15, "c" with its hyphen at 10 and "dddd"
    // at 20. The last part ends the word and needs no hyphen, so 20 is the widest.
    EXPECT_NEAR(item.line_layout->minimum_width, 20, 1e-3);
}

// A word broken beside a float goes on beside it: each line it opens needs
// room for one piece of it, not for the whole word. Lines are 10 px, the
// float 15 x 30, so the first three lines lie beside it.
TEST_F(InlineLayout, AWordBrokenBesideAFloatStaysBesideIt) {
    // The plain callbacks again, so that the word and the "xx " before it are not cut up by this
    // fixture's splitter.
    container.ops = &TestContainer::kOps;
    // Three entries are CSS declarations that go into the style attribute. The fourth is not CSS:
    // it selects a word with soft hyphens in it, and the style is left empty for it.
    for (const std::string mode : {"overflow-wrap:anywhere", "overflow-wrap:break-word",
                                   "word-break:break-all", "soft hyphens"}) {
        const bool soft = mode == "soft hyphens";
        // Either word is far wider than the 45 px beside the float. The soft-hyphen word has parts
        // of four letters, 25 px with a hyphen, so at least one part fits a line there. The
        // literal is split because the letters after an \xAD could be read as part of the escape.
        const std::string word = soft ? "abcd\xC2\xAD"
                                        "efgh\xC2\xAD"
                                        "ijkl\xC2\xAD"
                                        "mnop"
                                      : "abcdefghijklmnopqrstuvwx";
        Document d = laid_out("<div id=c style='width:60px;" + (soft ? "" : mode) +
                              "'><span style='float:left;width:15px;height:30px'></span>xx " +
                              word + "</div>");
        // The positions of the pieces are all this test needs; how the letters are shared out
        // differs between the modes and is not fixed here.
        std::vector<Point> pieces;
        for (ElementId i = 0; i < d.elements.size(); ++i) {
            if (d.elements[i].kind != ElementKind::Text || d.elements[i].text != word) continue;
            const auto item = render_tree::first_render_item(d, i);
            ASSERT_TRUE(item) << mode;
            const RenderItem& r = render_arena::get(d.render, *item);
            // The word must have been broken in each mode, otherwise there would be no pieces to
            // look at and the loop over positions would pass without checking anything.
            ASSERT_TRUE(r.fragments) << mode;
            for (const RenderItemId piece : r.fragments->fragments)
                pieces.push_back(render_arena::get(d.render, piece).pos);
        }
        // The second line holds a piece (overflow-wrap moves the word to it).
        EXPECT_TRUE(std::any_of(pieces.begin(), pieces.end(), [](const Point& at) {
            // The second line starts at y 10 and is beside the float. A layout that asks for room
            // for the whole word would leave this line empty and go on below the float at y 30.
            return std::fabs(at.y - 10) < 1e-3;
        })) << mode;
        for (const Point& at : pieces) {
            // Pieces above y 30 share their lines with the float and have to start at its right
            // edge, x 15, or further on. Pieces from 30 down are below it and may start at 0, so
            // they are not tested.
            if (at.y < 30) {
                EXPECT_GE(at.x, 15 - 1e-3) << mode << " at " << at.y;
            }
        }
    }
}

// A float met inside a word stays on the line only when the line has room
// beside it for the content before it and the rest of the word: otherwise
// the line breaks before the word and the float goes with the word (and so
// do floats placed inside it earlier). A word of several boxes opens its
// line where all of it fits beside the floats. Each case gives the float's
// border box and where the first line of span `c` starts.
TEST_F(InlineLayout, AFloatInsideAWordGoesWithTheWord) {
    // The float and the rest of the word are measured separately, since the point is whether they
    // end up on the same line.
    struct Case {
        const char* name;
        std::string html;
        Rect floated;  // of #d
        // This is where the part after the float starts. The letters of the word before the float
        // lie to its left, so the value also tells whether they came along.
        Point word;    // the first line of #c
    };
    // Builds text, float or floats, and text again with no white space between them. The last word
    // of `before` and the first word of `after` are thus one word with the float inside, unless
    // `before` ends in a space.
    const auto page = [](std::string_view style, std::string_view before, std::string_view floats,
                         std::string_view after) {
        return "<div style='width:60px;" + std::string(style) + "'><span>" + std::string(before) +
               "</span>" + std::string(floats) + "<span id=c>" + std::string(after) +
               "</span></div>";
    };
    // The id d marks the float whose box is compared. The float without an id serves as a second
    // one in the same word, or fills up the line.
    const std::string d30 = "<span id=d style='float:left;width:30px;height:10px'></span>";
    const std::string r30 = "<span id=d style='float:right;width:30px;height:10px'></span>";
    const std::string d15 = "<span id=d style='float:left;width:15px;height:10px'></span>";
    const std::string f15 = "<span style='float:left;width:15px;height:10px'></span>";
    // In 60 px, "aa bb" is 25 and the float 30; "cc" would end at 65, so the line breaks before
    // "bb". On the next line the float stands at 0, "bb" at 30 and "cc" at 40. With "aa b" the sum
    // is 20 + 30 + 10 = 60, which fits, so the float stays at y 0 and "cc" starts at 50. "bbbb"
    // with "ccc" also passes the end, at 65, but has no earlier break to go back to, so the word
    // overflows from x 50.
    const Case cases[] = {
        {"the rest passes the room: the float goes with the word",
         page("", "aa bb", d30, "cc dd ee"),
         {0, 10, 30, 10},
         {40, 10}},
        {"the same beside a right float",
         page("", "aa bb", r30, "cc dd ee"),
         {30, 10, 30, 10},
         {10, 10}},
        {"a float placed earlier in the word goes too",
         page("", "aa bb", d15 + f15, "cc dd ee"),
         {0, 10, 15, 10},
         {40, 10}},
        {"the rest fits: the float stays",
         page("", "aa b", d30, "cc dd ee"),
         {0, 0, 30, 10},
         {50, 0}},
        {"no earlier break: the float stays and the word passes the end",
         page("", "bbbb", d30, "ccc dd"),
         {0, 0, 30, 10},
         {50, 0}},
        {"nowrap: the float stays",
         page("white-space:nowrap", "aa bb", d30, "cc dd ee"),
         {0, 0, 30, 10},
         {55, 0}},
        {"a float after a space stays, the word goes on",
         page("", "aa ", d30, "bbcc dd ee"),
         {0, 0, 30, 10},
         {0, 10}},
        {"the rest of a word too wide for the next line passes its end",
         page("", "aa bb", d30, "cccccccccccccc dd"),
         {0, 10, 30, 10},
         {40, 10}},
        {"the word goes below a float beside which it does not fit",
         "<div style='width:60px'><span style='float:left;width:40px;height:25px'></span>"
         "<span>a bb</span>" +
             d15 + "<span id=c>ccc dd</span></div>",
         {0, 25, 15, 10},
         {25, 25}},
    };
    for (const Case& c : cases) {
        Document d = laid_out(c.html);
        // The float has a border box, while c is a plain inline box and is read through its line
        // rectangles. The first of those is enough, because later words of c may wrap freely.
        const Rect f = border_box(d, "d");
        EXPECT_NEAR(f.x, c.floated.x, 1e-3) << c.name;
        EXPECT_NEAR(f.y, c.floated.y, 1e-3) << c.name;
        EXPECT_NEAR(f.width, c.floated.width, 1e-3) << c.name;
        const std::vector<Rect> lines = fragments(d, "c");
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_NEAR(lines[0].x, c.word.x, 1e-3) << c.name;
        EXPECT_NEAR(lines[0].y, c.word.y, 1e-3) << c.name;
    }
    // A word of several boxes without a float opens its line where the whole
    // of it fits beside the float before it.
    Document joined = laid_out(
        "<div style='width:60px'><span style='float:left;width:40px;height:25px'></span>"
        "<span>a bb</span><span id=c>ccc dd ee</span></div>");
    // The wide float leaves 20 px, and "bb" joined to "ccc" needs 25. The word therefore opens its
    // line at y 25, below the float, and c starts behind "bb" at x 10.
    const std::vector<Rect> lines = fragments(joined, "c");
    ASSERT_FALSE(lines.empty());
    EXPECT_NEAR(lines[0].x, 10, 1e-3);
    EXPECT_NEAR(lines[0].y, 25, 1e-3);
}

// A box that opens before the space a line breaks at holds that space: it
// stays on the line, and its line-height counts there. One that opens
// after the space, or whose edges pass the line's end, starts the next
// line.
TEST_F(InlineLayout, ABoxOpenedBeforeTheBreakingSpaceStaysOnTheLine) {
    struct Case {
        const char* name;
        std::string html;
        float height;  // of #c
    };
    // Its line-height area reaches 18 above and 12 below the baseline and covers the container's
    // own 10 px strut, so a line that holds a part of this span is exactly 30 high.
    const std::string tall = "<span style='line-height:30px'>";
    // The long word is 75 px and goes to the second line in either of the first two cases. If the
    // span opens before the space, it is on both lines: 30 + 30 = 60. If it opens after the space,
    // the first line holds just "h" and its strut: 10 + 30 = 40.
    const Case cases[] = {
        {"the box opens before the space",
         "<div id=c style='width:59px'>h" + tall + " cagcfecgagcfecg</span></div>", 60},
        {"the box opens after the space",
         "<div id=c style='width:59px'>h " + tall + "cagcfecgagcfecg</span></div>", 40},
        {"two boxes open before the spaces",
         "<div id=c style='width:59px'>h" + tall + " <b> cagcfecgagcfecg</b></span></div>", 60},
        {"the box opens after a word wider than the line",
         "<div id=c style='width:41px'>eeaabaiib" + tall + " g</span></div>", 60},
        {"the box opens after a space that follows such a word",
         "<div id=c style='width:41px'>eeaabaiib " + tall + "g</span></div>", 40},
        // After an atomic inline a break comes before the box.
        {"the box opens after an inline block wider than the line",
         "<div id=c style='width:41px'><span style='display:inline-block;width:50px;"
         "height:5px'></span>" +
             tall + " g</span></div>",
         40},
    };
    for (const Case& c : cases) {
        Document d = laid_out(c.html);
        EXPECT_NEAR(border_box(d, "c").height, c.height, 1e-3) << c.name;
    }
    // A box whose start edge passes the line's end goes to the next line
    // with the space inside it.
    Document edged = laid_out(
        "<div style='width:60px'>aaaa <span class=b style='width:20px;height:10px'></span><b "
        "id=b style='padding-left:20px'> <br>c</b></div>");
    // "aaaa " and the 20 px inline-block end at 45, and the 20 px start edge would reach 65 of 60.
    // The box therefore starts the next line, at x 0, and takes its space along.
    const std::vector<Rect> lines = fragments(edged, "b");
    ASSERT_FALSE(lines.empty());
    EXPECT_NEAR(lines[0].x, 0, 1e-3);
    EXPECT_NEAR(lines[0].y, 12, 1e-3);  // below the box on the baseline
}

// Each piece of a broken word and its bytes are paid from the pass's step
// budget (its cuts are measured by the client): a word of 10,000 letters at
// ten a line lays out in full, one of 300,000 spends the budget and stops
// the pass as its step limit does. Such a word once laid out 30,000 lines
// for free, each a round trip to the client or more.
TEST_F(InlineLayout, AWordBrokenOverTooManyLinesSpendsTheStepBudget) {
    // The two sizes lie on either side of the budget. They depend on the step limit the document
    // is given by default, so a change of that limit may call for other sizes here.
    struct Case {
        size_t letters;
        bool stopped;
    };
    for (const Case c : {Case{10000, false}, Case{300000, true}}) {
        // One run of the same letter has no natural break, so each line is made by cutting the
        // word. At 5 px a letter the 50 px container takes ten per line.
        Document d = laid_out("<div id=c style='width:50px;overflow-wrap:anywhere'>" +
                              std::string(c.letters, 'x') + "</div>");
        EXPECT_EQ(d.render.layout_stopped, c.stopped) << c.letters;
        if (c.stopped) {
            // The count ends one above the limit: the step that passes the limit is still counted,
            // and the pass stops on it. An exact match also shows that the work did not run on
            // after that.
            EXPECT_EQ(d.render.step_count, d.render.step_limit + 1);
            // The boxes of a stopped pass are unfinished, so no size is compared for them.
            continue;
        }
        EXPECT_LE(d.render.step_count, d.render.step_limit);
        // The 10,000 letters make 1,000 lines of 10 px. The division is in whole numbers, which is
        // exact because the count is a multiple of ten.
        EXPECT_NEAR(border_box(d, "c").height, static_cast<float>(c.letters / 10) * 10, 1e-3);
    }
}

// Separates the width a block reports to its parent from the widths of its content. The first
// follows the style, the others come from the text and are kept in the line layout.
TEST_F(InlineLayout, PreferredAndMinimumWidthsOfTheContent) {
    Document d = laid_out("<div id=c style='width:400px'>aaaa bb cccccc</div>");
    LayoutConstraints c;
    // Both constraints are definite lengths. The width equals the one in the style, so this direct
    // call asks for the same layout as the pass before it.
    c.width = {400, SizeValue::kLength};
    c.height = {300, SizeValue::kLength};
    // Calls the layout of the one item directly, because layout_document does not hand back the
    // result whose preferred width is wanted here.
    const LayoutResult r =
        render_layout::layout(d, {0, 0}, context, item_of(d, "c"), c, nullptr, 0);
    EXPECT_FLOAT_EQ(r.preferred, 400);  // a block with a width
    const RenderItem& item = render_arena::get(d.render, item_of(d, "c"));
    ASSERT_TRUE(item.line_layout);
    // The fourteen characters on one line take 70 px; the widest word, "cccccc", takes 30. Neither
    // number depends on the 400 px the container has.
    EXPECT_FLOAT_EQ(item.line_layout->preferred_width, 70);
    EXPECT_FLOAT_EQ(item.line_layout->minimum_width, 30);
}

// A box sized to its content takes the width its lines have once each
// preserved tab has reached its stop, whatever stands before the tab on
// its line: spaces, a break, an indent or the edge of a box.
TEST_F(InlineLayout, TabsReachTheirStopsInShrinkToFitWidths) {
    // Each case measures a box that takes its width from its content: an inline-block, a float or
    // a table cell. A tab cannot be given a fixed width there, because its size depends on where
    // on the line it starts.
    struct Case {
        const char* name;
        std::string html;
        float width;  // of #c
    };
    // Three spaces and "ab" end at 25, the tab reaches the stop at 40, and "c" makes 45. An indent
    // of 12 px with "a" ends at 17 and leads to the same stop. With two tabs the second starts at
    // 45 and reaches 80, so the box is 85 wide. Adding a full 40 px for a tab wherever it starts
    // would give 70 in the first case.
    const Case cases[] = {
        {"after spaces", "<div style='white-space:pre'><span id=c class=b>   ab\tc</span></div>",
         45},
        {"after spaces on a line after a br",
         "<div style='white-space:pre'><span id=c class=b>f<br>   ab\tc</span></div>", 45},
        {"after spaces on a line after a newline",
         "<div style='white-space:pre'><span id=c class=b>f\n   ab\tc</span></div>", 45},
        {"two tabs between words", "<div id=c style='float:left;white-space:pre'>a\tb\tc</div>",
         85},
        {"after the first line's indent",
         "<div id=c style='float:left;white-space:pre;text-indent:12px'>a\tb</div>", 45},
        {"after the start of a padded box",
         "<div style='white-space:pre'><span id=c class=b><span style='padding-left:7px'>ab</span>"
         "\tc</span></div>",
         45},
        {"under pre-wrap",
         "<div style='white-space:pre-wrap'><span id=c class=b>   ab\tc</span></div>", 45},
        {"in a table cell",
         "<table style='border-spacing:0'><tr><td id=c style='white-space:pre;font-size:10px'>   "
         "ab\tc</td></tr>"
         "</table>",
         45},
    };
    for (const Case& c : cases) {
        Document d = laid_out(c.html);
        EXPECT_NEAR(border_box(d, "c").width, c.width, 1e-3) << c.name;
    }
}

// A box closed right after a forced break ends on the break's line, so its
// end edge counts there in the max-content width too, not on the next line.
TEST_F(InlineLayout, EndEdgesAfterAForcedBreakStayOnItsLineInShrinkToFitWidths) {
    // The widths are chosen so that counting the end edge on the wrong line changes which line is
    // the widest, or by how much.
    struct Case {
        const char* name;
        std::string html;
        float width;  // of #c
    };
    // In the first case the first line is 25 px of text and 5 px of padding on each side, 35, and
    // the second is 40, so the box is 40 wide; with the end edge on the second line it would be
    // 45. With an "x" after the br the edge does belong to the second line, and 5 + 5 + 40 = 50 is
    // expected. In the float the border counts with the first line: 25 + 6 = 31 against 30.
    const Case cases[] = {
        {"a br inside a padded box",
         "<span id=c class=b><span style='padding:0 5px'>idibi<br></span>jhhcjhhc</span>", 40},
        {"a preserved newline",
         "<span id=c class=b style='white-space:pre'><span style='padding:0 5px'>idibi\n</span>"
         "jhhcjhhc</span>",
         40},
        {"a space that collapses after the break",
         "<span id=c class=b><span style='padding:0 5px'>idibi<br> </span>jhhcjhhc</span>", 40},
        {"the end edges of nested boxes",
         "<span id=c class=b><b style='margin-right:7px'><span style='padding:0 5px'>idibi<br>"
         "</span></b>jhhcjhhcj</span>",
         45},
        {"in a float",
         "<div id=c style='float:left'><span style='border-right:6px solid'>idibi<br></span>"
         "jhhcjh</div>",
         31},
        {"an end edge after text on the next line counts there",
         "<span id=c class=b><span style='padding:0 5px'>idibi<br>x</span>jhhcjhhc</span>", 50},
        {"spaces before a line feed under pre-line go at the line's end",
         "<div id=c style='float:left;white-space:pre-line'><span>ab   \ncd</span></div>", 10},
        {"a start edge after the break counts on the next line",
         "<span id=c class=b><span style='padding:0 5px'>idibi<br></span><span "
         "style='padding-left:4px'>jhhcjhhc</span></span>",
         44},
    };
    for (const Case& c : cases) {
        // The outer div supplies the 10 px font and line height, since several of the boxes under
        // test are spans and would not get them from the base sheet.
        Document d = laid_out("<div>" + c.html + "</div>");
        EXPECT_NEAR(border_box(d, "c").width, c.width, 1e-3) << c.name;
    }
}

// A container that has lost its content lays out no lines and reports no
// widths, whatever its last layout held: lines, or floats alone (widths
// without a line).
TEST_F(InlineLayout, AContainerThatLostItsContentKeepsNothingOfIt) {
    // The three contents leave different things behind after the first layout: lines with widths,
    // widths without a line, and neither.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"lines", "<div id=c style='width:400px'>aaaa bb cccccc</div>"},
        {"a float alone",
         "<div id=c style='width:400px'><span style='float:left'>aaaa</span></div>"},
        {"nothing", "<div id=c style='width:400px'></div>"},
    };
    for (const auto& [name, html] : cases) {
        Document d = laid_out(html);
        // A reference that allows changes, because the test edits the render tree in place. The
        // line layout is expected to exist even for the empty container.
        RenderItem& before = render_arena::get(d.render, item_of(d, "c"));
        ASSERT_TRUE(before.line_layout) << name;
        // The line layout object stays with the item between passes, so a value left in it would
        // show in the next one. The 3 px stand in for such a value and must be gone afterwards.
        before.line_layout->vertical_shift = 3;  // as a cell's alignment leaves it
        // Only the render item loses its children; its line layout still describes the old content
        // when the next pass begins.
        before.children.clear();
        // The first round meets the data of the full container, the second meets what the first
        // round left behind. Both have to give the same empty result.
        for (int pass = 0; pass < 2; ++pass) {
            ++d.render.layout_generation;
            render_layout::layout_document(d, context);
            // The item is looked up again after the pass instead of going through `before`, so the
            // test does not rely on a reference staying valid while the layout runs.
            const RenderItem& item = render_arena::get(d.render, item_of(d, "c"));
            ASSERT_TRUE(item.line_layout) << name;
            const LineLayout& l = *item.line_layout;
            EXPECT_TRUE(l.lines.empty()) << name;
            EXPECT_TRUE(l.items.empty()) << name;
            EXPECT_EQ(l.content_width, 0) << name;
            EXPECT_EQ(l.preferred_width, 0) << name;
            EXPECT_EQ(l.minimum_width, 0) << name;
            EXPECT_EQ(l.vertical_shift, 0) << name;
            // No lines means no height: the strut alone does not keep one open. The width is not
            // compared, as it comes from the style.
            EXPECT_EQ(item.size.height, 0) << name;
        }
    }
}

// The narrowest width counts what the line may not break inside as one.
TEST_F(InlineLayout, MinimumWidthKeepsUnbreakableRunsWhole) {
    // The content goes into a 400 px container where nothing has to wrap. The narrowest width is
    // thus tested apart from where the lines really break.
    struct Case {
        const char* name;
        std::string content;
        float minimum;
    };
    // The result is the widest run between two places where a break is allowed. A nowrap "aa bb"
    // counts whole, 25 px; "aa" and "bb" in two texts touch and make 20; 4 px of padding between
    // them make 24. A hyphen does allow a break, so "aa-" gives 15. Where a break may come after
    // any letter, the edges part: "e" with its start padding is 8 and "g" with its end padding is
    // 8, not 5 + 6 = 11.
    const Case cases[] = {
        {"words", "aa bbb c", 15},
        {"a nowrap span", "<span style='white-space:nowrap'>aa bb</span> cc", 25},
        {"two texts without white space between them", "aa<span>bb</span> c", 20},
        {"the edges of an inline box between them", "aa<span style='padding-left:4px'>bb</span> c",
         24},
        {"a hyphen between the texts", "aa-<span>bb</span> c", 15},
        {"break-spaces keeps the first space after a word with it",
         "<span style='white-space:break-spaces'>ab   c</span>", 15},
        {"an end edge stays with the text before a space",
         "aa<span style='padding-right:4px'>bb</span> c", 24},
        {"a start edge after a space goes with the text after it",
         "c <span style='padding-left:4px'>bb</span>aa", 24},
        {"a start edge at the line's start goes with the first text",
         "<span style='border-left:4px solid'>aa</span>bb c", 24},
        {"an end edge at the line's end stays with the last text",
         "c aa<span style='margin-right:4px'>bb</span>", 24},
        {"a text cut after any letter keeps each edge with its own letter",
         "<span style='overflow-wrap:anywhere'>abcd<span style='padding:0 3px'>efg</span>hi</span>",
         8},
    };
    for (const Case& c : cases) {
        Document d = laid_out("<div id=c style='width:400px'>" + c.content + "</div>");
        const RenderItem& item = render_arena::get(d.render, item_of(d, "c"));
        ASSERT_TRUE(item.line_layout) << c.name;
        EXPECT_NEAR(item.line_layout->minimum_width, c.minimum, 1e-3) << c.name;
    }
}

// The first line's text-indent stands before its first run in the
// narrowest width, a negative one too; a percentage of the width being
// found counts as none, and the indent does not widen the other runs.
TEST_F(InlineLayout, TheIndentStandsBeforeTheFirstRunInTheNarrowestWidth) {
    // The style and the content are kept apart because the indent belongs to the container, while
    // the runs it is added to come from the text.
    struct Case {
        const char* name;
        const char* style;
        const char* content;
        float minimum;
    };
    // With 16 px before "aaaa" the first run is 36. With 4 px before "aa" it is just 14, and the
    // later six-letter word decides with 30. An indent of -10 px brings the first run down to 10,
    // level with "bb". Where a box and the text after it are one run, everything adds up: 16 + 3 +
    // 20 = 39. If the text can be cut after any letter, the indent joins the first letter alone:
    // 16 + 5 = 21.
    const Case cases[] = {
        {"a length", "text-indent:16px", "aaaa bb", 36},
        {"a wider later run", "text-indent:4px", "aa bbbbbb", 30},
        {"a negative length", "text-indent:-10px", "aaaa bb", 10},
        {"a percentage", "text-indent:10%", "aaaa bb", 20},
        {"before the start edge of a box", "text-indent:16px",
         "<span style='padding-left:3px'>ab</span>cd efgh", 39},
        {"before the first letter of a text cut anywhere", "text-indent:16px;word-break:break-all",
         "abcdef", 21},
    };
    for (const Case& c : cases) {
        // The container is 400 px wide, and 10% of that would be 40. The expected 20 for the
        // percentage case shows that the real width is not used for it.
        Document d = laid_out("<div id=c style='width:400px;" + std::string(c.style) + "'>" +
                              c.content + "</div>");
        const RenderItem& item = render_arena::get(d.render, item_of(d, "c"));
        ASSERT_TRUE(item.line_layout) << c.name;
        EXPECT_NEAR(item.line_layout->minimum_width, c.minimum, 1e-3) << c.name;
    }
}

// A relative offset moves a box after the flow placed it: the baseline of
// the inline-block, flex or grid box around it stays where the flow put
// the box's lines. `a` is the box on the line beside the text `y`.
TEST_F(InlineLayout, RelativeOffsetsLeaveBaselinesWhereTheFlowPutThem) {
    // Two numbers catch a baseline that moved with the offset: the box would be shifted against
    // the text beside it, and the line would become taller to hold both.
    struct Case {
        const char* name;
        std::string html;
        float a_top;
        float line_height;  // the container's height
    };
    // The text `y` and the box `a` holding `inner` on one line.
    const auto beside = [](const std::string& a, const std::string& inner) {
        // Both boxes are written as divs, so the 10 px font applies inside as well; the style or
        // class in `a` turns the inner one into an inline-level box.
        return "<div id=c>y<div id=a " + a + ">" + inner + "</div></div>";
    };
    // A relatively positioned block holding `x` (and `inner`).
    const auto moved = [](const std::string& style, const std::string& inner = "x") {
        // The inner text defaults to a single letter, which gives the block one 10 px line with
        // its baseline at 8. Another moved block can be passed in to nest the offsets.
        return "<div style='position:relative;" + style + "'>" + inner + "</div>";
    };
    // In the nested case the 3 px padding puts the baseline 11 below the top of the box, and with
    // the 2 px descent the line is 13 high; the offsets of -9 and 4 do not enter. In the flex case
    // the first item's baseline is at 8 and the second's, behind 4 px of padding, at 12, so the
    // first is set 4 px down and the container is 14 high. A baseline that followed the -6 px
    // offset would ask for 10 px instead.
    const Case cases[] = {
        {"a block child raised", beside("class=b style='width:20px'", moved("top:-25px")), 0, 10},
        {"a block child raised by bottom",
         beside("class=b style='width:30px'", moved("bottom:7px")), 0, 10},
        {"the last block child lowered",
         beside("class=b style='width:20px'", "<div>x</div>" + moved("top:12px")), 0, 20},
        {"nested offsets",
         beside("class=b style='width:30px'",
                moved("top:-9px;padding-top:3px", moved("bottom:-4px"))),
         0, 13},
        {"a grid item raised",
         beside("style='display:inline-grid;grid-template-columns:20px'", moved("top:-13px")), 0,
         10},
        {"a flex item lowered", beside("style='display:inline-flex;width:30px'", moved("top:9px")),
         0, 10},
        {"a grid item lowered on a shared baseline",
         beside("style='display:inline-grid;grid-template-columns:20px 20px;align-items:baseline'",
                moved("top:5px") + "<div style='padding-top:4px'>y</div>"),
         0, 14},
        {"a flex item's grandchild raised on a shared baseline",
         "<div id=c style='display:flex;align-items:baseline'><div id=a style='width:30px'><div>" +
             moved("top:-6px") + "</div></div><div style='padding-top:4px'>y</div></div>",
         4, 14},
    };
    for (const Case& c : cases) {
        Document d = laid_out(c.html);
        // The top of the box is compared, not that of the moved block inside, which does take the
        // offset.
        EXPECT_NEAR(border_box(d, "a").y, c.a_top, 1e-3) << c.name;
        EXPECT_NEAR(border_box(d, "c").height, c.line_height, 1e-3) << c.name;
    }
}

// Fonts of 10 px: ascent 8, descent 2, x-height 5, subscripts 2 px down,
// superscripts 10/3 px up; lines are 10 px high. `x` is the box aligned,
// `y` a 10 x 4 box on the baseline beside it.
TEST_F(InlineLayout, VerticalAlignByHand) {
    // Three values describe a line: its height, the top of the aligned box, and the top of a 4 px
    // box on the baseline. The last one gives the baseline's place, which is y_top + 4.
    struct Case {
        const char* name;
        std::string html;
        float line_height;  // the container's height
        float x_top;
        float y_top;
    };
    // Puts the letter, the aligned box and the baseline box on one line. The style comes after the
    // width and height, so a case adds just the alignment it is about.
    const auto line = [](const std::string& style, const std::string& height) {
        return "<div id=c style='width:100px'>x<span id=x class=b style='width:10px;height:" +
               height + "px;" + style +
               "'></span><span id=y class=b style='width:10px;height:4px'></span></div>";
    };
    // The superscript shift is a third of the 10 px font size. It is kept as an expression, since
    // 3.33 would be off by more than the tolerance of 0.001.
    const float third = 10.0f / 3;
    // In these notes B is the line's baseline, S that of the span, and y grows downwards. Lowered
    // by 2 px for sub, the box covers [-8, 2], the same as the strut, so the line stays 10 high. A
    // 30 px box at the top makes the line grow downwards and leaves the baseline at 8, so y is at
    // 4; at the bottom it pushes the baseline to 30 - 2 = 28 and y to 24. When a top and a bottom
    // box are equally tall, the bottom one decides: baseline 18, y at 14.
    const Case cases[] = {
        // The box [-10, 0] around the baseline, the strut [-8, 2].
        {"baseline", line("", "10"), 12, 0, 6},
        {"sub drops by the parent's subscript shift", line("vertical-align:sub", "10"), 10, 0, 4},
        {"super rises by the parent's superscript shift", line("vertical-align:super", "10"),
         10 + 2 + third, 0, 10 + third - 4},
        // [-2.5 - 5, -2.5 + 5]: the middle at half the x-height.
        {"middle centres on half the x-height", line("vertical-align:middle", "10"), 10.5, 0.5, 4},
        {"text-top sits at the font's ascent", line("vertical-align:text-top", "20"), 20, 0, 4},
        {"text-bottom sits at the font's descent", line("vertical-align:text-bottom", "20"), 20, 0,
         14},
        {"top: at the line's top, the line grows", line("vertical-align:top", "30"), 30, 0, 4},
        {"bottom: at the line's bottom, the baseline moves down",
         line("vertical-align:bottom", "30"), 30, 0, 24},
        // The tallest of the boxes aligned to the top and to the bottom
        // decides where the baseline goes.
        {"a top box taller than a bottom box keeps the baseline at the top",
         "<div id=c style='width:100px'>x<span id=x class=b style='width:10px;height:30px;"
         "vertical-align:top'></span><span class=b style='width:10px;height:20px;"
         "vertical-align:bottom'></span><span id=y class=b style='width:10px;height:4px'></span>"
         "</div>",
         30, 0, 4},
        {"a bottom box as tall as a top box takes the baseline down",
         "<div id=c style='width:100px'>x<span id=x class=b style='width:10px;height:20px;"
         "vertical-align:top'></span><span class=b style='width:10px;height:20px;"
         "vertical-align:bottom'></span><span id=y class=b style='width:10px;height:4px'></span>"
         "</div>",
         20, 0, 14},
        {"a baseline box in a superscript span rises with it",
         "<div id=c style='width:100px'>x<span style='vertical-align:super'><span id=x class=b "
         "style='width:10px;height:10px'></span></span><span id=y class=b "
         "style='width:10px;height:4px'></span></div>",
         10 + 2 + third, 0, 10 + third - 4},
        // The span's aligned subtree: the box [-30, 0] on its baseline and its
        // own line-height area [-8, 2].
        {"a top-aligned span with a tall box inside",
         "<div id=c style='width:100px'>x<span style='vertical-align:top'><span id=x class=b "
         "style='width:10px;height:30px'></span></span><span id=y class=b "
         "style='width:10px;height:4px'></span></div>",
         32, 0, 4},
        {"a bottom-aligned span with a tall box inside",
         "<div id=c style='width:100px'>x<span style='vertical-align:bottom'><span id=x class=b "
         "style='width:10px;height:30px'></span></span><span id=y class=b "
         "style='width:10px;height:4px'></span></div>",
         32, 0, 26},
        // The span's aligned subtree: its line-height area [S - 6.4, S + 2.6]
        // (the odd pixel of leading below) and the box [S - 10, S], centred
        // on half the x-height: S = B + 1.2.
        {"a middle span centres its aligned subtree, not its glyphs",
         "<div id=c style='width:100px'>x<span style='vertical-align:middle;font-size:8px;"
         "line-height:9px'>a<span id=x class=b style='width:10px;height:10px'></span></span><span "
         "id=y class=b style='width:10px;height:4px'></span></div>",
         12.6f, 0, 4.8f},
        // The span's baseline S: the box inside reaches S - 20, which meets
        // the text top B - 8, so S = B + 12; the span's own line-height
        // area [S - 8, S + 2] takes the line down to B + 14.
        {"a text-top span puts the top of a tall box inside on the text top",
         "<div id=c style='width:100px'>x<span style='vertical-align:text-top'><span id=x "
         "class=b style='width:10px;height:20px'></span></span><span id=y class=b "
         "style='width:10px;height:4px'></span></div>",
         22, 0, 4},
        // The lowered box [S, S + 10] meets the text bottom B + 2: S = B - 8;
        // the span's own area [S - 8, S + 2] lifts the line's top to B - 16.
        {"a text-bottom span puts the bottom of a lowered box inside on the text bottom",
         "<div id=c style='width:100px'>x<span style='vertical-align:text-bottom'><span id=x "
         "class=b style='width:10px;height:10px;vertical-align:-10px'></span></span><span id=y "
         "class=b style='width:10px;height:4px'></span></div>",
         18, 8, 12},
        // The inner span holds only a box, its own line-height area
        // [S - 18, S + 12] on the outer span's baseline S: that area, not
        // only the box [S - 10, S], meets the text bottom B + 2 (S = B - 10)
        // or the text top B - 8 (S = B + 10).
        {"a text-bottom span counts the line-height area of a span inside it",
         "<div id=c style='width:100px'>x<span style='vertical-align:text-bottom'><span "
         "style='line-height:30px'><span id=x class=b style='width:10px;height:10px'></span>"
         "</span></span><span id=y class=b style='width:10px;height:4px'></span></div>",
         30, 8, 24},
        {"a text-top span counts the line-height area of a span inside it",
         "<div id=c style='width:100px'>x<span style='vertical-align:text-top'><span "
         "style='line-height:30px'><span id=x class=b style='width:10px;height:10px'></span>"
         "</span></span><span id=y class=b style='width:10px;height:4px'></span></div>",
         30, 8, 4},
        {"a taller line-height spreads the strut",
         "<div id=c style='width:100px;line-height:30px'>x<span id=x class=b "
         "style='width:10px;height:10px'></span><span id=y class=b "
         "style='width:10px;height:4px'></span></div>",
         30, 8, 14},
        // The span holds no text; its own line-height area [-18, 12] still
        // stands on the line.
        {"a span holding only boxes spreads its own strut",
         "<div id=c style='width:100px'>x<span style='line-height:30px'><span id=x class=b "
         "style='width:10px;height:10px'></span></span><span id=y class=b "
         "style='width:10px;height:4px'></span></div>",
         30, 8, 14},
        {"an empty span spreads its own strut",
         "<div id=c style='width:100px'><span id=x class=b style='width:10px;height:10px'></span>"
         "<span style='line-height:30px'></span><span id=y class=b "
         "style='width:10px;height:4px'></span></div>",
         30, 8, 14},
    };
    for (const Case& c : cases) {
        Document d = laid_out(c.html);
        // The height alone would not tell a line that grew upwards from one that grew downwards,
        // so the two tops are compared as well.
        EXPECT_NEAR(border_box(d, "c").height, c.line_height, 1e-3) << c.name;
        EXPECT_NEAR(border_box(d, "x").y, c.x_top, 1e-3) << c.name;
        EXPECT_NEAR(border_box(d, "y").y, c.y_top, 1e-3) << c.name;
    }
}

// A top- or bottom-aligned span's line-height area, not its glyphs, meets
// the line's top or bottom: with line-height 30px its glyphs [-8, 2] lie in
// [-18, 12], and the line grows to hold it.
TEST_F(InlineLayout, TopAndBottomSpansAlignTheirLeading) {
    // The span is a plain inline box, so its rectangle covers its glyphs and not its line-height.
    // That makes the distance between the two visible in span_top.
    struct Case {
        const char* name;
        std::string span_style;
        float line_height;
        float span_top;  // of its glyphs
        float box_top;   // of a baseline box beside it, 4 px high
    };
    const Case cases[] = {
        {"top", "vertical-align:top;line-height:30px", 30, 10, 4},
        {"bottom", "vertical-align:bottom;line-height:30px", 30, 10, 24},
    };
    for (const Case& c : cases) {
        Document d = laid_out("<div id=c style='width:100px'>x<span id=x style='" + c.span_style +
                              "'>yy</span><span id=y class=b "
                              "style='width:10px;height:4px'></span></div>");
        EXPECT_NEAR(border_box(d, "c").height, c.line_height, 1e-3) << c.name;
        const std::vector<Rect> lines = fragments(d, "x");
        // The two letters stay on one line, so exactly one rectangle is expected before the first
        // is read.
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_NEAR(lines[0].y, c.span_top, 1e-3) << c.name;
        EXPECT_NEAR(border_box(d, "y").y, c.box_top, 1e-3) << c.name;
    }
}

// An inline-block's baseline is that of its line, also when a top- or
// bottom-aligned box made the line taller: the 6 px text's baseline lies
// 4.8 px below the top of a line grown to 20 px by a top-aligned box, and
// 18.8 px below it when the box is aligned to the bottom.
TEST_F(InlineLayout, AGrownLineKeepsItsBaseline) {
    // The alignment is spliced into the page as text and doubles as the name printed on a
    // mismatch.
    struct Case {
        const char* align;
        float block_top;
        float height;
    };
    // The outer text has its baseline at 8. With the baseline 4.8 below its top, the block starts
    // at 8 - 4.8 = 3.2 and ends at 23.2, which is the line's height. With the baseline 18.8 below
    // its top, the block reaches higher than the text and starts at 0; the text's descent ends at
    // 18.8 + 2 = 20.8, below the block's own bottom at 20.
    const Case cases[] = {{"top", 3.2f, 23.2f}, {"bottom", 0, 20.8f}};
    for (const Case& c : cases) {
        Document d =
            laid_out(std::string("<div id=c style='width:100px'>x<span id=b class=b "
                                 "style='font-size:6px;line-height:6px'>a<span "
                                 "style='font-size:20px;line-height:20px;vertical-align:") +
                     c.align + "'>q</span></span></div>");
        EXPECT_NEAR(border_box(d, "b").y, c.block_top, 1e-3) << c.align;
        EXPECT_NEAR(border_box(d, "c").height, c.height, 1e-3) << c.align;
    }
}

// In standards mode a line is at least as high as the container's strut. In quirks mode a line
// without text does without it, so its height comes from the boxes on it.
TEST_F(InlineLayout, StrutOnlyOutsideQuirksForLinesWithoutText) {
    // The inline-block has a width but no height, so whatever height the container gets comes from
    // the strut.
    const std::string html =
        "<div id=c style='width:100px'><span class=b style='width:10px;height:0'></span></div>";
    // The same snippet goes through both helpers, so the document mode is the one difference
    // between 10 and 0. The box is read while the temporary document still exists, before the
    // statement ends.
    EXPECT_NEAR(border_box(laid_out(html), "c").height, 10, 1e-3);
    EXPECT_NEAR(border_box(laid_out_in_quirks(html), "c").height, 0, 1e-3);
    // Text keeps the strut in either mode.
    const std::string text =
        "<div id=c style='width:100px'>a<span class=b style='width:10px;height:0'></span></div>";
    EXPECT_NEAR(border_box(laid_out_in_quirks(text), "c").height, 10, 1e-3);
}

// The offset of a relatively positioned span applies to its own rectangle and to the inline-block
// inside it alike, and a percentage is taken from the containing block's height.
TEST_F(InlineLayout, RelativeInlineBoxesMoveWhatTheyHold) {
    // The container has a definite height because top is a percentage: 10% of 200 px is 20. The
    // letters "ab" in front keep the span away from x 0, so a lost offset and a lost position look
    // different.
    Document d = laid_out(
        "<div style='width:100px;height:200px'>ab<span id=s "
        "style='position:relative;top:10%;left:5px'>cd"
        "<span id=x class=b style='width:10px;height:8px'></span></span></div>");
    const Rect x = border_box(d, "x");
    const std::vector<Rect> s = fragments(d, "s");
    ASSERT_EQ(s.size(), 1u);
    // Without the offsets: x at (20, 0), the span from 10 to 30, its top at
    // the baseline (8) less the ascent.
    EXPECT_NEAR(s[0].x, 15, 1e-3);
    // The width covers the two letters and the 10 px box, and an offset must not change it.
    EXPECT_NEAR(s[0].width, 20, 1e-3);
    EXPECT_NEAR(x.x, 25, 1e-3);
    // The box is 8 px high and stands on the baseline, so its top is level with the top of the
    // glyphs. The difference stays 0 as long as both move by the same amount, and the next check
    // fixes that amount at 20.
    EXPECT_NEAR(x.y - s[0].y, 0, 1e-3);
    EXPECT_NEAR(s[0].y, 20, 1e-3);
}

// The test font advances 5 px per byte: Hebrew letters take 10 px each.
TEST_F(InlineLayout, TextRunsInTheOtherDirectionAreReversed) {
    // Two spans on one line are enough to show the order: their positions tell whether the runs
    // were swapped, kept or pushed to the other side.
    struct Case {
        const char* name;
        std::string html;
        Rect p, q;  // x and width of the two spans' rectangles
    };
    // On the left-to-right line "ab " takes 15 px, and the two Hebrew words with their space take
    // the next 45. Read from the right, the first word stands at 40 and the second at 15. On a
    // right-to-left line stops count from the right edge: "ab" covers 190 to 200, the tab reaches
    // 40 px from the edge, at 160, and "cd" ends there, so it starts at 150. Without the tab, "ab
    // cd" is one Latin run that ends at 200 and begins at 175.
    const Case cases[] = {
        {"Hebrew words on a left-to-right line read right to left",
         "<div style='width:200px'>ab <span id=p>\xd7\x90\xd7\x91</span> <span "
         "id=q>\xd7\x92\xd7\x93</span></div>",
         {40, 0, 20, 0},
         {15, 0, 20, 0}},
        {"Latin words on a right-to-left line keep their order at the right",
         "<div style='width:200px;direction:rtl'><span id=p>ab</span> <span id=q>cd</span></div>",
         {175, 0, 10, 0},
         {190, 0, 10, 0}},
        {"Hebrew words on a right-to-left line from the right",
         "<div style='width:200px;direction:rtl'><span id=p>\xd7\x90\xd7\x91</span> <span "
         "id=q>\xd7\x92\xd7\x93</span>"
         "</div>",
         {180, 0, 20, 0},
         {155, 0, 20, 0}},
        {"Latin on a left-to-right line is left alone",
         "<div style='width:200px'><span id=p>ab</span> <span id=q>cd</span></div>",
         {0, 0, 10, 0},
         {15, 0, 10, 0}},
        {"a tab on a right-to-left line parts the Latin before it from the Latin after it",
         "<div style='width:200px;direction:rtl;white-space:pre'><span id=p>ab</span>\t<span "
         "id=q>cd</span></div>",
         {190, 0, 10, 0},
         {150, 0, 10, 0}},
        {"the spaces before a tab go with the tab, not with the Latin before them",
         "<div style='width:200px;direction:rtl;white-space:pre'><span id=p>ab</span>  \t<span "
         "id=q>cd</span></div>",
         {190, 0, 10, 0},
         {150, 0, 10, 0}},
        {"a tab on a left-to-right line parts two Hebrew runs",
         "<div style='width:200px;white-space:pre'><span id=p>\xd7\x90\xd7\x91</span>\t<span "
         "id=q>\xd7\x92\xd7\x93</span></div>",
         {0, 0, 20, 0},
         {40, 0, 20, 0}},
        {"a tab collapsed to a space does not part the runs",
         "<div style='width:200px;direction:rtl'><span id=p>ab</span>\t<span "
         "id=q>cd</span></div>",
         {175, 0, 10, 0},
         {190, 0, 10, 0}},
    };
    for (const Case& c : cases) {
        Document d = laid_out(c.html);
        const std::vector<Rect> p = fragments(d, "p"), q = fragments(d, "q");
        // No line here is meant to wrap, so each span has one rectangle. The counts are checked
        // because the first entry is read right after.
        ASSERT_EQ(p.size(), 1u) << c.name;
        ASSERT_EQ(q.size(), 1u) << c.name;
        EXPECT_NEAR(p[0].x, c.p.x, 1e-3) << c.name;
        EXPECT_NEAR(p[0].width, c.p.width, 1e-3) << c.name;
        EXPECT_NEAR(q[0].x, c.q.x, 1e-3) << c.name;
        EXPECT_NEAR(q[0].width, c.q.width, 1e-3) << c.name;
    }
}

// A box's edges stand beside what it holds on the sides its own direction
// gives them, whichever way the text inside runs; a right-to-left box
// broken over lines carries its right edges on its first line.
TEST_F(InlineLayout, BoxEdgesFollowTheBoxNotItsText) {
    // Two letters of two bytes each; the test font counts bytes, hence the width.
    const std::string hebrew = "\xd7\x90\xd7\x91";  // 20 px
    // With the space, the two words take 45 px. That passes the 40 px containers below, so the box
    // breaks into two lines there, and it leaves each line one word.
    const std::string two = hebrew + " \xd7\x92\xd7\x93";
    struct Case {
        const char* name;
        std::string html;
        // The box's rectangle includes its padding, so it cannot show on which side an edge went.
        // The place of the text inside the rectangle does.
        float text_x;  // the left of the text `hebrew`
        std::vector<Rect> p;
    };
    // The box has 7 px on its left and 2 on its right. On the 200 px right-to-left line the right
    // padding comes first, so the text covers 178 to 198 and the box starts at 171. Broken in 40
    // px, the first line carries the right edge, 20 + 2 = 22 from x 18, and the second the left
    // one, 20 + 7 = 27 from x 13. On a left-to-right line the pieces have the same widths but
    // start at 0.
    const Case cases[] = {
        {"left-to-right box around Hebrew keeps its start padding left",
         "<div style='width:200px'><span id=p style='padding:0 2px 0 7px'>" + hebrew +
             "</span></div>",
         7,
         {{0, 0, 29, 0}}},
        {"right-to-left box on a right-to-left line starts with its right padding",
         "<div style='width:200px;direction:rtl'><span id=p style='padding:0 2px 0 7px'>" + hebrew +
             "</span></div>",
         178,
         {{171, 0, 29, 0}}},
        {"right-to-left box broken over lines: right edges first, left ones last",
         "<div style='width:40px;direction:rtl'><span id=p style='padding:0 2px 0 7px'>" + two +
             "</span></div>",
         18,
         {{18, 0, 22, 0}, {13, 10, 27, 0}}},
        {"right-to-left box broken over a left-to-right line",
         "<div style='width:40px'><span id=p style='direction:rtl;padding:0 2px 0 7px'>" + two +
             "</span></div>",
         0,
         {{0, 0, 22, 0}, {0, 10, 27, 0}}},
    };
    for (const Case& c : cases) {
        Document d = laid_out(c.html);
        expect_lines(d, "p", c.p, c.name);
        bool found = false;
        for (ElementId i = 0; i < d.elements.size(); ++i) {
            // Where the box holds two words, the splitter has made each a Text element, so the
            // comparison still finds the first word by itself.
            if (d.elements[i].kind != ElementKind::Text || d.elements[i].text != hebrew) continue;
            const auto item = render_tree::first_render_item(d, i);
            ASSERT_TRUE(item) << c.name;
            EXPECT_NEAR(render_arena::get(d.render, *item).pos.x, c.text_x, 1e-3) << c.name;
            found = true;
        }
        // A text that was not found would skip the position check without a sound, so finding it
        // is a condition of its own.
        EXPECT_TRUE(found) << c.name;
    }
}

// The visible bytes of the first text item whose text is `word` (-1: all).
int32_t visible_length(const Document& d, std::string_view word) {
    for (ElementId i = 0; i < d.elements.size(); ++i) {
        if (d.elements[i].kind != ElementKind::Text || d.elements[i].text != word) continue;
        const auto item = render_tree::first_render_item(d, i);
        // Leaves the loop and ends in the failure below: a text without a render item counts as
        // not found, since it has no visible part to report.
        if (!item) break;
        const RenderItem& r = render_arena::get(d.render, *item);
        // An item without fragment data was not cut, and -1 stands for that. A 0 is different: the
        // text was cut and nothing of it shows.
        return r.fragments ? r.fragments->visible_length : -1;
    }
    ADD_FAILURE() << "no text " << word;
    // Neither a length nor the -1 for an uncut text, so the caller's comparison fails as well and
    // names its case.
    return -2;
}

// The ellipsis is three bytes of the test font: 15 px at 10 px.
TEST_F(InlineLayout, TextOverflowEllipsisByHand) {
    // The ellipses are the boxes the container draws at the end of its cut lines, and `visible`
    // says how many bytes of each listed word are left. A case lists just the words that matter to
    // it.
    struct Case {
        const char* name;
        std::string style;
        std::string content;
        std::vector<Rect> ellipses;
        std::vector<std::pair<std::string, int32_t>> visible;
    };
    // Cutting needs clipped overflow and a line that cannot wrap. The two are kept in one string
    // so that cases can leave one out or bring about the clipping in another way.
    const std::string clip = "overflow:hidden;white-space:nowrap;";
    // The container is 50 px and the ellipsis 15, so text may reach 35. "aaaa " ends at 25, which
    // leaves 10 px, two letters, of "bbbb"; "cccc" shows nothing. After "aaaaaa " the next word
    // starts at 35, so none of its letters fit and it gets 0. The 30 px inline-block covers 15 to
    // 45 and passes the limit; it cannot be cut in part, so the ellipsis takes its place at 15.
    // That line is 12 high, because the box stands 10 px above the baseline.
    const Case cases[] = {
        {"the crossing word is cut before the ellipsis",
         clip + "text-overflow:ellipsis",
         "aaaa bbbb cccc",
         {{35, 0, 15, 10}},
         {{"aaaa", -1}, {"bbbb", 2}, {"cccc", 0}}},
        {"capitals and spaces around the keyword",
         clip + "text-overflow: ELLIPSIS ",
         "aaaa bbbb cccc",
         {{35, 0, 15, 10}},
         {{"bbbb", 2}}},
        {"overflow visible does not cut",
         "white-space:nowrap;text-overflow:ellipsis",
         "aaaa bbbb cccc",
         {},
         {{"bbbb", -1}, {"cccc", -1}}},
        {"paint containment clips",
         "contain:paint;white-space:nowrap;text-overflow:ellipsis",
         "aaaa bbbb cccc",
         {{35, 0, 15, 10}},
         {{"bbbb", 2}}},
        {"the word twice is no keyword",
         clip + "text-overflow:ellipsis ellipsis",
         "aaaa bbbb cccc",
         {},
         {{"bbbb", -1}}},
        {"right to left never cuts",
         clip + "text-overflow:ellipsis;direction:rtl",
         "aaaa bbbb cccc",
         {},
         {{"bbbb", -1}}},
        {"a line that just fits is left alone",
         clip + "text-overflow:ellipsis",
         "aaaa bbbbb",
         {},
         {{"bbbbb", -1}}},
        {"not one character fits",
         clip + "text-overflow:ellipsis",
         "aaaaaa bbbb",
         {{35, 0, 15, 10}},
         {{"aaaaaa", -1}, {"bbbb", 0}}},
        {"an inline-block across the limit stays whole",
         clip + "text-overflow:ellipsis",
         "aa <span class=b style='width:30px;height:10px'></span> cc",
         {{15, 0, 15, 12}},
         {{"aa", -1}, {"cc", 0}}},
    };
    for (const Case& c : cases) {
        Document d =
            laid_out("<div id=c style='width:50px;" + c.style + "'>" + c.content + "</div>");
        const RenderItem& r = render_arena::get(d.render, item_of(d, "c"));
        ASSERT_TRUE(r.line_layout) << c.name;
        // A case without ellipses expects an empty list, so the count is the whole check for it.
        // For the others it has to hold before the entries are compared by index.
        ASSERT_EQ(r.line_layout->ellipses.size(), c.ellipses.size()) << c.name;
        for (size_t k = 0; k < c.ellipses.size(); ++k) {
            EXPECT_NEAR(r.line_layout->ellipses[k].x, c.ellipses[k].x, 1e-3) << c.name;
            EXPECT_NEAR(r.line_layout->ellipses[k].y, c.ellipses[k].y, 1e-3) << c.name;
            EXPECT_NEAR(r.line_layout->ellipses[k].width, c.ellipses[k].width, 1e-3) << c.name;
            EXPECT_NEAR(r.line_layout->ellipses[k].height, c.ellipses[k].height, 1e-3) << c.name;
        }
        // The words in one case differ from each other, so looking a word up by its text finds the
        // one that is meant.
        for (const auto& [word, length] : c.visible)
            EXPECT_EQ(visible_length(d, word), length) << c.name << " " << word;
    }
}

// The float comes after the clearing br, not before it, so the br has nothing to clear. The float
// is then met in the middle of the new line and has to be placed beside what that line already
// holds.
TEST_F(InlineLayout, FloatMetInALineThatClearsItsSide) {
    const std::string f = "<div id=f style='float:left;width:30px;height:15px'></div>";
    const std::string x = "<span id=x class=b style='width:20px;height:8px'></span>";
    const std::string y = "<span id=y class=b style='width:20px;height:8px'></span>";
    // The line opened by a clearing break keeps its items beside the float.
    Document kept =
        laid_out("<div style='width:100px'>aa<br style='clear:left'>" + x + f + y + "</div>");
    // The float goes on the line that is being filled, whose top is at 10 below "aa". The box x,
    // already placed at 0, moves right by the float's 30 px, and y follows it at 50; the line ends
    // at 70 of 100.
    EXPECT_NEAR(border_box(kept, "f").y, 10, 1e-3);
    EXPECT_NEAR(border_box(kept, "x").x, 30, 1e-3);
    EXPECT_NEAR(border_box(kept, "x").y, 10, 1e-3);
    EXPECT_NEAR(border_box(kept, "y").x, 50, 1e-3);
    // What no longer fits beside the float goes on to the next line.
    Document passed =
        laid_out("<div style='width:60px'>aa<br style='clear:left'>" + x + f + y + "</div>");
    // In 60 px the float and x take 50, and y would end at 70, so it wraps. The float reaches from
    // 10 down to 25, so the line at 20 is still beside it and y starts at 30 again.
    EXPECT_NEAR(border_box(passed, "x").x, 30, 1e-3);
    EXPECT_NEAR(border_box(passed, "y").y, 20, 1e-3);
    EXPECT_NEAR(border_box(passed, "y").x, 30, 1e-3);
}

}  // namespace
}  // namespace vireolay
