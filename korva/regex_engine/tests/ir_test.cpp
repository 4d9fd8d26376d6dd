/*
 * Builds small regex trees and checks the helpers that assemble, copy and walk them. Results are
 * compared through describe, which turns a tree into text, so a difference in shape shows as a
 * difference in a string. The copy tests cover its depth limit, its independence from the original
 * and the nodes it refuses. The walk tests record the visiting order in a string, with the
 * callback free to replace the node it is given.
 */
#include "korva/regex_engine/ir.h"

#include <gtest/gtest.h>

#include "korva/regex_engine/tests/builders.h"

namespace korva::regex_engine {
namespace {

using namespace test;

// One Char node for each byte; the cast keeps bytes above 127 from turning negative.
std::vector<RegexNode> chars(const std::string& s) {
    std::vector<RegexNode> out;
    for (char c : s) out.push_back(ch(static_cast<unsigned char>(c)));
    return out;
}

TEST(RegexIr, MakeAlternationBuildsABalancedTree) {
    struct Case {
        std::string alternatives;
        std::string shape;
    } cases[] = {
        {"", "Empty"},
        {"a", "a"},
        {"ab", "Alt(a | b)"},
        {"abc", "Alt(a | Alt(b | c))"},
        {"abcd", "Alt(Alt(a | b) | Alt(c | d))"},
        {"abcde", "Alt(Alt(a | b) | Alt(c | Alt(d | e)))"},
    };
    // The list is cut at half its length, rounded down, so five alternatives split into 2 and 3.
    // Depth then grows with the logarithm of the count, while the written order, which decides
    // priority, is kept.
    for (const Case& c : cases) {
        EXPECT_EQ(describe(make_alternation(chars(c.alternatives))), c.shape) << c.alternatives;
    }
}

TEST(RegexIr, MakeSequenceUnwrapsASingleItem) {
    EXPECT_EQ(describe(make_sequence({})), "Empty");
    EXPECT_EQ(describe(make_sequence(chars("a"))), "a");
    EXPECT_EQ(describe(make_sequence(chars("ab"))), "Seq(a b)");
}

// A chain of non-capturing loops whose deepest node lies `levels` below the root.
RegexNode chain(int levels) {
    // The character is level 0 and each loop puts one more node above it.
    RegexNode node = ch('x');
    for (int i = 0; i < levels; ++i) node = loop(std::move(node), 0, std::nullopt);
    return node;
}

TEST(RegexIr, CopyNodeGivesUpBeyondOneHundredLevels) {
    RegexNode deep = chain(100);
    auto copy = copy_node(deep, 0);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(describe(*copy), describe(deep));
    // The limit is exact: 100 levels copy, 101 give nothing.
    EXPECT_FALSE(copy_node(chain(101), 0).has_value());
}

TEST(RegexIr, CopyNodeIsDeepAndRefusesStringSets) {
    RegexNode original =
        seq_of(alt(ch('a'), bracket({{'0', '9'}})), look(ch('b'), true), loop1(dot(), 1, 3));
    auto copy = copy_node(original, 0);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(describe(*copy), describe(original));
    // Changing the copy leaves the original alone.
    copy->as<ir::Sequence>().items[0].as<ir::Alt>().left->as<ir::Char>().code_point = 'z';
    EXPECT_EQ(original.as<ir::Sequence>().items[0].as<ir::Alt>().left->as<ir::Char>().code_point,
              'a');

    // The string set lies two levels down, so the refusal has to travel up through the loop and
    // the alternation.
    RegexNode with_strings = seq_of(ch('a'), alt(ch('b'), loop(strings({{'x', 'y'}}), 0, 2)));
    EXPECT_FALSE(copy_node(with_strings, 0).has_value());
}

TEST(RegexIrDeathTest, CopyNodeStopsOnACaptureGroup) {
    RegexNode g = group(0, ch('a'));
    // A capture group ends the process, where a string set just gives no copy: a caller must rule
    // groups out first.
    EXPECT_DEATH(copy_node(g, 0), "Refusing to duplicate a capture group");
}

TEST(RegexIr, WalkTracksTheInnermostLookaround) {
    // a (?<= b (?= c ) d ) e
    RegexNode root =
        seq_of(ch('a'), look(seq_of(ch('b'), look(ch('c'), false), ch('d')), true), ch('e'));
    // The flag follows the nearest lookaround: c is inside the lookbehind too, but its own
    // lookahead makes it "-", and d is "+" again.
    std::string pre, post;
    walk_nodes(
        root,
        [&](RegexNode& n, bool inside_lookbehind) {
            if (n.kind() == RegexNodeKind::Char)
                pre += describe(n) + (inside_lookbehind ? "+" : "-");
        },
        false);
    EXPECT_EQ(pre, "a-b+c-d+e-");
    // Other nodes leave a dot: after c comes the lookahead, after d the inner sequence and the
    // lookbehind, after e the root.
    walk_nodes(
        root,
        [&](RegexNode& n, bool) { post += n.kind() == RegexNodeKind::Char ? describe(n) : "."; },
        true);
    // Children before their parent.
    EXPECT_EQ(post, "abc.d..e.");
}

TEST(RegexIr, PreOrderWalkDescendsAReplacement) {
    RegexNode root = seq_of(ch('a'), ch('b'));
    std::string seen;
    walk_nodes(
        root,
        [&](RegexNode& n, bool) {
            // The walk goes on into the node that now stands here, so x and y are visited and the
            // old b is not.
            if (n.kind() == RegexNodeKind::Char && n.as<ir::Char>().code_point == 'b')
                n = seq_of(ch('x'), ch('y'));
            seen += describe(n) + ";";
        },
        false);
    EXPECT_EQ(seen, "Seq(a b);a;Seq(x y);x;y;");
}

}  // namespace
}  // namespace korva::regex_engine
