// Unicode property escapes and their name tables.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "korva/js_regexp_syntax/parser.h"
#include "korva/js_regexp_syntax/tests/check_fixture.h"
#include "korva/unicode_tables/unicode_data.h"

namespace korva::js_regexp_syntax {
namespace {

using testing::check;
using testing::err;

// A row passes only if the escape is the first term of the pattern. A lone value such as `L` is
// stored under the name `General_Category`, while a written `gc` stays `gc`: names are kept as
// spelled, not brought to one form.
TEST(RegExpProperties, AcceptedNamesAndValues) {
    struct Case {
        const char* pattern;
        const char* flags;
        const char* name;
        const char* value;  // nullptr: none
        bool negative;
        // True just for the `RGI_Emoji` row, a property whose matches are strings and not single
        // code points.
        bool strings;
    };
    const Case cases[] = {
        {"\\p{L}", "u", "General_Category", "L", false, false},
        {"\\p{Lu}", "u", "General_Category", "Lu", false, false},
        {"\\p{Letter}", "v", "General_Category", "Letter", false, false},
        {"\\p{gc=Lu}", "u", "gc", "Lu", false, false},
        {"\\p{General_Category=Lowercase_Letter}", "u", "General_Category", "Lowercase_Letter",
         false, false},
        {"\\p{sc=Grek}", "u", "sc", "Grek", false, false},
        {"\\p{Script_Extensions=Greek}", "u", "Script_Extensions", "Greek", false, false},
        {"\\p{scx=Hrkt}", "u", "scx", "Hrkt", false, false},
        {"\\p{ASCII}", "u", "ASCII", nullptr, false, false},
        {"\\p{Any}", "u", "Any", nullptr, false, false},
        {"\\P{White_Space}", "u", "White_Space", nullptr, true, false},
        {"\\p{RGI_Emoji}", "v", "RGI_Emoji", nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The 3 shifts the reported positions: `\p{L}` is five bytes long, so its span must be 3
        // to 8.
        auto r = check(c.pattern, std::string_view(c.flags), 3);
        // Stops the test here on a parse error, since the next line dereferences `r`.
        ASSERT_TRUE(r.has_value()) << r.error().message();
        const Term& t = r->body.alternatives.at(0).terms.at(0);
        // Must hold before the `std::get` below, which throws when the variant holds another kind
        // of node.
        ASSERT_EQ(t.kind(), TermKind::UnicodePropertyEscape);
        const auto& p = *std::get<std::unique_ptr<UnicodePropertyEscape>>(t.node);
        EXPECT_EQ(p.name, c.name);
        // A null `value` has to become an empty optional, because a string view cannot be built
        // from a null pointer.
        EXPECT_EQ(p.value, c.value ? std::optional<std::string_view>(c.value) : std::nullopt);
        EXPECT_EQ(p.negative, c.negative);
        EXPECT_EQ(p.strings, c.strings);
        EXPECT_EQ(p.span, (Span{3, 3 + static_cast<uint32_t>(std::string_view(c.pattern).size())}));
    }
    // Without `u` or `v`, \p is the identity escape p.
    auto legacy = check("\\p{L}", "");
    // `\p{L}` then reads as four separate terms: `p`, `{`, `L` and `}`.
    ASSERT_TRUE(legacy.has_value());
    EXPECT_EQ(legacy->body.alternatives[0].terms.size(), 4u);
}

// The two numbers are the start and end of the reported span in the pattern. In `\p{Foo=Bar}` it
// is the value, 7 to 10, that is reported although the name is unknown too.
TEST(RegExpProperties, Errors) {
    // The unterminated rows start at the backslash and end where the name stops: `\p{L u}` gives 0
    // to 4, just before the space.
    testing::expect_errors({
        err("\\p{lu}", "u", "Invalid unicode property name and/or value", 3, 5),
        err("\\p{gc=Foo}", "u", "Invalid unicode property name", 6, 9),
        err("\\p{Foo=Bar}", "u", "Invalid unicode property name", 7, 10),
        err("\\p{Script}", "u", "Invalid unicode property name and/or value", 3, 9),
        err("\\p{gc=}", "u", "Invalid unicode property name and/or value", 3, 5),
        err("\\p{ASCII=Yes}", "u", "Invalid unicode property name", 9, 12),
        err("\\p{RGI_Emoji}", "u", "Invalid unicode property `RGI_Emoji`", 3, 12),
        err("\\P{RGI_Emoji}", "v", "Property name `RGI_Emoji` is not allowed here", 0, 13),
        err("[\\P{Basic_Emoji}]", "v", "Property name `Basic_Emoji` is not allowed here", 1, 16),
        err("\\p{}", "u", "Unterminated unicode property escape", 0, 3),
        err("\\p", "u", "Unterminated unicode property escape", 0, 2),
        err("\\pL", "u", "Unterminated unicode property escape", 0, 2),
        err("\\p{L", "u", "Unterminated unicode property escape", 0, 4),
        err("\\p{L u}", "u", "Unterminated unicode property escape", 0, 4),
        err("[\\p{Lx}]", "u", "Invalid unicode property name and/or value"),
    });
    // The same pattern parses under `v` in the first test, so the help text names the missing
    // mode.
    auto strings = check("\\p{RGI_Emoji}", "u");
    ASSERT_FALSE(strings.has_value());
    EXPECT_EQ(strings.error().help(),
              std::optional<std::string_view>("Enable `UnicodeSetsMode` to use this property"));
}

// A value counts only under its own property: `Lu` goes with `gc` but not with `sc`. Short and
// long spellings both work, and case matters, so `GC` and `latin` fail.
TEST(RegExpProperties, ValuePairsFollowTheirName) {
    EXPECT_TRUE(is_valid_property_value("gc", "Zs"));
    EXPECT_TRUE(is_valid_property_value("General_Category", "cntrl"));
    EXPECT_TRUE(is_valid_property_value("Script", "Zyyy"));
    EXPECT_TRUE(is_valid_property_value("scx", "Katakana_Or_Hiragana"));
    EXPECT_FALSE(is_valid_property_value("sc", "Lu"));
    EXPECT_FALSE(is_valid_property_value("gc", "Latin"));
    EXPECT_FALSE(is_valid_property_value("gc", "Alphabetic"));
    EXPECT_FALSE(is_valid_property_value("Alphabetic", "Yes"));
    EXPECT_FALSE(is_valid_property_value("GC", "Lu"));
    EXPECT_FALSE(is_valid_property_value("sc", "latin"));
}

// The checker admits exactly the names of the matching engine's tables, so
// a pattern it lets through always compiles.
TEST(RegExpProperties, EveryNameOfTheEngineTablesIsAdmitted) {
    namespace re = unicode_tables;
    // Reports only whether the whole escape parses. The body is copied into a string because a
    // string view cannot be joined with `+` here.
    auto admitted = [](std::string_view body, const char* flags) {
        return check("\\p{" + std::string(body) + "}", flags).has_value();
    };
    for (const re::PropertyName& n :
         std::span(re::kGeneralCategoryNames, re::kGeneralCategoryNameCount)) {
        // The table gives the length, so the view does not depend on a terminating zero.
        const std::string_view name(n.name, n.length);
        EXPECT_TRUE(admitted(name, "u")) << name;
        // A general category value must work both alone and after `gc=`.
        EXPECT_TRUE(admitted("gc=" + std::string(name), "u")) << name;
    }
    for (const re::PropertyName& n : std::span(re::kScriptNames, re::kScriptNameCount)) {
        const std::string_view name(n.name, n.length);
        EXPECT_TRUE(admitted("sc=" + std::string(name), "u")) << name;
        EXPECT_TRUE(admitted("Script_Extensions=" + std::string(name), "v")) << name;
        // A script name needs its `sc=` or `scx=` prefix; standing alone it must be rejected.
        EXPECT_FALSE(admitted(name, "u")) << name;
    }
    for (const re::BinaryProperty& p : std::span(re::kBinaryProperties, re::kBinaryPropertyCount)) {
        EXPECT_TRUE(admitted(p.name, "u")) << p.name;
        // Not every binary property has a second name, and a null one must not reach the string
        // view parameter.
        if (p.alias != nullptr) {
            EXPECT_TRUE(admitted(p.alias, "v")) << p.alias;
        }
    }
    for (const re::StringProperty& p : std::span(re::kStringProperties, re::kStringPropertyCount)) {
        EXPECT_TRUE(admitted(p.name, "v")) << p.name;
        // Properties of strings exist only under `v`, so each name is tried in both modes.
        EXPECT_FALSE(admitted(p.name, "u")) << p.name;
    }
}

}  // namespace
}  // namespace korva::js_regexp_syntax
