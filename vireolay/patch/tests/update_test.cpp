#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "vireolay/base/cancel.h"
#include "vireolay/patch/holes.h"
#include "vireolay/patch/update.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay::patch {
namespace {

using testing_support::page_of;

// A document of `page` built with every stage and hole discovery and laid
// out once: where an update starts from.
Document create_laid_out(testing_support::TestPage& page_rig, std::string_view page) {
    CreationStages stages;
    testing_support::use_every_stage(stages);
    use_hole_discovery(stages);
    Document d = Document::create_from_html(page, testing_support::kTestMasterSheet,
                                            page_rig.options, stages);
    render_layout::layout_pass(d, page_rig.context);
    return d;
}

class UpdateTest : public testing_support::LayoutTest {
  protected:
    UpdateTest() {
        options.split_text_edits = 1;
        options.structural_updates = 1;
    }

    Document create(std::string_view page) { return create_laid_out(*this, page); }

    // The element tree from the root, with each element box's computed
    // values that layout and painting read and its border box; ids are left
    // out, since an update keeps them and a new build numbers afresh.
    std::string describe(const Document& d) {
        std::ostringstream out;
        if (d.root) describe(d, *d.root, 0, out);
        return out.str();
    }

    void describe(const Document& d, ElementId id, int depth, std::ostringstream& out) {
        const Element& e = d.at(id);
        out << std::string(static_cast<size_t>(depth) * 2, ' ') << static_cast<int>(e.kind);
        if (is_element_box(e.kind)) {
            out << " <" << *string_id::resolve(*names, e.tag) << ">";
            // The list number that the tree builder leaves on a list item is
            // set again by every build that numbers the item, and read by none
            // that does not.
            for (const auto& [name, value] : e.attributes) {
                if (name != "list_index") out << " " << name << "=" << value;
            }
            const ElementStyle& s = e.style;
            out << " display " << s.display << " position " << s.position << " visibility "
                << s.visibility << " color " << colour(s.color) << " background "
                << colour(s.background_color) << " font " << font_size_px(s) << " opacity "
                << s.opacity << " transforms " << s.transforms.size();
        } else {
            out << " '" << e.text << "'";
        }
        if (const auto item = live_item(d, id)) {
            const RenderItem& r = render_arena::get(d.render, *item);
            const Rect content = render_tree::document_rect(d, *item);
            out << " box " << content.x << "," << content.y << " " << r.size.width << "x"
                << r.size.height;
        }
        out << "\n";
        for (const ElementId child : e.children) describe(d, child, depth + 1, out);
    }

    // The HTML the document shows: the literal pieces and hole values while
    // holes are usable, else the source.
    static std::string shown(const Document& d) {
        if (d.holes_usable == 0) return d.source;
        std::string out = d.literals.front();
        for (size_t i = 0; i < d.holes.size(); ++i) out += d.holes[i].value + d.literals[i + 1];
        return out;
    }

    static std::string colour(WebColor c) {
        return std::to_string(c.kind) + ":" + std::to_string(c.red) + "," +
               std::to_string(c.green) + "," + std::to_string(c.blue) + "," +
               std::to_string(c.alpha);
    }

    static std::optional<RenderItemId> live_item(const Document& d, ElementId id) {
        std::optional<RenderItemId> last;
        for (const RenderItemId i : d.at(id).render_items) {
            if (render_arena::is_live(d.render, i)) last = i;
        }
        return last;
    }

    // Updates `d` to `page`; compares it with a new build of the version it
    // shows afterwards. Answers whether the update was taken.
    bool update_and_compare(Document& d, const std::string& before, const std::string& page) {
        uint8_t changed = 9;
        const bool taken = update_from_html(d, options, page, changed);
        EXPECT_NE(changed, 9);
        render_layout::layout_pass(d, context);
        const Document fresh = create(taken ? page : before);
        EXPECT_EQ(describe(d), describe(fresh)) << "from\n"
                                                << before << "\nto\n"
                                                << page << "\ntaken " << taken;
        if (taken) {
            EXPECT_EQ(shown(d), page);
            EXPECT_EQ(changed, before == page ? 0 : 1);
        } else {
            EXPECT_EQ(changed, 0);
        }
        return taken;
    }
};

constexpr const char* kSheet =
    ".a { color: red } .b p { margin-left: 5px } .c { padding: 3px } div > span { font-size: 20px }"
    " p { margin: 2px } .w { width: 50px } .x::before { content: 'x' } .f { font-size: 24px }"
    " .k { border-top: 3px solid; margin-top: 1em } .d { display: inline-block } .o { opacity: 0.5 "
    "}"
    " .g { color: green; background-color: yellow } .l { float: left; width: 20px }"
    " .m { display: flex } .n { display: none } .q { list-style-type: decimal } .r { position: "
    "relative; top: 3px }"
    " .s { position: absolute; left: 5px } .t { overflow: hidden; height: 30px } .u { white-space: "
    "pre } .v { display: grid }"
    " .z { transform: rotate(5deg) }";

TEST_F(UpdateTest, SameHtmlChangesNothing) {
    const std::string page = page_of("<div class=a>x <b>y</b></div>", kSheet);
    Document d = create(page);
    uint8_t changed = 1;
    EXPECT_TRUE(update_from_html(d, options, page, changed));
    EXPECT_EQ(changed, 0);
}

struct UpdateCase {
    const char* name;
    const char* before;
    const char* after;
    bool taken;
};

class UpdateCases : public UpdateTest, public testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateCases, GivesWhatANewBuildGives) {
    const std::string before = page_of(GetParam().before, kSheet);
    Document d = create(before);
    EXPECT_EQ(update_and_compare(d, before, page_of(GetParam().after, kSheet)), GetParam().taken);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, UpdateCases,
    testing::Values(
        UpdateCase{"text", "<p>one two</p>", "<p>three four</p>", true},
        UpdateCase{"text_longer", "<p>one</p><p>x</p>", "<p>one two three</p><p>x</p>", true},
        UpdateCase{"style", "<div style='color: red'>x</div>", "<div style='color: blue'>x</div>",
                   true},
        UpdateCase{"class", "<div class=a>x</div><div>y</div>", "<div class=c>x</div><div>y</div>",
                   true},
        UpdateCase{"class_tested_above", "<div class=b><p>x</p></div>", "<div><p>x</p></div>",
                   true},
        UpdateCase{"generated_content", "<div>x</div>", "<div class=x>x</div>", true},
        UpdateCase{"generated_content_gone", "<div class=x>x</div>", "<div>x</div>", true},
        UpdateCase{"inserted", "<div><p>a</p></div>", "<div><span>n</span><p>a</p></div>", true},
        UpdateCase{"removed", "<div><p>a</p><p>b</p></div>", "<div><p>b</p></div>", true},
        UpdateCase{"keyed_move", "<div><p data-vl-id=1>a</p><p data-vl-id=2>b</p></div>",
                   "<div><p data-vl-id=2>b</p><p data-vl-id=1>a</p></div>", true},
        UpdateCase{"title", "<p>a</p><title>t</title>", "<p>a</p><title>u</title>", false},
        UpdateCase{"counter", "<p>a</p>", "<p style='COUNTER-reset: x'>a</p>", false},
        UpdateCase{"stray_end_tag", "<p>a</p>", "<p>a</p></p>", true}),
    testing_support::case_name<UpdateCase>);

TEST_F(UpdateTest, ModeChangeIsRefused) {
    const std::string before = page_of("<p>a</p>", kSheet);
    Document d = create(before);
    std::string quirks = before.substr(std::string_view("<!DOCTYPE html>").size());
    uint8_t changed = 0;
    EXPECT_FALSE(update_from_html(d, options, quirks, changed));
    EXPECT_EQ(d.source, before);
}

TEST_F(UpdateTest, HoverStaysOnAnElementThatKeepsItsChainAndIsLostOtherwise) {
    const std::string before = page_of("<div id=d><p id=p>a</p></div>", kSheet);
    {
        Document d = create(before);
        Document::set_hover_element(d, by_id(d, "p"));
        uint8_t changed = 0;
        ASSERT_TRUE(update_from_html(d, options, page_of("<div id=d><p id=p>b</p></div>", kSheet),
                                     changed));
        EXPECT_EQ(d.hover_element, by_id(d, "p"));
    }
    {
        // The hovered element leaves: no ancestor takes its state.
        Document d = create(before);
        Document::set_hover_element(d, by_id(d, "p"));
        const ElementId div = by_id(d, "d");
        uint8_t changed = 0;
        ASSERT_TRUE(update_from_html(d, options, page_of("<div id=d><span>b</span></div>", kSheet),
                                     changed));
        EXPECT_EQ(d.hover_element, std::nullopt);
        EXPECT_EQ(by_id(d, "d"), div);
    }
}

TEST_F(UpdateTest, LimitsOfTheNewVersion) {
    const std::string before = page_of("<div></div>", kSheet);
    const auto nested = [](int levels) {
        std::string body;
        for (int i = 0; i < levels; ++i) body += "<div>";
        return body;
    };
    struct Case {
        int levels;
        bool taken;
    };
    // The html element is at level 0 and the body at 1, so 126 divs put the
    // deepest at 127.
    for (const Case c : {Case{126, true}, Case{127, false}}) {
        Document d = create(before);
        uint8_t changed = 0;
        EXPECT_EQ(update_from_html(d, options, page_of(nested(c.levels), kSheet), changed), c.taken)
            << c.levels;
    }
    std::string wide;
    for (int i = 0; i < kMaxUpdateElements - 4; ++i)
        wide += "<i></i>";  // html, head, style and body make 20000
    Document d = create(before);
    uint8_t changed = 0;
    EXPECT_TRUE(update_from_html(d, options, page_of(wide, kSheet), changed));
    wide += "<i></i>";
    Document e = create(before);
    EXPECT_FALSE(update_from_html(e, options, page_of(wide, kSheet), changed));
}

// The test container, except that asking it for a font of 13 px sets the
// cancel flag: work is cancelled in the middle of a style pass.
struct CancellingFonts {
    static inline std::atomic<bool> flag{false};
    static FontEntry create_font(void* self, const FontDescription& d) {
        if (d.size == 13.0f) flag = true;
        return testing_support::TestContainer::create_font(self, d);
    }
    static constexpr DocumentContainerOps kOps = [] {
        DocumentContainerOps ops = testing_support::TestContainer::kOps;
        ops.create_font = create_font;
        return ops;
    }();
};

class CancelledUpdateTest : public testing::Test, public testing_support::TestPage {
  protected:
    CancelledUpdateTest() : TestPage(string_id::new_table(), &CancellingFonts::kOps) {
        options.structural_updates = 1;
        CancellingFonts::flag = false;
    }
    Document create(std::string_view page) { return create_laid_out(*this, page); }
};

// A close while an update styles 300 new paragraphs: the style pass stops
// at the next element, no render tree is built from the half-styled
// elements and the update says so (the caller drops the document). Once
// every stage of the update ran to its end.
TEST_F(CancelledUpdateTest, StopsAtTheNextElementAndRefusesTheUpdate) {
    const std::string before = page_of("<div id=a>x</div>", kSheet);
    std::string body = "<div id=a>x</div>";
    for (int i = 0; i < 300; ++i) body += "<p style='font-size: 13px'>n</p>";
    Document d = create(before);
    const std::optional<RenderItemId> tree = d.render.root_item;
    ASSERT_TRUE(tree.has_value());
    const uint64_t changes = d.render.tree_changes;
    uint8_t changed = 0;
    {
        const CancelScope scope(&CancellingFonts::flag);
        EXPECT_FALSE(update_from_html(d, options, page_of(body, kSheet), changed));
    }
    EXPECT_TRUE(CancellingFonts::flag.load());
    const StringId p = string_id::intern(*names, "p");
    int paragraphs = 0;
    int styled = 0;
    for (const Element& e : d.elements) {
        if (!is_element_box(e.kind) || e.tag != p) continue;
        ++paragraphs;
        if (e.style->font_metrics.font_size == 13.0f) ++styled;
    }
    EXPECT_EQ(paragraphs, 300);
    EXPECT_EQ(styled, 1);
    EXPECT_EQ(d.render.root_item, tree);
    EXPECT_EQ(d.render.tree_changes, changes);

    // Without a cancel scope the same update is taken.
    CancellingFonts::flag = false;
    Document e = create(before);
    EXPECT_TRUE(update_from_html(e, options, page_of(body, kSheet), changed));
    EXPECT_TRUE(CancellingFonts::flag.load());
}

// Cancelled work before the update starts: refused before anything changed.
TEST_F(CancelledUpdateTest, CancelledBeforeItStartsChangesNothing) {
    const std::string before = page_of("<div id=a>x</div>", kSheet);
    Document d = create(before);
    const size_t elements = d.elements.size();
    std::atomic<bool> cancelled{true};
    uint8_t changed = 0;
    {
        const CancelScope scope(&cancelled);
        EXPECT_FALSE(
            update_from_html(d, options, page_of("<div id=a>x</div><p>y</p>", kSheet), changed));
    }
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(d.elements.size(), elements);
    EXPECT_EQ(d.source, before);
}

// Class changes applied as hole edits with the render-item fast path.
class KeptItemsTest : public UpdateTest {
  protected:
    KeptItemsTest() {
        options.literal_updates = 1;
        options.class_edits = 1;
        options.render_item_fast_path = 1;
        options.keep_layout = 1;
        options.in_place_start = 1;
        options.text_children_option = 1;
    }

    // Updates `d` from `before` to `after`, both pages of `css`; expects
    // the update taken and the boxes of a new build.
    void update(Document& d, const std::string& before, const std::string& after) {
        ASSERT_TRUE(update_and_compare(d, before, after)) << after;
    }
};

struct KeptCase {
    const char* name;
    const char* css;
    const char* before;  // bodies; the edited element is #e
    const char* after;
    bool kept;          // the render tree stays
    bool layout_stays;  // and so does the previous layout
};

class KeptItemsCases : public KeptItemsTest, public testing::WithParamInterface<KeptCase> {};

TEST_P(KeptItemsCases, KeepTheItemsOnlyWhenTheNewStylesBuildTheSame) {
    const KeptCase& c = GetParam();
    const std::string before = page_of(c.before, c.css);
    const std::string after = page_of(c.after, c.css);
    Document d = create(before);
    const uint64_t rebuilds = d.render.tree_changes;
    update(d, before, after);
    EXPECT_EQ(d.render.tree_changes == rebuilds, c.kept);
    EXPECT_EQ(d.layout_still_valid != 0, c.layout_stays);
    if (c.layout_stays) {
        // The element is listed for a repaint without layout.
        EXPECT_NE(
            std::find(d.paint_only_elements.begin(), d.paint_only_elements.end(), by_id(d, "e")),
            d.paint_only_elements.end());
        EXPECT_EQ(d.paint_only_valid, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptItemsCases,
    testing::Values(
        KeptCase{"width", ".a{width:50px}.b{width:80px}", "<div id=e class='a'>x y</div><p>z</p>",
                 "<div id=e class='b'>x y</div><p>z</p>", true, false},
        KeptCase{"colour", ".a{color:red}.b{color:blue}", "<div id=e class='a'>x</div>",
                 "<div id=e class='b'>x</div>", true, true},
        KeptCase{"background", ".b{background-color:red}", "<p id=e class='a'>x</p>",
                 "<p id=e class='b'>x</p>", true, true},
        KeptCase{"top_border", ".a{border-top:1px solid}.b{border-top:6px solid;margin-top:4px}",
                 "<div id=e class='a'>x</div><p>y</p>", "<div id=e class='b'>x</div><p>y</p>", true,
                 false},
        KeptCase{"inherited_font", ".b{font-size:30px}",
                 "<div id=e class='a'><p>x</p><span>y z</span></div>",
                 "<div id=e class='b'><p>x</p><span>y z</span></div>", true, false},
        KeptCase{"flex_font", ".m{display:flex}.big{font-size:30px;line-height:40px}",
                 "<div id=e class='m'>text <b>b</b></div>",
                 "<div id=e class='m big'>text <b>b</b></div>", true, false},
        KeptCase{"anonymous_block", ".b{line-height:50px;font-size:30px}",
                 "<div id=e class='a'>text<p>p</p></div>", "<div id=e class='b'>text<p>p</p></div>",
                 true, false},
        // A space that a narrower line drops keeps no place from before.
        KeptCase{"narrower_grid", ".v{display:grid}",
                 "<div id=e class='v' style='color: blue'>twox two one</div>",
                 "<div id=e class='v' style='width: 30px'>twox two one</div>", true, false},
        // The anonymous block around the texts inherits the new line height.
        KeptCase{"class_edit_anonymous_block", ".s{position:absolute}.l{line-height:30px}",
                 "<div id=e class='l'><b class='s'>b</b>x y</div>",
                 "<div id=e class='o'><b class='s'>b</b>x y</div>", true, false},
        // A style edit keeps the items only for the patchable properties;
        // a line height is not one of them.
        KeptCase{"style_edit_anonymous_block", ".s{position:absolute}",
                 "<div id=e style='line-height: 30px'><b class='s'>b</b>x y</div>",
                 "<div id=e style='opacity: 0.5'><b class='s'>b</b>x y</div>", false, false},
        // An inline box split around a block child does not hold the
        // child's item; the child lays out again all the same.
        KeptCase{"split_inline", ".f{font-size:24px}.c{overflow:hidden}",
                 "<span id=e class='f'>a<div class='c'>x y</div>b</span>",
                 "<span id=e class='h'>a<div class='c'>x y</div>b</span>", true, false},
        // A descendant that answers from its cached layout takes the new
        // inherited value as well.
        KeptCase{"inherited_into_context", ".c{overflow:hidden}.f{font-size:20px}",
                 "<div id=e class='f'><div class='c'>x y</div></div>",
                 "<div id=e class='g'><div class='c'>x y</div></div>", true, false},
        KeptCase{"style_edit_font_size", ".c{overflow:hidden}",
                 "<div id=e style='font-size: 20px'><div class='c'>x y</div></div>",
                 "<div id=e style='color: green'><div class='c'>x y</div></div>", false, false},
        KeptCase{"style_edit_patchable", ".c{overflow:hidden}",
                 "<div id=e style='padding: 2px'><div class='c'>x y</div></div>",
                 "<div id=e style='padding: 6px; color: green'><div class='c'>x y</div></div>",
                 true, false},
        KeptCase{"still_hidden", ".a{display:none}.b{display:none;width:9px}",
                 "<div id=e class='a'>x</div>", "<div id=e class='b'>x</div>", true, false},
        KeptCase{"display", ".b{display:inline-block}", "<div id=e class='a'>x</div>y",
                 "<div id=e class='b'>x</div>y", false, false},
        KeptCase{"float", ".b{float:left;width:20px}", "<div id=e class='a'>x</div>y",
                 "<div id=e class='b'>x</div>y", false, false},
        KeptCase{"child_display", ".b span{display:block}",
                 "<div id=e class='a'><span>x</span></div>",
                 "<div id=e class='b'><span>x</span></div>", false, false},
        KeptCase{"generated_box", ".b::before{content:'z'}", "<div id=e class='a'>x</div>",
                 "<div id=e class='b'>x</div>", false, false},
        KeptCase{"cell", ".b{width:40px}",
                 "<table><tr><td id=e class='a'>x</td><td>y</td></tr></table>",
                 "<table><tr><td id=e class='b'>x</td><td>y</td></tr></table>", false, false},
        KeptCase{"table_inside", ".b{font-size:30px}",
                 "<div id=e class='a'><table><tr><td>x</td></tr></table></div>",
                 "<div id=e class='b'><table><tr><td>x</td></tr></table></div>", false, false},
        KeptCase{"list_marker", ".b{list-style-type:decimal}", "<ul><li id=e class='a'>x</li></ul>",
                 "<ul><li id=e class='b'>x</li></ul>", false, false},
        KeptCase{"white_space", ".b{white-space:pre}", "<div id=e class='a'>x  y</div>",
                 "<div id=e class='b'>x  y</div>", false, false}),
    testing_support::case_name<KeptCase>);

// The anonymous block that holds the text beside the paragraph takes its
// values from the element again, as a new build would give it.
TEST_F(KeptItemsTest, AnonymousBoxesTakeTheNewInheritedValues) {
    const char* css = ".b{font-size:30px}";
    const std::string before = page_of("<div id=e class='a'>text<p>p</p></div>", css);
    Document d = create(before);
    update(d, before, page_of("<div id=e class='b'>text<p>p</p></div>", css));
    int anonymous = 0;
    for (const Element& e : d.elements) {
        if (e.generated == 0 || e.parent != by_id(d, "e") || e.render_items.empty()) continue;
        ++anonymous;
        EXPECT_EQ(font_size_px(e.style), 30.f);
    }
    EXPECT_EQ(anonymous, 1);
}

// Attribute changes found by the structural path keep the items only when
// the attribute reaches the boxes through selectors alone.
TEST_F(KeptItemsTest, StructuralAttributeChanges) {
    options.literal_updates = 0;
    struct Case {
        const char* name;
        const char* before;
        const char* after;
        bool kept;
    };
    const char* css = "[data-k='2']{width:30px} img{width:10px}";
    for (const Case c :
         {Case{"data_attribute", "<div id=e data-k=1>x</div>", "<div id=e data-k=2>x</div>", true},
          Case{"title", "<div id=e title=a>x</div>", "<div id=e title=b>x</div>", true},
          Case{"source", "<img id=e src=a.png>", "<img id=e src=b.png>", false},
          Case{"open", "<details id=e><summary>s</summary>x</details>",
               "<details id=e open><summary>s</summary>x</details>", false}}) {
        const std::string before = page_of(c.before, css);
        Document d = create(before);
        const uint64_t rebuilds = d.render.tree_changes;
        update(d, before, page_of(c.after, css));
        EXPECT_EQ(d.render.tree_changes == rebuilds, c.kept) << c.name;
    }
}

// The class-variant cache: a class value taken again restores the styles
// the element had under it, without the cascade.
class ClassCacheTest : public KeptItemsTest {
  protected:
    ClassCacheTest() { options.class_cache = 1; }

    static constexpr const char* kCss =
        ".a{width:50px;font-size:10px}.b{width:90px;font-size:30px}.c{color:red}.d{color:blue}";

    static std::string page(std::string_view cls, std::string_view inner = "x y") {
        return page_of("<div id=e class='" + std::string(cls) + "'>" + std::string(inner) +
                           "</div><p>after</p>",
                       kCss);
    }

    // Switches `d` from class `from` to `to`; answers the element's style serial.
    uint64_t toggle(Document& d, std::string_view from, std::string_view to,
                    std::string_view inner = "x y") {
        update(d, page(from, inner), page(to, inner));
        return d.at(by_id(d, "e")).style->style_serial;
    }
};

TEST_F(ClassCacheTest, SwitchingBackRestoresTheStoredStyles) {
    Document d = create(page("a"));
    const uint64_t under_a = d.at(by_id(d, "e")).style->style_serial;
    const uint64_t under_b = toggle(d, "a", "b");
    EXPECT_NE(under_b, under_a);
    // Restored, not computed again; the boxes (text widths in the restored
    // font included) are those of a new build.
    EXPECT_EQ(toggle(d, "b", "a"), under_a);
    EXPECT_EQ(toggle(d, "a", "b"), under_b);
    EXPECT_EQ(d.layout_still_valid, 0);  // a width switch lays out again
    EXPECT_EQ(toggle(d, "b", "a"), under_a);
}

TEST_F(ClassCacheTest, AFourthValueEvictsTheOldest) {
    Document d = create(page("a"));
    toggle(d, "a", "b");
    toggle(d, "b", "c");
    toggle(d, "c", "d");
    std::vector<std::string> keys;
    for (const ClassVariant& entry : d.at(by_id(d, "e")).class_variants) keys.push_back(entry.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "c", "d"}));
    // Without an entry for a, switching to it runs the cascade.
    const uint64_t before = d.at(by_id(d, "e")).style->style_serial;
    EXPECT_GT(toggle(d, "d", "a"), before);
}

TEST_F(ClassCacheTest, WhatAnEntryWasTakenAgainstDecidesItsUse) {
    enum Between { kNothing, kSheetChange, kPointerMoved };
    struct Case {
        const char* name;
        Between between;  // what happens between the two switches
        const char* inner;
        bool restored;
    };
    const std::string longer = page_of("<div id=e class='b'>x y</div><p>after</p><p>new</p>", kCss);
    for (const Case c :
         {Case{"nothing", kNothing, "x y", true}, Case{"sheet_change", kSheetChange, "x y", false},
          Case{"pointer_moved", kPointerMoved, "x y", false},
          Case{"element_child", kNothing, "x <b>y</b>", false}}) {
        Document d = create(page("a", c.inner));
        const uint64_t under_a = d.at(by_id(d, "e")).style->style_serial;
        toggle(d, "a", "b", c.inner);
        if (c.between == kSheetChange) {
            // A structural update advances the style-sheet generation.
            update(d, page("b"), longer);
            update(d, longer, page("b"));
        } else if (c.between == kPointerMoved) {
            ++d.hover_counter;
        }
        EXPECT_EQ(toggle(d, "b", "a", c.inner) == under_a, c.restored) << c.name;
    }
}

// Random documents of a few tags, classes, styles and words, edited at
// random and written out again.
struct Node {
    std::string tag;  // empty for a text node
    std::string text;
    std::string cls;
    std::string style;
    std::string key;
    std::vector<Node> children;
};

class Generator {
  public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    Node tree(int depth) {
        Node n = element(depth);
        return n;
    }

    void edit(Node& root) {
        std::vector<Node*> all;
        collect(root, all);
        Node& n = *all[pick(all.size())];
        switch (pick(7)) {
            case 0:
                if (n.tag.empty()) n.text = words();
                break;
            case 1:
                if (!n.tag.empty()) n.cls = one_of(kClasses);
                break;
            case 2:
                if (!n.tag.empty()) n.style = one_of(kStyles);
                break;
            case 3:
                if (!n.tag.empty())
                    n.children.insert(
                        n.children.begin() + static_cast<long>(pick(n.children.size() + 1)),
                        child(2));
                break;
            case 4:
                if (!n.children.empty())
                    n.children.erase(n.children.begin() +
                                     static_cast<long>(pick(n.children.size())));
                break;
            case 5:
                if (n.children.size() > 1) std::swap(n.children.front(), n.children.back());
                break;
            default:
                if (!n.tag.empty()) n.key = pick(2) == 0 ? "" : std::to_string(pick(4));
                break;
        }
    }

    // Whether some element's class differs between the two trees, which
    // have the same shape.
    static bool differs_in_class(const Node& a, const Node& b) {
        if (a.cls != b.cls) return true;
        if (a.children.size() != b.children.size()) return false;
        for (size_t i = 0; i < a.children.size(); ++i) {
            if (differs_in_class(a.children[i], b.children[i])) return true;
        }
        return false;
    }

    static std::string html(const Node& n) {
        if (n.tag.empty()) return n.text;
        std::string out = "<" + n.tag;
        if (!n.cls.empty()) out += " class=\"" + n.cls + "\"";
        if (!n.style.empty()) out += " style=\"" + n.style + "\"";
        if (!n.key.empty()) out += " data-vl-id=\"" + n.key + "\"";
        out += ">";
        for (const Node& c : n.children) out += html(c);
        return out + "</" + n.tag + ">";
    }

  private:
    static constexpr const char* kTags[] = {"div", "p", "span", "b", "ul", "li", "section", "i"};
    static constexpr const char* kClasses[] = {
        "",  "a", "b",   "c", "a c", "w", "x", "f", "k", "d",   "o",   "g", "a g", "l",
        "m", "n", "f k", "q", "r",   "s", "t", "u", "v", "r f", "t k", "z", "z s"};
    static constexpr const char* kStyles[] = {"",
                                              "color: blue",
                                              "color: green",
                                              "padding: 4px",
                                              "width: 30px",
                                              "opacity: 0.5",
                                              "opacity: 0.7",
                                              "background-color: red",
                                              "background-color: blue",
                                              "transform: rotate(10deg)",
                                              "transform: scale(2)",
                                              "font-size: 20px",
                                              "margin-top: 7px",
                                              "display: inline-block",
                                              "position: relative; left: 4px",
                                              "border-top: 2px solid",
                                              "height: 12px",
                                              "line-height: 30px",
                                              "float: right"};
    static constexpr const char* kWords[] = {"one", "two", "three", "longer", "x"};

    size_t pick(size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_);
    }
    template <size_t N>
    std::string one_of(const char* const (&list)[N]) {
        return list[pick(N)];
    }
    std::string words() {
        std::string out = one_of(kWords);
        for (size_t i = pick(3); i > 0; --i) out += " " + one_of(kWords);
        return out;
    }
    Node element(int depth) {
        Node n;
        n.tag = depth == 0 ? "div" : one_of(kTags);
        if (n.tag == "p" || n.tag == "span" || n.tag == "b") depth = std::max(depth, 2);
        n.cls = one_of(kClasses);
        if (pick(3) == 0) n.style = one_of(kStyles);
        for (size_t i = pick(4); i > 0; --i) n.children.push_back(child(depth + 1));
        return n;
    }
    Node child(int depth) {
        if (depth >= 3 || pick(2) == 0) {
            Node t;
            t.text = words();
            return t;
        }
        return element(depth);
    }
    static void collect(Node& n, std::vector<Node*>& all) {
        all.push_back(&n);
        for (Node& c : n.children) collect(c, all);
    }

    std::mt19937 rng_;
};

struct OptionSet {
    const char* name;
    uint8_t literal;
    uint8_t class_edits;
    uint8_t fast_path;
    uint8_t style_diff = 1;
    uint8_t class_cache = 0;
};

// Updates under the option set of the parameter.
class EditsUnderOptions : public UpdateTest, public testing::WithParamInterface<OptionSet> {
  protected:
    EditsUnderOptions() {
        options.literal_updates = GetParam().literal;
        options.class_edits = GetParam().class_edits;
        options.render_item_fast_path = GetParam().fast_path;
        options.paint_only_option = GetParam().literal;
        options.style_diff_option = GetParam().literal & GetParam().style_diff;
        options.keep_layout = GetParam().fast_path;
        options.simple_style = GetParam().fast_path;
        options.text_keeps_layout = GetParam().fast_path;
        options.text_in_place_list = 1;
        options.in_place_start = 1;
        options.class_cache = GetParam().class_cache;
    }
};

class RandomEdits : public EditsUnderOptions {};

// With the render-item fast path, updates that only change texts keep the
// render tree, reset every placement and lay it out again, and class
// changes keep it when the new styles build the same items; with literal
// updates, versions that differ only in hole values become hole edits,
// and with the class cache a class value taken again restores its styles.
TEST_P(RandomEdits, GiveWhatANewBuildGives) {
    int taken = 0;
    int refused = 0;
    int kept_tree = 0;  // class changes that kept the render tree
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        Generator g(seed);
        Node root = g.tree(0);
        std::string before = page_of(Generator::html(root), kSheet);
        Document d = create(before);
        for (int step = 0; step < 5; ++step) {
            const Node previous = root;
            g.edit(root);
            const std::string page = page_of(Generator::html(root), kSheet);
            const uint64_t rebuilds = d.render.tree_changes;
            if (update_and_compare(d, before, page)) {
                ++taken;
                if (d.render.tree_changes == rebuilds &&
                    Generator::differs_in_class(previous, root))
                    ++kept_tree;
                before = page;
            } else {
                ++refused;
                d = create(page);
                before = page;
            }
            if (HasFailure()) return;
        }
    }
    // Most versions are reached in place.
    EXPECT_GT(taken, refused);
    if (GetParam().fast_path != 0) {
        EXPECT_GT(kept_tree, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Options, RandomEdits,
                         testing::Values(OptionSet{"structural", 0, 0, 0},
                                         OptionSet{"structural_fast", 0, 0, 1},
                                         OptionSet{"literal", 1, 1, 0},
                                         OptionSet{"literal_fast", 1, 1, 1},
                                         OptionSet{"literal_no_class_edits", 1, 0, 1},
                                         OptionSet{"literal_paint_only", 1, 1, 1, 0},
                                         OptionSet{"literal_class_cache", 1, 1, 1, 1, 1},
                                         OptionSet{"structural_class_cache", 0, 0, 1, 1, 1}),
                         testing_support::case_name<OptionSet>);

// A transform other than none makes the element the containing block of
// its positioned descendants, so an edit into or out of none moves them;
// an edit from one transform to another moves nothing.
class TransformEdits : public EditsUnderOptions {};

TEST_P(TransformEdits, MovePositionedDescendantsAsANewBuildDoes) {
    const char* css =
        ".s { position: absolute; left: 5px } .t { transform: rotate(5deg) } .u b { transform: "
        "rotate(5deg) }";
    const auto body = [](std::string_view cls, std::string_view style) {
        return "<p>a</p><div id=e class='" + std::string(cls) + "' style='margin-left: 40px" +
               std::string(style) + "'><b>x<i class='s'>d</i></b><span class='s'>c</span></div>";
    };
    struct Step {
        const char* cls;
        const char* style;
        int layout_stays;  // on a literal style edit with the layout kept where allowed; -1 where
                           // not checked
    };
    static constexpr Step kSteps[] = {
        {"", "; transform: rotate(10deg)", 0},
        {"", "; transform: rotate(20deg)", 1},
        {"", "; transform: none", 0},
        {"", "; transform: scale(2)", 0},
        {"", "", 0},
        {"t", "", -1},
        {"t", "; transform: none", 0},
        {"", "", -1},
        {"u", "", -1},
        {"", "", -1},
    };
    std::string before = page_of(body("", ""), css);
    Document d = create(before);
    const auto span_x = [&] {
        return render_tree::document_rect(d, *live_item(d, d.at(by_id(d, "e")).children.at(1))).x;
    };
    const float untransformed = span_x();
    for (const Step& step : kSteps) {
        const std::string page = page_of(body(step.cls, step.style), css);
        ASSERT_TRUE(update_and_compare(d, before, page)) << page;
        if (GetParam().literal != 0 && GetParam().fast_path != 0 && GetParam().style_diff != 0 &&
            step.layout_stays >= 0) {
            EXPECT_EQ(d.layout_still_valid, step.layout_stays) << page;
        }
        if (&step == &kSteps[0]) {
            EXPECT_NE(span_x(), untransformed);
        }
        before = page;
    }
}

INSTANTIATE_TEST_SUITE_P(Options, TransformEdits,
                         testing::Values(OptionSet{"structural", 0, 0, 0},
                                         OptionSet{"structural_fast", 0, 0, 1},
                                         OptionSet{"literal", 1, 1, 0},
                                         OptionSet{"literal_fast", 1, 1, 1},
                                         OptionSet{"literal_paint_only", 1, 1, 1, 0}),
                         testing_support::case_name<OptionSet>);

}  // namespace
}  // namespace vireolay::patch
