/*
 * Checks the element-level operations of Document: creating and linking elements, names and
 * attributes, text content, holds on generated boxes, queued sheet texts and rule sorting. The
 * fixture builds a small tree by hand through the same static functions, and most tests add loose
 * elements to it and then read the document's fields directly. Element ids are indexes into
 * doc.elements, so an id stays usable however the tree is relinked. The string table belongs to
 * the fixture and is passed in wherever names are interned or read back.
 */
#include "vireolay/document/document.h"

#include <gtest/gtest.h>

namespace vireolay {
namespace {

// html > body > div, with a generated box G under the div and a generated
// box H made under G.
class DocumentTest : public testing::Test {
  protected:
    // The creation order fixes the ids: html 0, body 1, div 2, G 3, H 4. The root must be set as
    // well, since without it first_attached() does not tell attached elements from detached ones.
    void SetUp() override {
        html = Document::create_element_of_kind(doc, ElementKind::Generic);
        body = Document::create_element_of_kind(doc, ElementKind::Body);
        div = Document::create_element_of_kind(doc, ElementKind::Div);
        Document::append_child(doc, html, body);
        Document::append_child(doc, body, div);
        doc.root = html;
        g = make_generated(div);
        h = make_generated(g);
    }

    // A generated box needs all three records: the child link, the generated flag that makes holds
    // count, and the entry in generated_under below its parent. It starts with no holds, so the
    // first hover or active slot that takes it brings the count to 1.
    ElementId make_generated(ElementId parent) {
        const ElementId id = Document::create_element_of_kind(doc, ElementKind::Generic);
        Document::append_child(doc, parent, id);
        doc.elements[id].generated = 1;
        doc.generated_under[parent].push_back(id);
        return id;
    }

    std::shared_ptr<StringTable> names = string_id::new_table();
    Document doc;
    ElementId html = 0, body = 0, div = 0, g = 0, h = 0;
};

// The count must not pass through zero on the way. Releasing the old hold before taking the new
// one would recycle G's slot while hover_element still names it.
TEST_F(DocumentTest, HoveringTheHeldGeneratedElementAgainKeepsItsHolds) {
    Document::set_hover_element(doc, g);
    EXPECT_EQ(doc.elements[g].generated_holds, 1u);
    Document::set_hover_element(doc, g);
    EXPECT_EQ(doc.elements[g].generated_holds, 1u);
    EXPECT_EQ(doc.hover_element, g);
    EXPECT_TRUE(doc.free_element_slots.empty());
}

// Holds are kept for generated boxes only. Moving the hover from div to body therefore neither
// counts anything nor frees the slot of div, which keeps its kind.
TEST_F(DocumentTest, ElementsFromTheMarkupAreNotCounted) {
    Document::set_hover_element(doc, div);
    Document::set_hover_element(doc, body);
    EXPECT_EQ(doc.elements[div].generated_holds, 0u);
    EXPECT_EQ(doc.elements[body].generated_holds, 0u);
    EXPECT_EQ(doc.elements[div].kind, ElementKind::Div);
    EXPECT_TRUE(doc.free_element_slots.empty());
}

TEST_F(DocumentTest, DroppingTheLastHoldRecyclesTheSlot) {
    doc.elements[h].generated_holds = 1;  // H is held elsewhere
    Document::set_hover_element(doc, g);
    // Clearing the hover takes G from one hold to none, which puts its slot on the free list and
    // resets its flag, children and parent.
    Document::set_hover_element(doc, std::nullopt);
    EXPECT_FALSE(doc.hover_element.has_value());
    EXPECT_EQ(doc.free_element_slots, std::vector<ElementId>{g});
    EXPECT_EQ(doc.elements[g].generated, 0);
    EXPECT_TRUE(doc.elements[g].children.empty());
    EXPECT_FALSE(doc.elements[g].parent.has_value());
    // H, still held, no longer names the dropped slot as its parent.
    EXPECT_FALSE(doc.elements[h].parent.has_value());
    // The entry for the boxes below G goes with its slot, while the key for its parent div stays
    // in the map.
    EXPECT_EQ(doc.generated_under.count(g), 0u);
    EXPECT_EQ(doc.generated_under.count(div), 1u);
}

// Here G is dropped while H has no hold of its own. H's parent link is then left as it was and
// still names G's slot, unlike that of a held child.
TEST_F(DocumentTest, AnUnheldGeneratedChildKeepsItsParentLink) {
    Document::set_active_element(doc, g);
    Document::set_active_element(doc, std::nullopt);
    EXPECT_EQ(doc.elements[h].parent, g);
}

// The two slots count separately: G goes from 2 to 1 when the hover moves to div, and its slot is
// recycled only when the active slot lets go too.
TEST_F(DocumentTest, HoverAndActiveSlotsEachTakeAHold) {
    Document::set_hover_element(doc, g);
    Document::set_active_element(doc, g);
    EXPECT_EQ(doc.elements[g].generated_holds, 2u);
    Document::set_hover_element(doc, div);
    EXPECT_EQ(doc.elements[g].generated_holds, 1u);
    EXPECT_TRUE(doc.free_element_slots.empty());
    Document::set_active_element(doc, std::nullopt);
    EXPECT_EQ(doc.free_element_slots, std::vector<ElementId>{g});
    // Dropping a hold on an element that has none changes nothing.
    reindex_after_edit(doc, g);
    // A second entry would let the same slot be handed out twice.
    EXPECT_EQ(doc.free_element_slots.size(), 1u);
}

TEST_F(DocumentTest, FirstAttachedSkipsDetachedSubtrees) {
    const ElementId loose = Document::create_element_of_kind(doc, ElementKind::Div);
    const ElementId loose_child = Document::create_element_of_kind(doc, ElementKind::Paragraph);
    Document::append_child(doc, loose, loose_child);
    // Candidates are tried in the order given. loose_child has a parent, but its chain ends at
    // loose and not at the root, so both are passed over and div is the answer.
    EXPECT_EQ(Document::first_attached(doc, {loose_child, loose, div}), div);
    EXPECT_EQ(Document::first_attached(doc, {html}), html);
    EXPECT_EQ(Document::first_attached(doc, {loose, loose_child}), std::nullopt);
    EXPECT_EQ(Document::first_attached(doc, {}), std::nullopt);
    // With no root there is nothing to be attached to, and the first candidate is returned
    // unchecked.
    doc.root.reset();
    EXPECT_EQ(Document::first_attached(doc, {loose, div}), loose);
}

TEST_F(DocumentTest, GenerationSkipsZeroOnWrapAround) {
    // The largest 32-bit value: adding one would wrap to 0, so the next generation is 1.
    doc.generation = 4294967295u;
    advance_generation(doc);
    EXPECT_EQ(doc.generation, 1u);
    advance_generation(doc);
    EXPECT_EQ(doc.generation, 2u);
}

// The fixture has five elements, so 99 is past the end. Each statement runs in a child process,
// which leaves this test's document untouched by the expected abort.
TEST_F(DocumentTest, OutOfRangeIdsStopTheProcess) {
    EXPECT_DEATH(Document::set_hover_element(doc, 99), "out of bounds");
    EXPECT_DEATH(Document::set_active_element(doc, 99), "out of bounds");
    EXPECT_DEATH(Document::first_attached(doc, {99}), "out of bounds");
}

// Each kind of parent treats a child in its own way: a table filters by tag name, a script
// collects text, a style element collects text ids, and a text element takes nothing. A child that
// is not linked keeps an empty parent.
TEST_F(DocumentTest, AppendChildLinksByTheParentsKind) {
    const ElementId table = Document::create_element_of_kind(doc, ElementKind::Table);
    const ElementId tbody = Document::create_element_of_kind(doc, ElementKind::Generic);
    // Both accepted children are of the Generic kind, so it is the tag name that admits them. The
    // upper case shows that names are folded before they are compared.
    Document::set_element_name(doc, *names, tbody, "TBODY");
    const ElementId caption = Document::create_element_of_kind(doc, ElementKind::Generic);
    Document::set_element_name(doc, *names, caption, "caption");
    const ElementId stray = Document::create_element_of_kind(doc, ElementKind::Div);
    Document::set_element_name(doc, *names, stray, "div");
    const ElementId text = Document::create_text_element(doc, "x", false);
    // The div and the text are left out without an error, and the accepted children keep the order
    // in which they were appended.
    for (ElementId child : {tbody, stray, caption, text}) Document::append_child(doc, table, child);
    EXPECT_EQ(doc.elements[table].children, (std::vector<ElementId>{tbody, caption}));
    EXPECT_FALSE(doc.elements[stray].parent.has_value());

    const ElementId script = Document::create_element_of_kind(doc, ElementKind::Script);
    Document::append_child(doc, script, Document::create_text_element(doc, "a b", false));
    Document::append_child(doc, script, Document::create_text_element(doc, " ", true));
    // The script joins the texts into its own field, including the one that is only a space, and
    // links no child.
    EXPECT_EQ(doc.elements[script].text, "a b ");
    EXPECT_TRUE(doc.elements[script].children.empty());

    const ElementId style = Document::create_element_of_kind(doc, ElementKind::Style);
    const ElementId css = Document::create_text_element(doc, "p{}", false);
    const ElementId comment = Document::create_element_of_kind(doc, ElementKind::Comment);
    Document::append_child(doc, style, css);
    Document::append_child(doc, style, comment);
    // A style element keeps the id of the text element, not a copy of its text, in style_texts.
    // The comment is not recorded there.
    EXPECT_EQ(doc.elements[style].style_texts, std::vector<ElementId>{css});
    EXPECT_TRUE(doc.elements[style].children.empty());
    EXPECT_FALSE(doc.elements[css].parent.has_value());

    const ElementId word = Document::create_text_element(doc, "w", false);
    Document::append_child(doc, word, Document::create_text_element(doc, "v", false));
    EXPECT_TRUE(doc.elements[word].children.empty());
}

// An element child is flattened to its text, so the span's "x" and "y" arrive as "xy".
TEST_F(DocumentTest, AScriptTakesTheTextContentOfAnElementChild) {
    const ElementId script = Document::create_element_of_kind(doc, ElementKind::Script);
    const ElementId span = Document::create_element_of_kind(doc, ElementKind::Generic);
    Document::append_child(doc, span, Document::create_text_element(doc, "x", false));
    Document::append_child(doc, span, Document::create_text_element(doc, "y", false));
    Document::append_child(doc, script, span);
    EXPECT_EQ(doc.elements[script].text, "xy");
}

TEST_F(DocumentTest, TextContentSkipsScriptsAndStyles) {
    const ElementId p = Document::create_element_of_kind(doc, ElementKind::Paragraph);
    Document::append_child(doc, p, Document::create_text_element(doc, "a", false));
    const ElementId script = Document::create_element_of_kind(doc, ElementKind::Script);
    Document::append_child(doc, script, Document::create_text_element(doc, "x", false));
    Document::append_child(doc, p, script);
    const ElementId b = Document::create_element_of_kind(doc, ElementKind::Generic);
    Document::append_child(doc, b, Document::create_text_element(doc, "b", false));
    Document::append_child(doc, p, b);
    std::string out;
    Document::append_text_content(doc, p, out);
    // The walk goes into the nested element for "b" but leaves out the script's "x". The result is
    // appended to `out`, which is why it starts empty.
    EXPECT_EQ(out, "ab");
}

// An inner box is told by a tag name that begins with "vl-" once folded to lower case. The tag
// "vl" lacks the hyphen, so that element counts as ordinary content: its text is read and it
// survives the removal.
TEST_F(DocumentTest, ChildElementsAndInnerBoxes) {
    const ElementId input = Document::create_element_of_kind(doc, ElementKind::Input);
    Document::append_child(doc, input, Document::create_text_element(doc, "own", false));
    const ElementId box =
        Document::create_child_element(doc, *names, input, "VL-placeholder", "color: grey", "hint");
    const ElementId empty =
        Document::create_child_element(doc, *names, input, "vl-input-text", "", "");
    // The explicit length carries the NUL into the call; a plain literal would end there before
    // the function saw it. The text element gets "ab".
    const ElementId plain =
        Document::create_child_element(doc, *names, input, "vl", "", std::string_view("ab\0cd", 5));
    EXPECT_EQ(Document::tag_name(doc, *names, box), "vl-placeholder");
    EXPECT_EQ(doc.elements[box].attributes.at("style"), "color: grey");
    // An empty style text still sets the attribute, whereas an empty content text creates no text
    // element.
    EXPECT_EQ(doc.elements[empty].attributes.at("style"), "");
    EXPECT_TRUE(doc.elements[empty].children.empty());
    ASSERT_EQ(doc.elements[plain].children.size(), 1u);
    EXPECT_EQ(doc.elements[doc.elements[plain].children[0]].text, "ab");
    // "own" comes from the input's direct text and "ab" from the plain child; the placeholder's
    // "hint" is left out.
    EXPECT_EQ(Document::text_without_inner_boxes(doc, *names, input), "ownab");

    Document::remove_inner_boxes(doc, *names, input);
    ASSERT_EQ(doc.elements[input].children.size(), 2u);
    // Only the boxes are unlinked; the remaining children close up in their old order, so plain
    // moves from index 3 to 1. A second removal finds nothing and changes nothing.
    EXPECT_EQ(doc.elements[input].children[1], plain);
    EXPECT_FALSE(doc.elements[box].parent.has_value());
    EXPECT_FALSE(doc.elements[empty].parent.has_value());
    const std::vector<ElementId> before = doc.elements[input].children;
    Document::remove_inner_boxes(doc, *names, input);
    EXPECT_EQ(doc.elements[input].children, before);
}

TEST_F(DocumentTest, QueuedSheetTextsAreCutAtNul) {
    Document::add_css_text(doc, "", "base", "print");
    EXPECT_TRUE(doc.sheet_sources.empty());
    // The cut comes before the check for emptiness: the four characters shrink to none, so nothing
    // is queued.
    Document::add_css_text(doc, std::string_view("\0p{}", 4), "", "");
    EXPECT_TRUE(doc.sheet_sources.empty());
    Document::add_css_text(doc, std::string_view("p{}\0x", 5), std::string_view("u\0v", 3),
                           "screen");
    ASSERT_EQ(doc.sheet_sources.size(), 1u);
    EXPECT_EQ(doc.sheet_sources[0].text, "p{}");
    EXPECT_EQ(doc.sheet_sources[0].base_url, "u");
    EXPECT_EQ(doc.sheet_sources[0].media, "screen");
}

// The five characters are cut to "DIV" and then folded, so both steps show in the one result.
TEST_F(DocumentTest, TagNamesAreCutAtNul) {
    Document::set_element_name(doc, *names, div, std::string_view("DIV\0x", 5));
    EXPECT_EQ(Document::tag_name(doc, *names, div), "div");
}

TEST_F(DocumentTest, ElementSetUpStoresNamesAttributesAndClasses) {
    Document::set_element_name(doc, *names, div, "DiV");
    EXPECT_EQ(doc.elements[div].tag, 34u);
    // The name is cut at NUL and folded to "data-x", so the next call replaces this value instead
    // of adding a second attribute.
    Document::set_attribute(doc, *names, div, std::string_view("Data-X\0junk", 11), "1");
    Document::set_attribute(doc, *names, div, "data-x", "2");
    // The attribute keeps its text exactly, spaces included, while the class list is split at
    // spaces, tabs and newlines. The repeated "big" is not merged, and the order stays that of the
    // text.
    Document::set_attribute(doc, *names, div, "CLASS", " big\tred \n big ");
    EXPECT_EQ(doc.elements[div].attributes,
              (AttributeMap{{"class", " big\tred \n big "}, {"data-x", "2"}}));
    const StringId big = string_id::intern(*names, "big");
    const StringId red = string_id::intern(*names, "red");
    EXPECT_EQ(doc.elements[div].classes, (std::vector<StringId>{big, red, big}));

    const ElementId script = Document::create_element_of_kind(doc, ElementKind::Script);
    // The script kind has a fixed tag and takes no attributes, so this call and the renaming below
    // are ignored without an error.
    Document::set_attribute(doc, *names, script, "src", "x.js");
    Document::set_element_name(doc, *names, script, "p");
    EXPECT_TRUE(doc.elements[script].attributes.empty());
    EXPECT_EQ(Document::tag_name(doc, *names, script), "script");
    EXPECT_EQ(Document::tag_name(doc, *names, div), "div");
    EXPECT_EQ(Document::tag_name(doc, *names, Document::create_text_element(doc, "t", false)), "");
}

// An attribute set to an empty text is present and differs from nullopt. Lookup does not fold or
// trim: the caller has to pass the lower-case name that set_attribute() stored.
TEST_F(DocumentTest, AttributeLookupIsExactAndOnlyForKindsWithAttributes) {
    Document::set_attribute(doc, *names, div, "data-x", "2");
    Document::set_attribute(doc, *names, div, "title", "");
    EXPECT_EQ(Document::attribute(doc, div, "data-x"), std::optional<std::string_view>("2"));
    EXPECT_EQ(Document::attribute(doc, div, "title"), std::optional<std::string_view>(""));
    EXPECT_EQ(Document::attribute(doc, div, "data"), std::nullopt);
    EXPECT_EQ(Document::attribute(doc, div, "data-x "), std::nullopt);
    EXPECT_EQ(Document::attribute(doc, div, "DATA-X"), std::nullopt);
    EXPECT_EQ(Document::attribute(doc, body, "data-x"), std::nullopt);
    // A kind without attributes answers none whatever its map holds.
    const ElementId script = Document::create_element_of_kind(doc, ElementKind::Script);
    // Written into the map directly, because set_attribute() would drop it for this kind and the
    // lookup would have nothing to refuse.
    doc.elements[script].attributes["src"] = "x.js";
    EXPECT_EQ(Document::attribute(doc, script, "src"), std::nullopt);
    EXPECT_DEATH(Document::attribute(doc, 99, "src"), "out of bounds");
}

TEST_F(DocumentTest, IdsAndClassesAreInternedAndFoldedInQuirksMode) {
    for (const uint8_t mode : {0, 1, 2}) {
        Document d;
        // Set before the attributes, because the mode decides how the ids and classes below are
        // interned.
        d.mode = mode;
        const ElementId e = Document::create_element_of_kind(d, ElementKind::Div);
        Document::set_attribute(d, *names, e, "ID", "Top");
        // Replaces "Top" in both places, the attribute map and the interned id.
        Document::set_attribute(d, *names, e, "id", std::string_view("Main\0x", 6));
        Document::set_attribute(d, *names, e, "class", "A b");
        const bool folded = mode == 1;
        EXPECT_EQ(d.elements[e].attributes.at("id"),
                  "Main");  // the value is cut at NUL, its case kept
        EXPECT_EQ(d.elements[e].attributes.at("class"), "A b");
        // Only the interned form is folded, and only in mode 1: "Main" becomes "main" there, while
        // the attribute text reads "Main" in all three modes.
        EXPECT_EQ(d.elements[e].id, string_id::intern(*names, folded ? "main" : "Main"))
            << int{mode};
        EXPECT_EQ(d.elements[e].classes,
                  (std::vector<StringId>{string_id::intern(*names, folded ? "a" : "A"),
                                         string_id::intern(*names, "b")}))
            << int{mode};
    }
}

// These are the values an element has right after creation, before any style rule is applied; even
// a Div starts as inline.
TEST_F(DocumentTest, ElementKindsPresetTheirDisplay) {
    const std::pair<ElementKind, uint32_t> cases[] = {
        {ElementKind::Div, display_value::kInline},
        {ElementKind::Image, display_value::kInlineBlock},
        {ElementKind::Svg, display_value::kInlineBlock},
        {ElementKind::Text, display_value::kInlineText},
        {ElementKind::Space, display_value::kInlineText},
        {ElementKind::Before, display_value::kInline},
    };
    for (const auto& [kind, expected] : cases) {
        EXPECT_EQ(doc.elements[Document::create_element_of_kind(doc, kind)].style->display,
                  expected)
            << static_cast<int>(kind);
    }
    EXPECT_EQ(doc.elements[Document::create_text_element(doc, "x", false)].style->display,
              display_value::kInlineText);
}

TEST_F(DocumentTest, ElementKindsSetTheirFixedState) {
    EXPECT_EQ(doc.has_svg, 0);
    // Creating the element is enough to set the flag; it is not attached to the tree here.
    Document::create_element_of_kind(doc, ElementKind::Svg);
    EXPECT_EQ(doc.has_svg, 1);
    const ElementId before = Document::create_element_of_kind(doc, ElementKind::Before);
    const ElementId after = Document::create_element_of_kind(doc, ElementKind::After);
    EXPECT_EQ(Document::tag_name(doc, *names, before), "-tag-before");
    EXPECT_EQ(Document::tag_name(doc, *names, after), "-tag-after");
    // The last argument selects the Space kind. The kind follows that flag and not the characters,
    // as "ab" is no white space.
    const ElementId text = Document::create_text_element(doc, std::string_view("ab\0cd", 5), true);
    EXPECT_EQ(doc.elements[text].kind, ElementKind::Space);
    EXPECT_EQ(doc.elements[text].text, "ab");

    const ElementId image = Document::create_element_of_kind(doc, ElementKind::Image);
    const auto* source = std::get_if<ImageSource>(&doc.elements[image].kind_state);
    // get_if gives null when the variant holds another alternative, so the test stops here before
    // reading through the pointer. The pointer leads into doc.elements, so its checks also come
    // before the next element is created.
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->url.empty());
    EXPECT_EQ(source->requested, 0);
    const ElementId input = Document::create_element_of_kind(doc, ElementKind::Input);
    const auto* control = std::get_if<FormControlState>(&doc.elements[input].kind_state);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->type.empty());
    EXPECT_EQ(control->range_position, 0.5f);
    EXPECT_FALSE(control->checked);
    EXPECT_FALSE(control->color.has_value());
    EXPECT_TRUE(std::holds_alternative<SvgState>(
        doc.elements[Document::create_element_of_kind(doc, ElementKind::Svg)].kind_state));
    // A kind with no state of its own holds monostate, the empty alternative.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(doc.elements[before].kind_state));
}

TEST(SortRules, OrdersByKeyAndKeepsEqualKeysInPlace) {
    auto rule = [](std::array<int32_t, 5> key) {
        auto r = std::make_shared<Selector>();
        r->specificity = {key[0], key[1], key[2], key[3]};
        r->order = static_cast<uint32_t>(key[4]);
        // Pins the layout of the key: the four specificity parts, then the order as a signed
        // number.
        EXPECT_EQ(order_key(*r), key);
        return r;
    };
    const auto a = rule({0, 1, 0, 0, 5});
    const auto b = rule({0, 0, 9, 0, 6});
    const auto c = rule({0, 1, 0, 0, 5});
    // The parts are compared as signed numbers from the left, so -1 puts this rule first despite
    // its larger later parts.
    const auto d = rule({-1, 7, 7, 7, 7});
    StyleRuleList rules = {a, b, c, d};
    sort_rules(rules);
    // The lists are compared by pointer, so a and c, whose keys are equal, are still told apart
    // and a swap of the two would fail.
    EXPECT_EQ(rules, (StyleRuleList{d, b, a, c}));
}

}  // namespace
}  // namespace vireolay
