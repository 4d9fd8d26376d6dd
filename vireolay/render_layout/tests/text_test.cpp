/*
 * Checks how text elements are measured, restyled, replaced and painted, and which direction a
 * string's first strong character gives. The fixtures install a container operation table whose
 * lambdas write every release and paint into one shared record, `calls`, and the tests compare
 * that record with what layout should have asked for. TextElements builds styled documents and
 * reads the measurements kept on each text; TextDrawing adds a layout pass and then paints a
 * single text directly. Since the record is shared, the fixture constructor clears it, and tests
 * that loop over cases clear it again before each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/computed/computed.h"
#include "vireolay/document/text.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::TestContainer;

// What the text operations asked of the container.
struct Calls {
    std::vector<uint64_t> released;
    // This list and the next two grow together, one entry per paint call, so the same index in
    // each describes the same paint.
    std::vector<std::string> drawn;
    std::vector<Rect> drawn_at;
    std::vector<std::vector<float>> underline_drops;
    // Answer given to defers_text_measurement. While it is true, styling leaves a text dirty
    // instead of measuring it.
    bool defers = false;
};
// Lives at namespace scope because the lambdas below capture nothing and have no other way to
// reach it.
Calls calls;

// Starts as a copy of the fixture's own table, so the operations not replaced here keep their
// usual behaviour.
constexpr DocumentContainerOps kTextOps = [] {
    DocumentContainerOps ops = TestContainer::kOps;
    ops.transform_text = [](void*, std::string& text, uint32_t transform) {
        for (char& ch : text) {
            // Code 2 is uppercase and 3 lowercase; other codes leave the text alone. Only ASCII
            // letters change, so bytes of multi-byte characters pass through and the length stays
            // the same.
            if (transform == 2 && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            if (transform == 3 && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        }
    };
    ops.defers_text_measurement = [](const void*) { return calls.defers; };
    ops.release_text_run = [](void*, uint64_t run) { calls.released.push_back(run); };
    ops.paint_text = [](void*, SurfaceHandle, std::string_view text, uint64_t, WebColor, float x,
                        float y, float w, float h, std::span<const float> drops) {
        calls.drawn.emplace_back(text);
        calls.drawn_at.push_back({x, y, w, h});
        // The span does not own its floats, so they are copied to outlive the call.
        calls.underline_drops.emplace_back(drops.begin(), drops.end());
    };
    return ops;
}();

class TextElements : public testing_support::LayoutTest {
  protected:
    TextElements() {
        // Also turns `defers` off again, so a test that sets it does not affect the next.
        calls = {};
        container.ops = &kTextOps;
    }
    Document styled(std::string_view html) {
        return build(html, "div{font-size:10px;line-height:10px}");
    }
    // The text elements under the element with `id`, in order.
    static std::vector<ElementId> texts_of(const Document& d, ElementId parent) {
        // Looks at direct children only, and counts spaces as texts: "a b" gives "a", the space
        // and "b", so index 1 is the space.
        std::vector<ElementId> out;
        for (const ElementId c : d.at(parent).children) {
            if (d.at(c).kind == ElementKind::Text || d.at(c).kind == ElementKind::Space)
                out.push_back(c);
        }
        return out;
    }
};

TEST_F(TextElements, MeasuredTextAndWidth) {
    struct Case {
        const char* name;
        std::string html;
        size_t index;  // which text under #t
        std::string measured;
        float width;
    };
    const Case cases[] = {
        {"a collapsing run is one space", "<div id=t>a   \n  b</div>", 1, " ", 5},
        {"a tab under pre is four spaces", "<div id=t style='white-space:pre'>a\tb</div>", 1,
         "    ", 20},
        {"a kept line feed is empty and not measured",
         "<div id=t style='white-space:pre'>a\nb</div>", 1, "", 0},
        {"uppercase", "<div id=t style='text-transform:uppercase'>abc</div>", 0, "ABC", 15},
        {"a word as it is", "<div id=t>abc</div>", 0, "abc", 15},
    };
    for (const Case& c : cases) {
        Document d = styled(c.html);
        const std::vector<ElementId> texts = texts_of(d, by_id(d, "t"));
        // Stops the test before the index below could run past the end.
        ASSERT_GT(texts.size(), c.index) << c.name;
        const Element& e = d.at(texts[c.index]);
        EXPECT_EQ(text_element::measured_text(e), c.measured) << c.name;
        // With `defers` off, building the document already measures the text, so nothing is left
        // dirty.
        EXPECT_EQ(e.text_measure.dirty, 0) << c.name;
        EXPECT_FLOAT_EQ(e.text_measure.width, c.width) << c.name;
        // The kept line feed has no measured text, so its height stays 0 along with its width.
        EXPECT_FLOAT_EQ(e.text_measure.height, c.measured.empty() ? 0.0f : 10.0f) << c.name;
    }
}

TEST_F(TextElements, WidthKeptUntilTheFontOrTheTextChanges) {
    // Has to come before the build, because styling happens there and asks whether to defer.
    calls.defers = true;
    Document d = styled("<div id=t style='text-transform:uppercase'>abc</div>");
    const ElementId parent = by_id(d, "t");
    const ElementId text = texts_of(d, parent).at(0);
    Element& e = d.at(text);
    EXPECT_EQ(e.text_measure.dirty, 1);  // the container measures later
    EXPECT_EQ(e.text_measure.run_key, 2);
    // Does the postponed measurement by hand: "ABC" is 3 x 5 = 15 px.
    text_element::measure(d, &container, text);
    EXPECT_FLOAT_EQ(e.text_measure.width, 15);
    // Planted so that the checks can tell a kept run from a released one.
    e.text_measure.run = 7;
    // The same font and transform: nothing to measure, the run stays.
    computed::style_text_node(d, options, text);
    EXPECT_EQ(e.text_measure.dirty, 0);
    EXPECT_EQ(e.text_measure.run, 7u);
    // Switching the transform off measures the text itself again.
    d.at(parent).style.edit().text_transform = 0;
    // The text takes its transform from the parent, so restyling it after the parent's change
    // moves the key from 2 to -3. That drops the old width and hands run 7 back to the container;
    // as deferring is still on, the text is left dirty.
    computed::style_text_node(d, options, text);
    EXPECT_EQ(e.text_measure.run_key, -3);
    EXPECT_EQ(e.text_measure.dirty, 1);
    EXPECT_EQ(e.text_measure.run, 0u);
    EXPECT_EQ(calls.released, std::vector<uint64_t>{7});
    EXPECT_EQ(text_element::measured_text(e), "abc");
}

TEST_F(TextElements, ReplacedTextForgetsItsWidthAndValues) {
    Document d = styled("<div id=t style='color:red;text-transform:uppercase'>abc</div>");
    const ElementId text = texts_of(d, by_id(d, "t")).at(0);
    d.at(text).text_measure.run = 9;
    // Leaves the text in a reset state: width, font and run are zero, and its style no longer
    // carries the parent's transform until styles are computed again.
    text_element::replace_text(d, &container, text, "wxyz");
    const Element& e = d.at(text);
    EXPECT_EQ(e.text, "wxyz");
    EXPECT_FALSE(e.text_measure.use_display_text);
    EXPECT_EQ(e.text_measure.font, 0u);
    EXPECT_EQ(e.text_measure.run, 0u);
    EXPECT_FLOAT_EQ(e.text_measure.width, 0);
    EXPECT_EQ(calls.released, std::vector<uint64_t>{9});
    EXPECT_EQ(e.style->text_transform, 0u);
    EXPECT_EQ(e.style->display, display_value::kInlineText);
    // The next style computation measures the new text.
    computed::style_text_node(d, options, text);
    EXPECT_EQ(text_element::measured_text(e), "WXYZ");
    EXPECT_FLOAT_EQ(e.text_measure.width, 20);
}

class TextDrawing : public TextElements {
  protected:
    // The document laid out, with the render item of the first text under #t.
    struct Drawn {
        Document d;
        ElementId text;
        RenderItemId item;
    };
    Drawn laid_out(std::string_view html, size_t index = 0) {
        Document d = styled(html);
        render_layout::layout_document(d, context);
        const ElementId text = texts_of(d, by_id(d, "t")).at(index);
        const auto item = render_tree::first_render_item(d, text);
        // An ASSERT cannot be used in a function that returns a value, so a missing item is
        // recorded as a failure and the default id is returned.
        EXPECT_TRUE(item);
        // The text and item are ids looked up in the document, not pointers into it, so they still
        // apply after the move.
        return {std::move(d), text, item.value_or(RenderItemId{})};
    }
    void draw(const Drawn& t, std::optional<Rect> clip) {
        // Paints this one text at offset 0, 0, so siblings never add to the record. An empty clip
        // means nothing is skipped for lying outside.
        render_layout::draw_text(t.d, TextPaint{&container, 1}, 0, 0, t.text, {}, clip, t.item);
    }
};

TEST_F(TextDrawing, InkThatCannotMeetTheClipIsSkipped) {
    // The word's item: 15 x 10 at the origin; without shadows its ink may
    // reach 5 px beyond it.
    struct Case {
        const char* name;
        Rect clip;
        bool drawn;
    };
    // Grown by 5 px, the item spans -5 to 20 across and -5 to 15 down. A clip starting at x = 20
    // or ending at y = -5 still touches it, and touching counts as meeting.
    const Case cases[] = {
        {"touching the grown box", {20, 0, 10, 10}, true},
        {"0.1 px beyond it", {20.1f, 0, 10, 10}, false},
        {"above, touching", {0, -15, 10, 10}, true},
        {"inside", {0, 0, 5, 5}, true},
    };
    for (const Case& c : cases) {
        calls = {};
        Drawn t = laid_out("<div id=t>abc</div>");
        draw(t, c.clip);
        EXPECT_EQ(calls.drawn.size(), c.drawn ? 1u : 0u) << c.name;
    }
    // A shadow widens the reach: 2 x blur + spread + the larger offset.
    calls = {};
    Drawn shadowed = laid_out("<div id=t style='text-shadow:3px 1px 2px black'>abc</div>");
    // Blur 2, no spread and a larger offset of 3 give 2 x 2 + 0 + 3 = 7, so the ink may reach x =
    // 27. The clip starts at 26.95, just inside.
    draw(shadowed, Rect{20 + 7 - 0.05f, 0, 10, 10});
    EXPECT_EQ(calls.drawn.size(), 1u);
}

TEST_F(TextDrawing, DrawsTheTextThatIsShown) {
    Drawn t = laid_out("<div id=t>abcdef</div>");
    draw(t, std::nullopt);
    ASSERT_EQ(calls.drawn.size(), 1u);
    EXPECT_EQ(calls.drawn[0], "abcdef");
    EXPECT_FLOAT_EQ(calls.drawn_at[0].width, 30);
    EXPECT_FLOAT_EQ(calls.drawn_at[0].height, 10);
    RenderItem& r = render_arena::get(t.d.render, t.item);
    r.fragments.emplace();
    // Only the first three characters of the item are to be shown, so "abc" is painted.
    r.fragments->visible_length = 3;
    draw(t, std::nullopt);
    // With nothing visible the paint call is left out altogether, which is why the count below
    // stays at 2.
    r.fragments->visible_length = 0;
    draw(t, std::nullopt);
    ASSERT_EQ(calls.drawn.size(), 2u);
    EXPECT_EQ(calls.drawn[1], "abc");
}

TEST_F(TextDrawing, CollapsedSpacesOnlyWhenTheFontDrawsThem) {
    struct Case {
        const char* name;
        const char* html;
        uint8_t draw_spaces;
        bool drawn;
    };
    const Case cases[] = {
        {"a collapsing space, spaces drawn", "<div id=t>a b</div>", 1, true},
        {"a collapsing space, spaces not drawn", "<div id=t>a b</div>", 0, false},
        {"a kept space is drawn either way", "<div id=t style='white-space:pre'>a b</div>", 0,
         true},
    };
    for (const Case& c : cases) {
        calls = {};
        Drawn t = laid_out(c.html, 1);
        // Set after layout, since measuring during the build fills in this field.
        t.d.at(t.text).text_measure.draw_spaces = c.draw_spaces;
        draw(t, std::nullopt);
        EXPECT_EQ(calls.drawn.size(), c.drawn ? 1u : 0u) << c.name;
    }
}

TEST_F(TextDrawing, BrokenWordsDrawTheirPieces) {
    Drawn t = laid_out("<div id=t style='width:20px;overflow-wrap:break-word'>abcdefghij</div>");
    draw(t, std::nullopt);
    // A 20 px line holds four 5 px characters, so ten letters split 4 + 4 + 2. One draw call on
    // the text's first item paints all three pieces.
    EXPECT_EQ(calls.drawn, (std::vector<std::string>{"abcd", "efgh", "ij"}));
    ASSERT_EQ(calls.drawn_at.size(), 3u);
    EXPECT_FLOAT_EQ(calls.drawn_at[1].y, calls.drawn_at[0].y + 10);
}

// For each box whose decorations a text draws, the text's baseline below
// that box's on the line: vertical alignment and relative offsets of the
// boxes between them count, those of the decorating box itself do not.
TEST_F(TextDrawing, UnderlineDropsAreAgainstEachDecoratingBox) {
    const struct {
        const char* name;
        const char* html;
        // Positive is downward, with the outermost decorating box first. In the nested case the
        // text sits 6 below the inner box, which is itself raised by 4, so the drops are 6 - 4 = 2
        // against the block and 6 against the inner box.
        std::vector<float> drops;
    } cases[] = {
        {"in the decorating block", "<div id=t style='text-decoration:underline'>ab</div>", {0}},
        {"raised by vertical-align",
         "<div style='text-decoration:underline'>a <span id=t style='vertical-align:6px'>b</span>"
         "</div>",
         {-6}},
        {"moved by a relative offset",
         "<div style='text-decoration:underline'>a <span id=t "
         "style='position:relative;top:3px'>b</span></div>",
         {3}},
        {"a shifted decorating box of its own",
         "<div>a <span id=t style='vertical-align:5px;text-decoration:underline'>b</span></div>",
         {0}},
        {"inside a shifted decorating box",
         "<div style='text-decoration:underline'>a <span "
         "style='vertical-align:4px;text-decoration:overline'>b <span id=t "
         "style='vertical-align:-6px'>c</span></span></div>",
         {2, 6}},
        {"no decorations", "<div>a <span id=t style='vertical-align:6px'>b</span></div>", {}},
    };
    for (const auto& c : cases) {
        calls = {};
        Drawn t = laid_out(c.html);
        draw(t, std::nullopt);
        ASSERT_EQ(calls.underline_drops.size(), 1u) << c.name;
        const std::vector<float>& drops = calls.underline_drops[0];
        // Sizes must match before the loop indexes both lists; for the undecorated case this is
        // the whole check.
        ASSERT_EQ(drops.size(), c.drops.size()) << c.name;
        for (size_t i = 0; i < drops.size(); ++i) EXPECT_FLOAT_EQ(drops[i], c.drops[i]) << c.name;
    }
}

TEST(TextDirection, FirstStrongCharacter) {
    const struct {
        // UTF-8 bytes. Some literals are split because a hex escape swallows every hex digit after
        // it: "\x90" followed directly by "ab" would read as one escape.
        std::string_view text;
        // -1 is left to right, 1 right to left, and 0 means no strong character was found. In "12
        // ab" the digits and the space are passed over and "a" decides.
        int32_t direction;
    } cases[] = {
        {"12 ab", -1},
        {"12 !?", 0},
        {"\xd7\x90"
         "ab",
         1},                      // a Hebrew letter first
        {"1 \xd8\xa7", 1},        // an Arabic letter after neutrals
        {"\xc3\xa9", -1},         // an accented Latin letter
        {"\xc3\x97\xc3\xb7", 0},  // multiplication and division signs
        {"\xcc\x81"
         "a",
         -1},                             // a combining accent is neutral
        {"\xe2\x80\x94\xe3\x80\x82", 0},  // a dash and an ideographic full stop
        {"\xf0\x9f\x98\x80", 0},          // an emoji
        {"\xe4\xb8\xad", -1},             // an ideograph
        {"\xd7", 0},                      // a sequence cut at the end
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(text_direction(c.text), c.direction) << c.text;
}

}  // namespace
}  // namespace vireolay
