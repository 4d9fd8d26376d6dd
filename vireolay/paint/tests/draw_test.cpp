/*
 * Draws single elements of small laid-out documents and compares the drawing calls, recorded as
 * text, with what is expected. Each test lays out markup and CSS, looks up an element or render
 * item by id and draws it; the fixture's log collects the calls. For plain elements the expected
 * list comes from calling the box drawing directly instead of from fixed strings. The last two
 * tests check that a stale item or an element id out of range ends the process.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/paint/box_step.h"
#include "vireolay/paint/tests/recording_container.h"

namespace vireolay {
namespace {

using testing_support::PaintTest;
using Calls = std::vector<std::string>;

class DrawTest : public PaintTest {
  protected:
    Calls element_box_calls(Document& d, std::string_view id) {
        // The whole log is returned below, so calls left from an earlier draw would otherwise lead
        // the list.
        log.calls.clear();
        const RenderItemId item = item_of(d, id);
        const Rect content = render_tree::document_rect(d, item);
        const RenderItem& r = render_arena::get(d.render, item);
        std::optional<Rect> clip;
        // The origin passed is the content corner in the document minus the item's own pos, which
        // leaves the document position that pos is measured from.
        paint::draw_element_box(paint::BoxPaint{d, paint, SurfaceHandle{}, content.x - r.pos.x,
                                                content.y - r.pos.y, by_id(d, id), clip, item});
        return log.calls;
    }
};

constexpr const char* kDecorated =
    "{border:1px solid #000;background:#0f0;width:20px;height:10px;display:block}";

TEST_F(DrawTest, PlainElementsDrawExactlyTheElementBox) {
    Document d =
        laid_out("<div id=d></div><fieldset id=f></fieldset><p id=p></p><section id=s></section>",
                 std::string("#d,#f,#p,#s") + kDecorated);
    for (const char* id : {"d", "f", "p", "s"}) {
        const Calls calls = draw(d, id);
        // The count keeps two empty lists from passing as equal in the next check.
        EXPECT_EQ(calls.size(), 2u) << id;
        EXPECT_EQ(calls, element_box_calls(d, id)) << id;
    }
}

TEST_F(DrawTest, ScriptsStylesAndCommentsDrawNothing) {
    Document d = laid_out(
        "<div id=d><!-- c --></div><script>x</script>",
        std::string("#d") + kDecorated + "script,style{display:block;background:#f00;height:5px}");
    const RenderItemId any = item_of(d, "d");
    int seen = 0;
    for (ElementId e = 0; e < d.elements.size(); ++e) {
        const ElementKind k = d.at(e).kind;
        if (k != ElementKind::Script && k != ElementKind::Style && k != ElementKind::Comment)
            continue;
        ++seen;
        EXPECT_TRUE(draw_element(d, e, any).empty()) << "kind " << static_cast<int>(k);
    }
    // The markup holds one comment and one script. Without this count the loop could match no
    // element and the test would still pass.
    EXPECT_EQ(seen, 3);
}

TEST_F(DrawTest, TextNodesGoToTheTextDrawing) {
    Document d = laid_out("<div id=d>ab</div>", "#d{color:#102030}");
    const ElementId text = d.at(by_id(d, "d")).children[0];
    const RenderItemId item = *render_tree::first_render_item(d, text);
    // Two characters of 5 px each make the 10 px width, and the opaque colour gains the alpha ff.
    EXPECT_EQ(draw_element(d, text, item), Calls{"text 'ab' #102030ff 0,0 10x10"});
}

// A soft hyphen is drawn as nothing, and as a hyphen at the end of a line
// that breaks there; the text's box is as wide as what is drawn.
TEST_F(DrawTest, SoftHyphensDrawAHyphenOnlyWhereTheLineBreaks) {
    struct Case {
        const char* width;
        Calls drawn;
    };
    // At 5 px a character the whole word needs 40 px. In 30 px it breaks and the first part with
    // its hyphen takes 25; in 100 px the second part follows at x 20.
    const Case cases[] = {
        {"30px", {"text 'aaaa-' #000000ff 0,0 25x10", "text 'bbbb' #000000ff 0,10 20x10"}},
        {"100px", {"text 'aaaa' #000000ff 0,0 20x10", "text 'bbbb' #000000ff 20,0 20x10"}},
    };
    for (const Case& c : cases) {
        Document d = laid_out("<div id=d>aaaa&shy;bbbb</div>",
                              std::string("#d{color:#000;width:") + c.width + "}");
        Calls drawn;
        // The word is drawn by more than one call, so the calls of all children are joined in
        // document order.
        for (const ElementId text : d.at(by_id(d, "d")).children) {
            const Calls calls = draw_element(d, text, *render_tree::first_render_item(d, text));
            drawn.insert(drawn.end(), calls.begin(), calls.end());
        }
        EXPECT_EQ(drawn, c.drawn) << c.width;
    }
}

TEST_F(DrawTest, AFreedRenderItemStops) {
    Document d = laid_out("<div id=d></div>", std::string("#d") + kDecorated);
    const RenderItemId item = item_of(d, "d");
    RenderItemId stale = item;
    // The id keeps its slot but names another generation, so it no longer matches the live item.
    stale.generation += 1;
    EXPECT_DEATH(draw_element(d, by_id(d, "d"), stale), "a live render item");
}

TEST_F(DrawTest, AnElementPastTheEndStops) {
    Document d = laid_out("<div id=d></div>", "");
    // The size is the first id past the end. The render item is live, so only the element id can
    // be what stops the draw.
    EXPECT_DEATH(draw_element(d, static_cast<ElementId>(d.elements.size()), item_of(d, "d")),
                 "out of bounds");
}

}  // namespace
}  // namespace vireolay
