/*
 * Checks that a declaration block comes out the same whether it is read from grouped component
 * values or from token records. The parameterised fixture runs each of its tests over both sources
 * and puts a recording hook in place of the property parser, so a test can look at what reached
 * the hook or at what the store kept. RawValues compares the two stores directly over a list of
 * awkward blocks. The NameCache test holds the cache against the string tables it serves.
 */
#include "vireolay/stylesheet/declarations.h"

#include <gtest/gtest.h>

#include <cstring>

#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/token_rules.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/css_tokenizer/tests/expect_same_values.h"

namespace vireolay {
namespace {

// One call of the recording hook, with the value written back as text; `overlay` is the store's
// suppress_raw_copies at that moment, which may change again by the end of the block.
struct Seen {
    std::string name;
    std::string value;
    bool important;
    bool overlay;
};

// Declarations read from grouped component values (false) and from the
// token records a sheet is read into (true) must come out the same.
class DeclarationsTest : public ::testing::TestWithParam<bool> {
  protected:
    DeclarationsTest() {
        environment.names = names.get();
        environment.properties = {this, record};
    }
    static void record(const void* self, DeclarationStore& store, StringTable& table,
                       StringId property, std::vector<ComponentValue> value,
                       std::string_view base_url, bool important, const StyleHost* host) {
        // The hook's context arrives as const void*, while the fixture behind it is not const, so
        // casting the const away to append is allowed.
        auto* t = const_cast<DeclarationsTest*>(static_cast<const DeclarationsTest*>(self));
        t->seen.push_back({*string_id::resolve(table, property),
                           css_parser::serialize_component_values(value, -1, true), important,
                           store.suppress_raw_copies});
        style::store_raw_value(nullptr, store, table, property, std::move(value), base_url,
                               important, host);
    }
    void parse(std::string_view text) {
        // True goes through preprocess and the token reader. False hands over the text as it is,
        // so there parse_component_values has to make the NUL replacement itself.
        if (GetParam()) {
            const std::string preprocessed = css_parser::preprocess(text);
            css_parser::TextRuleReader reader(preprocessed);
            css_parser::parse_declarations(store, environment, reader.read_block(), reader.texts(),
                                           "");
            return;
        }
        css_parser::parse_declarations(
            store, environment, css_parser::parse_component_values(text, css_parser::kGroup), "");
    }
    std::string names_seen() {
        std::string out;
        for (const Seen& s : seen) out += (out.empty() ? "" : ",") + s.name;
        return out;
    }

    std::shared_ptr<StringTable> names = string_id::new_table();
    ParseEnvironment environment;
    DeclarationStore store;
    std::vector<Seen> seen;
};

// A bad start is dropped up to the next semicolon, so `.x { color: blue } width: 1px` loses width
// too, while a semicolon after the block saves it. A start with `&` or an at-rule ends at its
// block instead. `color:` still reaches the hook, with an empty value.
TEST_P(DeclarationsTest, WhichDeclarationsReachTheParser) {
    struct {
        const char* block;
        const char* names;
    } cases[] = {
        {"color:red;;;background:blue", "color,background"},
        {"color red; width: 1px", "width"},
        {"COLOR: red", "color"},
        {"--Main-Color: x", "--Main-Color"},
        {"@media x { a: b } color: red; @foo; width: 1px", "color,width"},
        {"& .x { color: blue } width: 1px", "width"},
        {".x { color: blue } width: 1px", ""},
        {".x { color: blue }; width: 1px", "width"},
        {"   \n ", ""},
        {"color:", "color"},
        {"} width: 1px; height: 2px", "height"},
        {"12px; width: 1px", "width"},
    };
    for (const auto& c : cases) {
        seen.clear();
        parse(c.block);
        EXPECT_EQ(names_seen(), c.names) << c.block;
    }
}

// Only a final `!` with `important` is taken off the value: `1px !! important` keeps `1px !`, and
// `1px important` without the bang stays whole and normal. A marker alone leaves an empty
// important value.
TEST_P(DeclarationsTest, ImportanceMarkerMayHaveSpaceOrCommentsAfterTheBang) {
    parse(
        "width:1px!IMPORTANT; height: 1px ! important; top: 1px !important  ; left: !important; "
        "color: red !/* x */ important; right: 1px important; bottom: 1px !! important");
    ASSERT_EQ(seen.size(), 7u);
    const std::pair<bool, const char*> expected[] = {{true, "1px"},  {true, "1px"},
                                                     {true, "1px"},  {true, ""},
                                                     {true, "red"},  {false, "1px important"},
                                                     {true, "1px !"}};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].important, expected[i].first) << i;
        EXPECT_EQ(seen[i].value, expected[i].second) << i;
    }
}

// The hook sees the flag already set for `-vl-anim` itself and for what follows. After the block
// the store has its earlier value again: false in the first parse, true where the caller had set
// it.
TEST_P(DeclarationsTest, AnimationOverlayFlagHoldsForTheRestOfTheBlockOnly) {
    parse("width: 1px; -vl-anim: 1; opacity: 0");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].overlay);
    EXPECT_TRUE(seen[1].overlay);
    EXPECT_TRUE(seen[2].overlay);
    EXPECT_FALSE(store.suppress_raw_copies);
    seen.clear();
    parse("-VL-ANIM: 1; opacity: 0");
    EXPECT_FALSE(seen[1].overlay);  // the marker is compared before case folding
    store.suppress_raw_copies = true;
    parse("opacity: 1");
    EXPECT_TRUE(store.suppress_raw_copies);
}

TEST_P(DeclarationsTest, StoreKeepsImportantAgainstLaterNormal) {
    // With no hook the parser stores the raw values itself, so this covers its built-in path.
    environment.properties = {};
    parse("color: red !important; color: blue; width: 1px; width: 2px");
    const StringId color = string_id::intern(*names, "color");
    const StringId width = string_id::intern(*names, "width");
    ASSERT_EQ(store.declarations.count(color), 1u);
    EXPECT_EQ(store.declarations[color].value.as_raw().at(0).text, "red");
    EXPECT_EQ(store.declarations[width].value.as_raw().at(0).number, 2);
    // Red takes order 1, the refused blue takes none, and the two widths take 2 and 3; next_order
    // is thus the last order given, not the one to come.
    EXPECT_EQ(store.declarations[width].order, 3u);
    EXPECT_EQ(store.next_order, 3);
}

TEST_P(DeclarationsTest, NulAndLineEndingsReadAsTheirReplacements) {
    environment.properties = {};
    // The explicit length of 8 keeps the part after the NUL; a plain literal would end at `x`.
    parse(std::string_view("--a: x\0y", 8));
    const StringId a = string_id::intern(*names, "--a");
    ASSERT_EQ(store.declarations.count(a), 1u);
    EXPECT_EQ(store.declarations[a].value.as_raw().at(0).text, "x\xEF\xBF\xBDy");
}

// False refuses the declaration. The value has to be the single word `sticky`, so the importance
// marker must be gone before the host is asked.
bool refuse_sticky(void*, std::string_view name, const std::vector<ComponentValue>& value) {
    return !(name == "position" && value.size() == 1 && value[0].text == "sticky");
}

// The veto comes before the hook, so the sticky declaration never shows in `seen`. The later
// `position: relative` is judged on its own and passes.
TEST_P(DeclarationsTest, HostVetoDropsOnlyThatDeclaration) {
    DocumentContainerOps ops{};
    ops.allow_declaration = refuse_sticky;
    StyleHost host;
    host.container = {nullptr, &ops};
    environment.host = &host;
    parse("position: sticky !important; top: 0; position: relative");
    EXPECT_EQ(names_seen(), "top,position");
}

// Escapes whose text is longer than their source, then url tokens whose
// text is dropped (a bad url) or empty: every value reads back.
TEST_P(DeclarationsTest, TextsLongerThanTheirSourceAndDroppedTextsReadBack) {
    std::string name;
    // Each `\0` is two bytes of source and reads as U+FFFD, three bytes in UTF-8, so 30 of them
    // grow from 60 bytes to 90.
    for (int i = 0; i < 30; ++i) name += "\\0";
    const std::string value = "\"" + name + "\" url(\\0x y) url(\\0\\0) url()";
    parse(name + ": " + value);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].value, value);
}

INSTANTIATE_TEST_SUITE_P(BothSources, DeclarationsTest, ::testing::Bool());

using testing_values::expect_same;

// Without a property parser, values read from token records are packed
// straight from them: the stored declarations must be those that the
// component-value path stores.
TEST(RawValues, PackedFromTokenRecordsAsFromComponentValues) {
    const char* const kBlocks[] = {
        "color: red; width: 1px",
        "margin: 1px 2.5em -3% +.5e1px; z-index: 10",
        "background: url(a.png) no-repeat, url( \"b c.png\" ), url(  x\\y  )",
        "content: \"a\\62 c\" 'it\\'s' \"line\\\nnext\"; --x: \"\\\"\"",
        "font-family: \\66oo, b\\61r, caf\xC3\xA9, \xF0\x9F\x98\x80",
        "width: calc(100% - (2 * var(--gap, 4px))); --Gap: [a b] {c: d}",
        "a: var(--a); b: VAR(--b) x; c: v\\61r(--c); d: vars(--d) va(--d); e: [ f(var(--e)) ]; g: "
        "var",
        "WIDTH: 1px !IMPORTANT; height: 2px ! /* c */ important; top: 1px !important x",
        "a: f(); b: (); c: f( ); d: [ ]; e: g(h())",
        "a: 'bad\n; b: url(a b); c: f(]); d: f(!;); e: x ! y",
        "grid-template-areas: \"a b\" \"c d\"; color: #fff; x: #-a #1b #\\31 x",
        "@media x { a: b } color: red; & .y { z: 1 } top: 0; @foo; left: 1px",
        "transform: rotate(45DEG) translate(1e3px, 1E-2px); u: u+0-7F 1e 1e+ 3. 1.5.5",
        "a:b;c :d ; e: f g  h  ;;; : x; 12px; k: ;",
        "x: \x80\xFF bad\xC3 bytes; y: a\\",
        "f: \\; g: \\\n",
        // Escaped texts longer than their source, then url tokens whose text is dropped.
        "\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0: "
        "\"\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\" url(\\0x y) "
        "url(\\0\\0) url()",
    };
    // Both paths intern into one table, so equal names have equal ids and the two stores can be
    // compared by id.
    auto names = string_id::new_table();
    ParseEnvironment environment;
    environment.names = names.get();
    for (const char* block : kBlocks) {
        DeclarationStore from_values;
        css_parser::parse_declarations(
            from_values, environment, css_parser::parse_component_values(block, css_parser::kGroup),
            "");
        DeclarationStore from_records;
        const std::string text = css_parser::preprocess(block);
        css_parser::TextRuleReader reader(text);
        css_parser::parse_declarations(from_records, environment, reader.read_block(),
                                       reader.texts(), "");
        // The sizes must agree before the loop, which steps `want` along the other map without
        // checking for its end.
        ASSERT_EQ(from_records.declarations.size(), from_values.declarations.size()) << block;
        EXPECT_EQ(from_records.next_order, from_values.next_order) << block;
        auto want = from_values.declarations.begin();
        for (const auto& [property, declared] : from_records.declarations) {
            const std::string where =
                std::string(block) + " @" + *string_id::resolve(*names, property);
            EXPECT_EQ(property, want->first) << where;
            EXPECT_EQ(declared.important, want->second.important) << where;
            EXPECT_EQ(declared.has_var, want->second.has_var) << where;
            EXPECT_EQ(declared.order, want->second.order) << where;
            expect_same(declared.value.as_raw(), want->second.value.as_raw(), where);
            ++want;
        }
    }
}

// The cache gives the table's own ids, for names that share a slot, while
// it grows, and after a switch to another table whose ids differ.
TEST(NameCache, GivesTheIdsOfTheTableItServes) {
    auto first = string_id::new_table();
    auto second = string_id::new_table();
    // Fifty extra names push the ids of `second` away from those of `first`, so an id kept from
    // the wrong table shows up.
    for (int i = 0; i < 50; ++i) string_id::intern(*second, "shift-" + std::to_string(i));
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) names.push_back("name-" + std::to_string(i));
    names.push_back("color");
    names.push_back("Color");
    names.push_back("");
    names.push_back(std::string(300, 'x'));  // longer than the cache keeps
    names.push_back(std::string(300, 'x') + "y");
    css_parser::NameCache cache;
    for (StringTable* table : {first.get(), second.get(), first.get()}) {
        // The first round meets the names just after a table switch, the second asks again for
        // names already seen.
        for (int round = 0; round < 2; ++round) {
            for (const std::string& name : names) {
                EXPECT_EQ(cache.intern(*table, name), string_id::intern(*table, name)) << name;
            }
        }
    }
    EXPECT_NE(string_id::intern(*first, "name-0"), string_id::intern(*second, "name-0"));
    // A table made after another is gone, often at its address, is another
    // table to the cache.
    for (int round = 0; round < 4; ++round) {
        // Freed before the new table is made, or the two could never share an address. Each round
        // also interns one more `shift-` name than the last, from one up to four, so that ids
        // differ between rounds.
        first.reset();
        first = string_id::new_table();
        for (int i = 0; i <= round; ++i) string_id::intern(*first, "shift-" + std::to_string(i));
        for (const std::string& name : names)
            EXPECT_EQ(cache.intern(*first, name), string_id::intern(*first, name)) << name;
    }
}

// At the top level `;` and `!` spoil a value but inside a function they pass, as `a ; b` and
// `f(;)` show. An empty function or block on its own, a stray closer inside a function, and a bad
// string or url are refused as well.
TEST(RawValues, Validity) {
    struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"a b", true},  {"a ; b", false}, {"a ! b", false}, {"f(!)", true},
        {"f(;)", true}, {"foo()", false}, {"()", false},    {"f(a])", false},
        {"[a]", true},  {"{}", false},    {"'a\n", false},  {"url(a b)", false},
    };
    for (const auto& c : cases) {
        auto values = css_parser::parse_component_values(c.text, css_parser::kGroupAndStrip);
        EXPECT_EQ(style::is_valid_raw_value(values), c.valid) << c.text;
    }
}

}  // namespace
}  // namespace vireolay
