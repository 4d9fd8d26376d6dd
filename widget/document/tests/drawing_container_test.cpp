/*
 * Calls the container operations through the function table and self pointer, the way a user of
 * the DocumentContainer interface does, and compares what DrawingContainer and
 * PlainViewportContainer answer. Tests set up the state the operations read, such as the viewport,
 * the image registry or the trust setting, directly on the container or by an earlier call. The
 * last tests use DrawingContainer::kOps without a handle and collect the pieces of split text
 * through a callback, checking both where text is cut and how many bytes are charged for it.
 */
#include "widget/document/drawing_container.h"

#include <gtest/gtest.h>

namespace {

using document::DrawingContainer;
using document::PlainViewportContainer;
using vireolay::ComponentValue;

ComponentValue ident(std::string text) {
    ComponentValue v;
    v.kind = vireolay::css_kind::kIdent;
    v.text = std::move(text);
    return v;
}

TEST(MediaFeatures, ComeFromTheViewportInBothContainers) {
    DrawingContainer drawing;
    drawing.viewport = {360, 2, 640};
    PlainViewportContainer plain;
    plain.viewport = {360, 2, 640};
    // Both containers go through the same checks, so their answers must agree value for value. The
    // copied handle still refers to its container, which has to stay alive while it is used.
    for (const vireolay::DocumentContainer c : {drawing.handle(), plain.handle()}) {
        const vireolay::MediaFeatures f = c.ops->media_features(c.self);
        EXPECT_EQ(f.media_type, 3u);
        EXPECT_EQ(f.width, 360);
        EXPECT_EQ(f.height, 640);
        EXPECT_EQ(f.device_width, 360);
        EXPECT_EQ(f.device_height, 640);
        EXPECT_EQ(f.color, 8u);
        EXPECT_EQ(f.color_index, 256u);
        EXPECT_EQ(f.monochrome, 0u);
        // Follows from the viewport's middle value: 2 * 96 dots per CSS inch is 192.
        EXPECT_EQ(f.resolution, 192);
        const vireolay::ViewportRect v = c.ops->viewport(c.self);
        EXPECT_EQ(v.x, 0);
        EXPECT_EQ(v.width, 360);
        EXPECT_EQ(v.height, 640);
        EXPECT_EQ(c.ops->default_font_name(c.self), "-apple-system, system-ui, sans-serif");
        EXPECT_EQ(c.ops->language(c.self).language, "en");
    }
    // Changes are read on the next call.
    drawing.viewport.width = 100;
    EXPECT_EQ(drawing.handle().ops->media_features(&drawing).width, 100);
}

TEST(PlainViewportContainer, HasOneFixedFontAndMeasuresNothing) {
    PlainViewportContainer plain;
    const vireolay::DocumentContainer c = plain.handle();
    vireolay::FontDescription d;
    d.size = 20;
    const vireolay::FontEntry f = c.ops->create_font(c.self, d);
    EXPECT_EQ(f.font, 1u);
    EXPECT_TRUE(f.has_metrics);
    // The metrics come from the size alone: for size 20, height and ascent are 20, descent is 0,
    // and x_height and ch_width are half of it, 10.
    EXPECT_EQ(f.metrics.height, 20);
    EXPECT_EQ(f.metrics.ascent, 20);
    EXPECT_EQ(f.metrics.descent, 0);
    EXPECT_EQ(f.metrics.x_height, 10);
    EXPECT_EQ(f.metrics.ch_width, 10);
    // The table entry itself is null, so callers must test it before calling.
    EXPECT_EQ(c.ops->text_width, nullptr);  // the layout engine's 0
    EXPECT_TRUE(c.ops->point_in_path(c.self, vireolay::ShapePath{}, 5, 5));
    EXPECT_EQ(c.ops->accent_color(c.self), vireolay::WebColor::rgba(0x00, 0x7A, 0xFF));
    int runs = 0;
    const vireolay::DrawCallback count{[](void* n, void*) { ++*static_cast<int*>(n); }, &runs,
                                       nullptr};
    c.ops->draw_with_filters(c.self, vireolay::FilterArgs{}, count);
    EXPECT_FALSE(c.ops->draw_cached(c.self, {}, 1, vireolay::Rect{0, 0, 5, 5}, count));
    c.ops->draw_content(c.self, {}, 1, vireolay::Rect{0, 0, 5, 5}, count);
    // One run each from draw_with_filters and draw_content. draw_cached returned false without
    // running the content, so a caller that then draws directly does not draw twice.
    EXPECT_EQ(runs, 2);
}

// One row of the filter table: user_agent is handed to set_trusted_styles before the question is
// put, and keep is the expected answer.
struct FilterCase {
    const char* name;
    std::string property;
    std::vector<ComponentValue> value;
    bool user_agent;
    bool keep;
};

class DeclarationFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(DeclarationFilter, DropsTheRefusedAuthorValues) {
    const FilterCase& c = GetParam();
    DrawingContainer container;
    const vireolay::DocumentContainer h = container.handle();
    // This has to come before allow_declaration, whose answer depends on it: the same list-item
    // value is refused with false and kept with true.
    h.ops->set_trusted_styles(h.self, c.user_agent);
    EXPECT_EQ(h.ops->allow_declaration(h.self, c.property, c.value), c.keep);
}

ComponentValue space() {
    ComponentValue v;
    v.kind = vireolay::css_kind::kWhitespace;
    return v;
}

// Carries the same text as an identifier but another kind, to show that the filter looks at the
// token's kind and not just its text.
ComponentValue string_token(std::string text) {
    ComponentValue v;
    v.kind = vireolay::css_kind::kString;
    v.text = std::move(text);
    return v;
}

// In author styles a value is refused only when property, token kind and the whole value match.
// "STICKY" is refused, so case does not matter there, while "list-item inside" is kept because
// more tokens follow, and "positions" is kept because a prefix of the property name is not enough.
// The lambda turns each name into a test name, so names must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, DeclarationFilter,
    ::testing::Values(FilterCase{"ListItem", "display", {ident("list-item")}, false, false},
                      FilterCase{"InlineText", "display", {ident("inline-text")}, false, false},
                      FilterCase{
                          "ListItemInTheMasterSheet", "display", {ident("list-item")}, true, true},
                      FilterCase{"ListItemInside",
                                 "display",
                                 {ident("list-item"), space(), ident("inside")},
                                 false,
                                 true},
                      FilterCase{"Block", "display", {ident("block")}, false, true},
                      FilterCase{"StickyInCapitals", "position", {ident("STICKY")}, false, false},
                      FilterCase{"StickyString", "position", {string_token("sticky")}, false, true},
                      FilterCase{"StickyElsewhere", "display", {ident("sticky")}, false, true},
                      FilterCase{"PositionPrefix", "positions", {ident("sticky")}, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextTransform, ChangesOnlyAsciiLetters) {
    // Transform 1 capitalises the first letter of each word, 2 makes upper case, 3 lower case, and
    // the other numbers tried, 0 and 7, change nothing. Bytes outside ASCII pass through but count
    // as part of a word: in the second row the t follows one, so it stays small, while the o after
    // the space becomes O.
    const struct {
        uint32_t transform;
        std::string in, out;
    } cases[] = {
        {1, "hello big\tworld  x", "Hello Big\tworld  X"},
        {1, "\xc3\xa9t\xc3\xa9 ok", "\xc3\xa9t\xc3\xa9 Ok"},
        {2, "abc \xc3\xa9 Z9", "ABC \xc3\xa9 Z9"},
        {3, "ABC \xc3\x89 z9", "abc \xc3\x89 z9"},
        {0, "abc", "abc"},
        {7, "abc", "abc"},
    };
    DrawingContainer container;
    const vireolay::DocumentContainer h = container.handle();
    for (const auto& c : cases) {
        std::string text = c.in;
        h.ops->transform_text(h.self, text, c.transform);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST(ImageSize, ComesFromTheRegistry) {
    DrawingContainer container;
    // The mutable borrow is a temporary that ends with this statement, so it is no longer held
    // when image_size looks the name up.
    container.images.borrow_mut()->emplace("a.png", document::ImageEntry{3, 0, 40, 30, 0});
    const vireolay::DocumentContainer h = container.handle();
    // The name is cut at its first NUL: these ten bytes are "a.png", a NUL and "junk", and they
    // find the entry for "a.png". A name with no entry gives 0 by 0.
    const vireolay::ImageSize known =
        h.ops->image_size(h.self, std::string_view("a.png\0junk", 10), "");
    EXPECT_EQ(known.width, 40);
    EXPECT_EQ(known.height, 30);
    const vireolay::ImageSize unknown = h.ops->image_size(h.self, "b.png", "");
    EXPECT_EQ(unknown.width, 0);
    EXPECT_EQ(unknown.height, 0);
}

TEST(HitText, KeepsTheLastTextUpToItsNul) {
    DrawingContainer container;
    const vireolay::DocumentContainer h = container.handle();
    // The explicit length of 9 keeps the NUL and the x in the view; built from the literal alone,
    // it would end at the NUL and test nothing.
    h.ops->set_hit_text(h.self, std::string_view("pointer\0x", 9));
    EXPECT_EQ(*container.hit_text.borrow(), "pointer");
    container.drawing_suppressed = 1;  // not a drawing operation
    h.ops->set_hit_text(h.self, "");
    EXPECT_EQ(*container.hit_text.borrow(), "");
}

}  // namespace

namespace {

// Every element the container admits and every text piece it splits is
// charged to the layout document's memory; the charge that would pass the
// limit is refused, and so is everything after it.
TEST(DrawingContainerMemory, ElementsAndTextPiecesArePaidUntilTheLimit) {
    DrawingContainer c;
    const vireolay::DocumentContainerOps& ops = DrawingContainer::kOps;
    std::vector<std::string> pieces;
    // The receiver is a plain function with a context pointer, here the vector. White-space pieces
    // get a leading underscore so the expected lists can tell them from words.
    const auto split = [&](std::string_view text) {
        ops.split_text(&c, text, &pieces, [](void* context, std::string_view piece, bool space) {
            static_cast<std::vector<std::string>*>(context)->push_back((space ? "_" : "") +
                                                                       std::string(piece));
        });
    };
    split("ab  cd");
    EXPECT_EQ(pieces, (std::vector<std::string>{"ab", "_ ", "_ ", "cd"}));
    // Text and values are paid for each copy the renderer keeps of them.
    const uint64_t text = DrawingContainer::kTextCopies;
    // Each white-space character is a piece of its own, so "ab  cd" costs four pieces plus its six
    // bytes, each byte paid kTextCopies times.
    EXPECT_EQ(c.document_bytes, 4 * DrawingContainer::kTextPieceBytes + 6 * text);
    std::string tag = "div";
    vireolay::AttributeMap attributes{{"id", "x"}};
    EXPECT_TRUE(ops.admit_element(&c, tag, false, attributes));
    // Adds one element, 3 bytes for "div", 2 for "id", and the single byte of "x" times
    // kTextCopies. Names are paid once, values per copy.
    EXPECT_EQ(c.document_bytes, 4 * DrawingContainer::kTextPieceBytes +
                                    DrawingContainer::kElementBytes + 6 * text + 3 + 2 + text);
    const uint64_t before = c.document_bytes;
    vireolay::AttributeMap styled{{"style", "color:red"}};
    EXPECT_TRUE(ops.admit_element(&c, tag, false, styled));
    // A style value has its own factor: the 9 bytes of "color:red" are paid kStyleTextCopies
    // times, next to 3 for the tag and 5 for "style".
    EXPECT_EQ(c.document_bytes, before + DrawingContainer::kElementBytes + 3 + 5 +
                                    9 * DrawingContainer::kStyleTextCopies);

    // Room for one more piece of two bytes, exactly.
    c.document_bytes =
        DrawingContainer::kDocumentMemoryLimit - DrawingContainer::kTextPieceBytes - 2 * text;
    pieces.clear();
    split("xy z");
    EXPECT_EQ(pieces, (std::vector<std::string>{"xy"}));
    // Landing exactly on the limit is allowed. The space after "xy" is the charge that would pass
    // it: it adds nothing to the count, sets memory_refused, and neither it nor "z" is delivered.
    EXPECT_EQ(c.document_bytes, DrawingContainer::kDocumentMemoryLimit);
    EXPECT_EQ(c.memory_refused, 1);
    EXPECT_FALSE(ops.admit_element(&c, tag, false, attributes));
    EXPECT_EQ(c.document_bytes, DrawingContainer::kDocumentMemoryLimit);
}

// The container cuts text where a line may break: between white-space
// characters and words, after a hyphen between letters or a question mark
// between other characters, and on either side of an ideograph. A line
// breaks only between these pieces, so a word kept whole here never wraps.
TEST(DrawingContainerText, TextIsCutWhereALineMayBreak) {
    struct Case {
        std::string_view text;
        std::vector<std::string> pieces;
    };
    // A hyphen cuts only with a letter on both sides: "a-1" has a digit after it, "-b" and "c-"
    // have a space on one side, and in "x--y" each hyphen touches the other. The ideograph literal
    // is written in two parts because "ab" would otherwise be read as more digits of the hex
    // escape before it.
    const Case cases[] = {
        {"command-line tools", {"command-", "line", "_ ", "tools"}},
        {"a-1 -b c- x--y", {"a-1", "_ ", "-b", "_ ", "c-", "_ ", "x--y"}},
        {"what?no ?", {"what?", "no", "_ ", "?"}},
        // Three ideographs with a word between the last two.
        {"\xe4\xb8\xad\xe6\x96\x87"
         "ab\xe5\xad\x97",
         {"\xe4\xb8\xad", "\xe6\x96\x87", "ab", "\xe5\xad\x97"}},
        {"a\tb\n\nc", {"a", "_\t", "b", "_\n", "_\n", "c"}},
    };
    for (const Case& t : cases) {
        // A fresh container for each case keeps the bytes charged by one from counting against the
        // next.
        DrawingContainer c;
        std::vector<std::string> pieces;
        DrawingContainer::kOps.split_text(
            &c, t.text, &pieces, [](void* context, std::string_view piece, bool space) {
                static_cast<std::vector<std::string>*>(context)->push_back((space ? "_" : "") +
                                                                           std::string(piece));
            });
        EXPECT_EQ(pieces, t.pieces) << t.text;
    }
}

}  // namespace
