/*
 * Checks that packing and unpacking a list gives what a copy of it would hold. Lists come from
 * parsed text, from values built by hand to reach the rarer layouts, and from token records packed
 * jointly. Other cases drop, move and reassign lists that share a block, then read the ones that
 * are left. Comparison goes through `expect_same`, which also covers nested contents.
 */
#include "vireolay/css_tokenizer/packed_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/token_rules.h"
#include "vireolay/css_tokenizer/tests/expect_same_values.h"

namespace vireolay {
namespace {

using testing_values::expect_same;

TEST(PackedValues, UnpackGivesBackEveryValueOfParsedText) {
    const char* const kTexts[] = {
        "red",
        "1px solid rgb(0 0 0 / 50%)",
        "12.5e1px -3 +.5 40% 1e3",
        "\"plain\" 'it\\'s' \"a\\62 c\"",
        "url(a.png) url( \"b.png\" ) src(x)",
        "#fff #-x #1a \\41 bc",
        "calc(100% - (2 * var(--gap, 4px))) [a b] {c: d}",
        "f(g(h(i(j(k())))))",
        "@media <!-- --> ! ; : , \\\n",
        "\"unclosed\n x url(bad url) y",
        "\xF0\x9F\x98\x80 caf\xC3\xA9 \\1F600",
        "u+0-7F 1e 1e+ 3. 1.5.5",
    };
    for (const char* text : kTexts) {
        for (const uint32_t options : {css_parser::kGroup, css_parser::kGroupAndStrip}) {
            const std::vector<ComponentValue> values =
                css_parser::parse_component_values(text, options);
            const PackedValues packed(values);
            EXPECT_EQ(packed.size(), values.size()) << text;
            // Compared with a copy, since that is what `unpack` promises to match.
            expect_same(packed.unpack(), std::vector<ComponentValue>(values), text);
        }
    }
}

TEST(PackedValues, ValuesMadeInCodeKeepTextsThatTheirSourceDoesNotHold) {
    std::vector<ComponentValue> values;
    // A string whose source escapes its quotation mark; a dimension whose
    // unit is escaped; a text longer than its source; a function value with
    // no source text of its own.
    values.push_back(css_tokenizer::make_token(css_kind::kString, "say \"hi\""));
    // Written plainly, 2 with the unit e3 would read as the number 2000, which is why the unit
    // needs an escape.
    values.push_back(css_tokenizer::make_token(css_kind::kDimension, "e3", 2, 0));
    ComponentValue longer;
    longer.kind = css_kind::kIdent;
    // At 24 bytes against a 1-byte source, this text cannot lie within it and is stored
    // separately.
    longer.text = "a-rather-long-identifier";
    longer.repr = "x";
    values.push_back(longer);
    ComponentValue far;  // a text within its source, but past where an offset is kept
    far.kind = css_kind::kUrl;
    // The text starts at 4 + 300 = 304, beyond the largest offset a record holds, 254.
    far.repr = "url(" + std::string(300, ' ') + "far.png)";
    far.text = "far.png";
    values.push_back(far);
    ComponentValue function;
    function.kind = css_kind::kFunction;
    // With an empty source text, the name has to be stored on its own.
    function.text = "attr";
    function.children.push_back(css_tokenizer::make_token(css_kind::kIdent, "data-x"));
    function.children.push_back(ComponentValue());  // an empty record
    ComponentValue block;
    block.kind = css_kind::kBracketBlock;
    function.children.push_back(block);  // an empty block
    values.push_back(function);
    // Only the offset of a text is limited to one byte; its size has 32 bits.
    values.push_back(css_tokenizer::make_token(css_kind::kUrl, std::string(200000, 'q')));
    values.push_back(css_tokenizer::make_token(css_kind::kHash, "fff"));
    values.push_back(css_tokenizer::make_token(css_kind::kHash, "123"));
    // The sign of zero survives only if the number's bits are copied unchanged.
    values.push_back(css_tokenizer::make_token(css_kind::kNumber, "", -0.0f, 1));
    values.push_back(css_tokenizer::make_token(css_kind::kPercentage, "", 3.4e38f));
    // Fields that do not belong to the kind are not kept, as in a copy.
    ComponentValue odd_function = function;
    odd_function.number = 5;
    odd_function.number_type = 1;
    odd_function.hash_is_id = 1;
    // Moved in, because a copy would already drop the fields that this case is about.
    values.push_back(std::move(odd_function));
    ComponentValue odd_ident = css_tokenizer::make_token(css_kind::kIdent, "with-children");
    // Measuring and writing both skip the children of a token kind, so this one must vanish
    // without upsetting the sizes.
    odd_ident.children.push_back(css_tokenizer::make_token(css_kind::kIdent, "lost"));
    odd_ident.number = 7;
    odd_ident.hash_is_id = 1;
    values.push_back(std::move(odd_ident));
    const std::vector<ComponentValue> unpacked = PackedValues(values).unpack();
    // The expected side must be a copy: the odd values in `values` still carry fields that packing
    // drops.
    expect_same(unpacked, std::vector<ComponentValue>(values), "made");
    // The last value is the odd identifier, the one before it the odd function, and the third from
    // the end the percentage.
    EXPECT_EQ(unpacked.back().number, 0);
    EXPECT_TRUE(unpacked.back().children.empty());
    EXPECT_EQ(unpacked[unpacked.size() - 2].number, 0);
    EXPECT_EQ(unpacked[unpacked.size() - 3].number, 3.4e38f);
}

TEST(PackedValues, CopiesShareTheBlockAndOutliveTheOriginal) {
    const std::vector<ComponentValue> values = css_parser::parse_component_values(
        "a(b, c) [d] 'a long string that is not inline'", css_parser::kGroup);
    PackedValues copy;
    PackedValues moved;
    {
        // Lives only to the end of this scope, so the checks after it read a block whose first
        // owner is gone.
        auto original = std::make_unique<PackedValues>(values);
        copy = *original;
        PackedValues second(*original);
        moved = std::move(second);
        // A moved-from list has no block and reads as empty.
        EXPECT_TRUE(second.empty());
        copy = copy;  // self-assignment keeps the block
    }
    expect_same(copy.unpack(), values, "copy");
    expect_same(moved.unpack(), values, "moved");
    // Leaves `moved` as the only holder, so the block must not be freed here.
    copy = PackedValues();
    EXPECT_TRUE(copy.empty());
    expect_same(moved.unpack(), values, "moved after the copy let go");

    // An empty list gets no block, so both reads take the null path.
    const PackedValues none{std::vector<ComponentValue>()};
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(none.unpack().empty());
}

// Lists packed together into one block each read back as that list packed
// alone, whatever is dropped or copied around them; an empty list is empty.
TEST(PackedValues, ListsPackedTogetherReadAsEachAlone) {
    // The escape and the space that ends it make "\62 c" the single identifier bc, whose text is
    // not in its source. The spaces inside the brackets test that nested whitespace is left out.
    const std::string text = css_parser::preprocess(
        "a 1px f(x, [y] ) ; \\62 c \"s\\\"t\" url( u ) ; ; g( h( i ) ) #id 50% ; {b} 1e3");
    css_parser::TextRuleReader reader(text);
    const std::span<const css_parser::Token> records = reader.read_block();
    // The top-level positions of each part between ";", white space left out.
    std::vector<std::vector<uint32_t>> parts(1);
    // Stepping by span keeps to the top level, so positions inside functions and blocks are not
    // listed.
    for (uint32_t i = 0; i < records.size(); i += records[i].span) {
        if (records[i].kind == css_kind::kSemicolon) {
            parts.emplace_back();
        } else if (records[i].kind != css_kind::kWhitespace) {
            parts.back().push_back(i);
        }
    }
    // Four semicolons make five parts, and the two with only a space between them give the empty
    // one.
    ASSERT_EQ(parts.size(), 5u);
    ASSERT_TRUE(parts[2].empty());
    std::vector<std::span<const uint32_t>> lists(parts.begin(), parts.end());
    // Each place starts with a list of its own, so `pack_lists` has old contents to release, also
    // at the empty part.
    std::vector<PackedValues> packed(lists.size(), PackedValues(records, parts[0], reader.texts()));
    PackedValues::pack_lists(records, lists, reader.texts(), packed);  // what was there is replaced
    ASSERT_EQ(packed.size(), parts.size());
    std::vector<std::vector<ComponentValue>> want;
    // Packs each part alone, in its own block, as the reference for the joint results.
    for (const auto& part : parts)
        want.push_back(PackedValues(records, part, reader.texts()).unpack());
    EXPECT_TRUE(packed[2].empty());
    // The function g, #id and 50% make three; what g contains is not counted.
    EXPECT_EQ(packed[3].size(), 3u);
    const PackedValues kept = packed[3];
    packed[0] = PackedValues();
    // Assigns between two lists of the same block, where only the window changes. Lists 1 and 4
    // must read as before.
    packed[3] = packed[1];
    for (size_t k : {1, 4}) expect_same(packed[k].unpack(), want[k], "list " + std::to_string(k));
    expect_same(packed[3].unpack(), want[1], "list 3 after assignment");
    // Drops every other holder, so `kept` alone must keep the whole shared block alive.
    packed.clear();
    expect_same(kept.unpack(), want[3], "kept copy");
    // And each alone reads as the text's own values.
    expect_same(want[1],
                css_parser::parse_component_values("\\62 c \"s\\\"t\" url( u )",
                                                   css_parser::kGroupAndStrip),
                "list 1 against the text");
}

}  // namespace
}  // namespace vireolay
