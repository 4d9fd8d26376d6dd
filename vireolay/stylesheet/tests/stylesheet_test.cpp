/*
 * Parses small sheets with a fake host and a property filter, then looks at the selector entries,
 * their shared rules and the media records that come out. The fixture wires one Host into both the
 * container and the style callbacks, so a test steers imports, refused at-rules and vetoed
 * declarations by setting its fields before parsing. Parsing appends to the fixture's sheet, so
 * tests that parse again replace the sheet first, while the context keeps its import count and
 * media records for the whole test.
 */
#include "vireolay/stylesheet/stylesheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/stylesheet/encodings.h"

namespace vireolay {
namespace {

using stylesheet::Stylesheet;

// A host that serves imported sheets from a map and records what it was
// asked; it refuses the at-rules and display values it is told to.
struct Host {
    // Keyed by the URL the parser passes on; `asked` also records URLs that have no sheet here.
    std::map<std::string, std::string> sheets;
    std::vector<std::string> asked;
    std::string refused_at_rule;
    bool filter = true;
};

// The entries are matched to the fields of StyleHostOps by position, so their order must follow
// that struct. Lambdas without captures convert to plain function pointers and find their state
// through `self`.
const StyleHostOps kHostOps = {
    [](void* self, std::string_view name) {
        return name != static_cast<Host*>(self)->refused_at_rule;
    },
    [](void* self, std::string_view url, std::string& base_url) {
        auto* h = static_cast<Host*>(self);
        h->asked.emplace_back(url);
        base_url = "imported/";
        auto it = h->sheets.find(std::string(url));
        return it == h->sheets.end() ? std::string() : it->second;
    },
    nullptr,
    nullptr,
    nullptr,
};

const DocumentContainerOps kContainerOps = [] {
    DocumentContainerOps ops{};
    ops.allow_declaration = [](void* self, std::string_view name,
                               const std::vector<ComponentValue>& value) {
        if (!static_cast<Host*>(self)->filter) return true;
        return !(name == "position" && value.size() == 1 && value[0].text == "sticky");
    };
    return ops;
}();

// Stores only known properties; display only with a known keyword.
void known_properties(const void*, DeclarationStore& store, StringTable& names, StringId property,
                      std::vector<ComponentValue> value, std::string_view base_url, bool important,
                      const StyleHost* host) {
    const std::string name = *string_id::resolve(names, property);
    if (name == "display") {
        // Nothing is stored for a display value that is not one known keyword, and @supports reads
        // an empty store as unsupported: `(display: nonsense)` is false, so `not` of it is true.
        if (value.size() != 1) return;
        const std::string& v = value[0].text;
        if (v != "flex" && v != "block" && v != "none") return;
    } else if (name != "color" && name != "position" && name != "width") {
        return;
    }
    style::store_raw_value(nullptr, store, names, property, std::move(value), base_url, important,
                           host);
}

class SheetTest : public ::testing::Test {
  protected:
    // The environment holds bare pointers into the fixture, whose members live as long as the
    // context does. The 800 by 600 viewport makes `min-width: 1px` true.
    SheetTest() {
        style_host.container = {&host, &kContainerOps};
        style_host.self = &host;
        style_host.ops = &kHostOps;
        context.environment.names = names.get();
        context.environment.host = &style_host;
        context.environment.properties = {nullptr, known_properties};
        context.features.width = 800;
        context.features.height = 600;
    }
    void parse(std::string_view text) {
        Stylesheet::parse(sheet, text, "base/", context, nullptr, true);
    }
    std::string tags() {
        std::string out;
        for (const SharedSelector& s : sheet.entries) {
            out += (out.empty() ? "" : ",") + *string_id::resolve(*names, s->tag);
        }
        return out;
    }

    std::shared_ptr<StringTable> names = string_id::new_table();
    Host host;
    StyleHost style_host;
    stylesheet::SheetParseContext context;
    Stylesheet sheet;
};

// One bad selector drops its whole rule, as with `a, !b`, but the rules around it stay. `<!--` and
// `-->` are passed over only at the top level: inside @media they join the next selector and spoil
// it, so `<!-- p {} q {}` leaves just q. The end of the text closes an open block, while a
// selector with no block adds nothing.
TEST_F(SheetTest, WhichRulesAreAdded) {
    struct {
        const char* text;
        const char* tags;
    } cases[] = {
        {"a, b { color: red }", "a,b"},
        {"a, !b { color: red }", ""},
        {"a, b, c { color: red } d, !e { color: red } f { color: red } g, h {}", "a,b,c,f,g,h"},
        {"@font-face { src: x } p {}", "p"},
        {"@layer x;", ""},
        {"@layer x { p {} } q {}", "p,q"},
        {"@supports (display: flex) { p {} }", "p"},
        {"@supports (display: flex) foo { p {} }", ""},
        {"@supports (display: flex;) { p {} }", ""},
        {"@supports not (display: nonsense) { p {} }", "p"},
        {"@supports not(display: flex) { p {} }", ""},
        {"@supports (a: b) and (display: block) { p {} }", ""},
        {"@supports (a: b) or (display: block) { p {} }", "p"},
        {"@supports (display: block) and (color: red) or (x: y) { p {} }", ""},
        {"@supports selector(p) { p {} }", ""},
        {"@supports foo { p {} }", ""},
        {"@supports ((display: block)) { p {} }", "p"},
        {"@supports (position: sticky) { p {} }", ""},
        {"@supports (display: flex);", ""},
        {"@media { p {} }", "p"},
        {"@media;", ""},
        {"<!-- p {} -->", "p"},
        {"@media screen { <!-- p {} --> q {} }", ""},
        {"@media screen { <!-- p {} q {} }", "q"},
        {"@charset 'utf-8'; p { color: red } @unknown x { q {} } r {}", "p,r"},
        {"p { color: red", "p"},
        {"p", ""},
    };
    for (const auto& c : cases) {
        sheet = Stylesheet();
        parse(c.text);
        EXPECT_EQ(tags(), c.tags) << c.text;
    }
}

// The selectors a sheet lists, counted from its text alone, are the entries
// of its valid rules: commas in values, strings, attribute selectors,
// comments and the blocks of other at-rules list no selector.
TEST_F(SheetTest, ListedSelectorsAreTheEntriesOfValidRules) {
    const char* const sheets[] = {
        "a, b { color: red }",
        "a { font-family: x, y, z } b { width: calc(1px, 2px) }",
        "a[title='x,y'], b:hover { color: red }",
        "a[title=\"x{y\"], b { color: red }",
        "/* a, b { } */ c {}",
        "@media screen, print { a, b {} } c {}",
        "@supports (display: flex) { a, b {} }",
        "@layer x { p, q {} } r {}",
        "@font-face { src: url(a), url(b) } p {}",
        "@keyframes k { 0%, 50% { color: red } } p {}",
        "@MEDIA screen { a, b {} }",
        "a\\,b, c {}",
        "@charset 'utf-8'; p, q { color: red }",
        "p, q { color: red",
        "p, q",
        "",
    };
    for (const char* text : sheets) {
        sheet = Stylesheet();
        parse(text);
        const stylesheet::ListedSelectors listed = stylesheet::listed_selectors(text);
        EXPECT_EQ(listed.selectors, sheet.entries.size()) << text;
        size_t simple = 0;
        for (const SharedSelector& entry : sheet.entries)
            for (const Selector* c = entry.get(); c != nullptr; c = c->left.get())
                simple += c->simple_selectors.size();
        EXPECT_LE(listed.simple, simple) << text;
    }
    // `.a`, `.b`, `#c`, `:hover`, `::before` and `[f]` make six; the type names d and e are not
    // counted.
    EXPECT_EQ(stylesheet::listed_selectors(".a.b, #c:hover, d::before, e[f] {}").simple, 6u);
    // An invalid list is counted as it is listed; its rule makes none.
    EXPECT_EQ(stylesheet::listed_selectors("a, !b { color: red }").selectors, 2u);
    // The outer braces form a block that is not looked into, so a and b are passed over and only c
    // and d count.
    EXPECT_EQ(stylesheet::listed_selectors("{{{{ a, b {} }}}} c, d {}").selectors, 2u);
}

// Order runs per entry, not per rule, so a and `#x b` of one rule get 0 and 1. The origin is set
// on the sheet before parsing, because the entries take it over as they are made.
TEST_F(SheetTest, EntriesShareTheirRuleAndCarryOrderAndSpecificity) {
    sheet.origin = 7;
    parse("a, #x b { color: red } c { width: 1px }");
    ASSERT_EQ(sheet.entries.size(), 3u);
    EXPECT_EQ(sheet.entries[0]->style, sheet.entries[1]->style);
    EXPECT_NE(sheet.entries[1]->style, sheet.entries[2]->style);
    EXPECT_EQ(sheet.entries[0]->order, 0u);
    EXPECT_EQ(sheet.entries[1]->order, 1u);
    EXPECT_EQ(sheet.entries[2]->order, 2u);
    EXPECT_EQ(sheet.entries[1]->specificity, (Specificity{0, 1, 0, 1}));
    EXPECT_EQ(sheet.entries[2]->origin, 7u);
    EXPECT_EQ(sheet.entries[0]->style->base_url(), "base/");
    EXPECT_EQ(sheet.entries[0]->style->store().declarations.size(), 1u);
}

// Inside two layers `layered` is still 1, so it marks being in a layer and is no depth. The
// sheet's own layer_depth must read 0 again once the blocks have closed.
TEST_F(SheetTest, LayeredEntries) {
    parse("@layer x { p {} @layer y { q {} } } r {}");
    ASSERT_EQ(sheet.entries.size(), 3u);
    EXPECT_EQ(sheet.entries[0]->layered, 1);
    EXPECT_EQ(sheet.entries[1]->layered, 1);
    EXPECT_EQ(sheet.entries[2]->layered, 0);
    EXPECT_EQ(sheet.layer_depth, 0);
}

// Whether the host was asked shows if an @import was still allowed. @charset, `@layer a;` and an
// invalid rule leave imports open; a valid rule or a block of @layer, @media or @supports closes
// them, even when its condition `(x: y)` is false. An import inside a block is not read, nor one
// without a URL. The cases share one context, so their imports add up, but seven in all stay far
// below kMaxImports.
TEST_F(SheetTest, ImportsOnlyBeforeOtherRules) {
    host.sheets["x.css"] = "imported { color: red }";
    struct {
        const char* text;
        bool asks;
    } cases[] = {
        {"@import url(x.css); p {}", true},
        {"@import 'x.css';", true},
        {"@import url( 'x.css' );", true},
        {"p {} @import 'x.css';", false},
        {"@charset 'utf-8'; @import 'x.css';", true},
        {"@layer a; @import 'x.css';", true},
        {"@layer a {} @import 'x.css';", false},
        {"@media screen {} @import 'x.css';", false},
        {"@supports (x: y) {} @import 'x.css';", false},
        {"!bad {} @import 'x.css';", true},
        {"@media screen { @import 'x.css'; }", false},
        {"@import 12;", false},
    };
    for (const auto& c : cases) {
        host.asked.clear();
        sheet = Stylesheet();
        parse(c.text);
        EXPECT_EQ(!host.asked.empty(), c.asks) << c.text;
    }
    sheet = Stylesheet();
    parse("@import 'x.css'; p {}");
    EXPECT_EQ(tags(), "imported,p");
    EXPECT_EQ(sheet.entries[0]->style->base_url(), "imported/");
    EXPECT_EQ(sheet.entries[1]->style->base_url(), "base/");  // the importing sheet keeps its own
}

TEST_F(SheetTest, ImportWithMediaGetsItsOwnRecord) {
    host.sheets["x.css"] = "a {}";
    parse("@import 'x.css' screen;");
    ASSERT_EQ(sheet.entries.size(), 1u);
    ASSERT_TRUE(sheet.entries[0]->style->media());
    EXPECT_EQ(sheet.entries[0]->style->media()->lists.size(), 1u);
}

// The sheet imports itself twice, so the reads would double at each level and kMaxNesting alone
// would still allow about 2^32 of them; kMaxImports holds the count to 64. The rule `a {}` after
// the skipped imports is still added.
TEST_F(SheetTest, ImportCyclesEnd) {
    host.sheets["a.css"] = "@import 'a.css'; @import 'a.css'; a {}";
    parse("@import 'a.css';");
    EXPECT_LE(host.asked.size(), static_cast<size_t>(stylesheet::kMaxImports));
    EXPECT_FALSE(sheet.entries.empty());
}

// Each enclosing @media that has a query adds a list, so p has two and q one. `@media {}` without
// a query adds none, which leaves r like s with no media.
TEST_F(SheetTest, NestedMediaGivesOneListPerLevel) {
    parse("@media screen { @media (min-width: 1px) { p {} } q {} } @media { r {} } s {}");
    ASSERT_EQ(sheet.entries.size(), 4u);
    ASSERT_TRUE(sheet.entries[0]->style->media());
    EXPECT_EQ(sheet.entries[0]->style->media()->lists.size(), 2u);
    ASSERT_TRUE(sheet.entries[1]->style->media());
    EXPECT_EQ(sheet.entries[1]->style->media()->lists.size(), 1u);
    EXPECT_FALSE(sheet.entries[2]->style->media());
    EXPECT_FALSE(sheet.entries[3]->style->media());
    // Every record handed to a parse call is listed, the outer one first.
    ASSERT_EQ(context.media_records.size(), 2u);
    // Records come in the order their blocks open and entries in the order rules are read, so q's
    // record is first although p's entry is.
    EXPECT_EQ(context.media_records[0], sheet.entries[1]->style->media());
    EXPECT_EQ(context.media_records[1], sheet.entries[0]->style->media());
    EXPECT_TRUE(media_query::reevaluate(context.media_records, *names, context.features));
    EXPECT_TRUE(sheet.entries[0]->style->media()->matches);
}

TEST_F(SheetTest, RefusedAtRuleIsSkipped) {
    host.refused_at_rule = "media";
    parse("@media screen { p {} } q {}");
    EXPECT_EQ(tags(), "q");
}

// known_properties accepts `sticky`, so the difference between one and two declarations comes from
// the host alone.
TEST_F(SheetTest, HostFilterAppliesToRulesUnlessSwitchedOff) {
    parse("p { position: sticky; color: red }");
    EXPECT_EQ(sheet.entries[0]->style->store().declarations.size(), 1u);
    host.filter = false;
    sheet = Stylesheet();
    parse("p { position: sticky; color: red }");
    EXPECT_EQ(sheet.entries[0]->style->store().declarations.size(), 2u);
}

// The declared colour of the sheet's first rule, as CSS text.
std::string first_colour(const Stylesheet& sheet, StringTable& names) {
    if (sheet.entries.empty()) return "(no rule)";
    const auto& declarations = sheet.entries[0]->style->store().declarations;
    const auto it = declarations.find(string_id::intern(names, "color"));
    if (it == declarations.end()) return "(no colour)";
    return css_parser::serialize_component_values(it->second.value.as_raw(), -1, true);
}

// A rule keeps its declarations in property order with the block's last
// order, and lives as long as an entry or a copy of one holds it.
TEST_F(SheetTest, ARuleOutlivesItsSheetThroughItsEntries) {
    // In the first case the replaced `red` still used up order 1, so blue ends at 3 with two
    // declarations left. A normal colour after an important one and an unknown display value use
    // no number.
    struct {
        const char* text;
        size_t declarations;
        int32_t next_order;
        const char* colour;
    } cases[] = {
        {"a, b { color: red; width: 1px; color: blue }", 2, 3, "blue"},
        {"a, b { color: red !important; color: blue }", 1, 1, "red"},
        {"a, b { width: 1px; color: green; position: static; display: nonsense }", 3, 3, "green"},
        {"a, b {}", 0, 0, "(no colour)"},
    };
    const StringId colour = string_id::intern(*names, "color");
    for (const auto& c : cases) {
        sheet = Stylesheet();
        parse(c.text);
        ASSERT_EQ(sheet.entries.size(), 2u) << c.text;
        // `held` shares the entry and `copied` is a separate Selector; each keeps its own
        // reference to the rule, so replacing the sheet below drops only the sheet's share.
        const SharedSelector held = sheet.entries[1];
        const Selector copied = *sheet.entries[0];
        sheet = Stylesheet();
        for (const Selector* entry : {static_cast<const Selector*>(held.get()), &copied}) {
            ASSERT_TRUE(entry->style) << c.text;
            const DeclarationView block = entry->style->store();
            EXPECT_EQ(block.declarations.size(), c.declarations) << c.text;
            EXPECT_EQ(block.next_order, c.next_order) << c.text;
            EXPECT_TRUE(
                std::is_sorted(block.declarations.begin(), block.declarations.end(),
                               [](const auto& x, const auto& y) { return x.first < y.first; }))
                << c.text;
            const auto it = block.declarations.find(colour);
            const std::string text =
                it == block.declarations.end()
                    ? "(no colour)"
                    : css_parser::serialize_component_values(it->second.value.as_raw(), -1, true);
            EXPECT_EQ(text, c.colour) << c.text;
            EXPECT_EQ(entry->style->base_url(), "base/");
        }
        EXPECT_EQ(held->style, copied.style) << c.text;
    }
}

TEST_F(SheetTest, BytesThatNeedDecodingAreFoundAtEveryOffset) {
    // Each byte that preprocessing or decoding changes, after runs of plain
    // text of every length: the sheet must read as its decoded text does.
    const std::string kSpecial[] = {
        std::string(1, '\0'), "\f", "\r", "\r\n", "\x80", "\xFF", "\xC3"};
    // The prefix `p{color:` is eight bytes, so the special byte starts at offsets 8 to 27, which
    // covers each alignment for a scan that works in blocks of up to 16 bytes.
    for (const std::string& special : kSpecial) {
        for (size_t run = 0; run < 20; ++run) {
            const std::string text = "p{color:" + std::string(run, 'x') + special + "yyyy\tz}";
            sheet = Stylesheet();
            parse(text);
            const std::string got = first_colour(sheet, *names);
            const std::string decoded = css_parser::preprocess(encodings::decode_sheet(text));
            sheet = Stylesheet();
            parse(decoded);
            EXPECT_EQ(got, first_colour(sheet, *names))
                << run << " " << static_cast<int>(special[0]);
        }
    }
}

TEST_F(SheetTest, Utf16SheetReadsLikeUtf8) {
    const std::string utf8 = "p { color: red }";
    std::string utf16 = "\xFF\xFE";
    // After the FF FE mark each unit is little-endian: the ASCII byte first, then a zero byte.
    for (char c : utf8) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    parse(utf16);
    EXPECT_EQ(tags(), "p");
}

TEST_F(SheetTest, DeepNestingIsBounded) {
    std::string text;
    // 2000 levels go far past kMaxNesting, 32, so the block at the limit is skipped with p inside
    // it. The braces are never closed; the end of the text does that.
    for (int i = 0; i < 2000; ++i) text += "@media screen {";
    text += "p {}";
    parse(text);
    EXPECT_TRUE(sheet.entries.empty());
    sheet = Stylesheet();
    std::string shallow;
    // Ten levels stay below the limit and p is kept. The context is the one used above, so this
    // also needs its `nesting` to have come back down after the first parse.
    for (int i = 0; i < 10; ++i) shallow += "@layer {";
    parse(shallow + "p {}");
    EXPECT_EQ(tags(), "p");
}

}  // namespace
}  // namespace vireolay
