/*
 * Compiles hand-built regex trees and checks the instructions, tables and counts that come out,
 * then checks the successor walk and the expansion of a character into its case variants. For
 * program shapes, emit runs the back end and listing flattens the result into one string, in which
 * branch targets are instruction indices counted from 0. The tests of brackets, counts and names
 * read the program's fields directly. The unfold tests compile nothing: they compare variant
 * lists, first for chosen characters and then for the whole fold tables, because the emitter's
 * CharSet has room for four code points.
 */
#include "korva/regex_engine/emitter.h"

#include <gtest/gtest.h>

#include "korva/regex_engine/tests/builders.h"
#include "korva/regex_engine/unfold.h"
#include "korva/regex_engine/unicode_properties.h"

namespace korva::regex_engine {
namespace {

using namespace test;

// The root is compiled as given, with no goal added, so a listing ends in Goal only if the tree
// holds one. On an error the expectation fails and an empty program is returned, so the caller
// goes on without reading a missing value.
RegexProgram emit(RegexNode root, RegexFlags flags = {}) {
    auto program = compile_regex_back_end(RegexIr{std::move(root), flags});
    EXPECT_TRUE(program.has_value());
    return program ? std::move(*program) : RegexProgram{};
}

std::string listing(const RegexProgram& p) {
    std::string s;
    for (size_t i = 0; i < p.instructions.size(); ++i) {
        s += (i ? "; " : "") + describe_insn(p.instructions[i]);
    }
    return s;
}

// Targets can be traced by counting. For a|b the Alt is 0, Char(97) is 1, the Jump is 2 and
// Char(98) is 3: the Alt's secondary 3 is the right arm, and the Jump's target 4 is the index just
// past it, here the end of the program. An unlimited maximum is listed as 4294967295.
TEST(Emitter, ProgramShapes) {
    struct Case {
        const char* what;
        // Not const, because the tree is moved into emit when its case runs; a case can be
        // compiled once.
        RegexNode tree;
        const char* listing;
    };
    // A greedy {0,1} loop whose body must consume becomes a plain Alt, while a body that may match
    // empty, or a lazy loop, keeps EnterLoop and LoopAgain. The Alt form still uses up a loop
    // number, so the loop after it gets loop_id 1. A loop's group range is half open: {2, 4}
    // resets groups 2 and 3 at the start of each iteration. The builder's back-reference numbers
    // start at 1 and the instruction's at 0. Strings are emitted backwards directly inside a
    // lookbehind, but forwards again in a lookahead within it.
    Case cases[] = {
        {"empty pattern", seq_of(empty(), goal()), "Goal"},
        {"a|b", alt(ch('a'), ch('b')),
         "Alt { secondary: 3 }; Char(97); Jump { target: 4 }; Char(98)"},
        {"a|b|c then d", seq_of(alt(ch('a'), alt(ch('b'), ch('c'))), ch('d')),
         "Alt { secondary: 3 }; Char(97); Jump { target: 7 }; Alt { secondary: 6 }; Char(98); Jump "
         "{ target: 7 }; "
         "Char(99); Char(100)"},
        {"(?:ab)*", loop(text("ab"), 0, std::nullopt),
         "EnterLoop(LoopFields { loop_id: 0, min_iters: 0, max_iters: 4294967295, greedy: true, "
         "exit: 4 }); "
         "Char(97); Char(98); LoopAgain { begin: 0 }"},
        {"loop enclosing groups 2 and 3",
         loop(seq_of(group(2, ch('a')), group(3, ch('b'))), 1, 5, false, {2, 4}),
         "EnterLoop(LoopFields { loop_id: 0, min_iters: 1, max_iters: 5, greedy: false, exit: 10 "
         "}); "
         "ResetCaptureGroup(2); ResetCaptureGroup(3); BeginCaptureGroup(2); Char(97); "
         "EndCaptureGroup(2); "
         "BeginCaptureGroup(3); Char(98); EndCaptureGroup(3); LoopAgain { begin: 0 }"},
        {"(a)? as an alternation of the reset group and nothing",
         loop(group(1, ch('a')), 0, 1, true, {1, 2}),
         "Alt { secondary: 5 }; ResetCaptureGroup(1); BeginCaptureGroup(1); Char(97); "
         "EndCaptureGroup(1)"},
        {"(?:a|bc)? then d", seq_of(loop(alt(ch('a'), text("bc")), 0, 1), ch('d')),
         "Alt { secondary: 6 }; Alt { secondary: 4 }; Char(97); Jump { target: 6 }; Char(98); "
         "Char(99); Char(100)"},
        {"(?:a|)? may match empty: a loop", seq_of(loop(alt(ch('a'), empty()), 0, 1), ch('d')),
         "EnterLoop(LoopFields { loop_id: 0, min_iters: 0, max_iters: 1, greedy: true, exit: 5 "
         "}); Alt { secondary: 4 }; Char(97); Jump { target: 4 }; LoopAgain { begin: 0 }; "
         "Char(100)"},
        {"(?:\\1a)? reads after the back-reference", loop(seq_of(backref(1), ch('a')), 0, 1),
         "Alt { secondary: 3 }; BackRef { group: 0, icase: false }; Char(97)"},
        {"(?:\\b)? a loop", loop(word_boundary(), 0, 1),
         "EnterLoop(LoopFields { loop_id: 0, min_iters: 0, max_iters: 1, greedy: true, exit: 3 "
         "}); WordBoundary { invert: false }; LoopAgain { begin: 0 }"},
        {"(?:a)?? a loop", loop(ch('a'), 0, 1, false),
         "EnterLoop(LoopFields { loop_id: 0, min_iters: 0, max_iters: 1, greedy: false, exit: 3 "
         "}); Char(97); LoopAgain { begin: 0 }"},
        {"a loop after (?:a)? keeps its number",
         seq_of(loop(ch('a'), 0, 1), loop(text("bc"), 0, std::nullopt)),
         "Alt { secondary: 2 }; Char(97); EnterLoop(LoopFields { loop_id: 1, min_iters: 0, "
         "max_iters: 4294967295, greedy: true, exit: 6 }); Char(98); Char(99); LoopAgain { begin: "
         "2 }"},
        {"a+? as a single-character loop", loop1(ch('a'), 1, std::nullopt, false),
         "Loop1CharBody { min_iters: 1, max_iters: 4294967295, greedy: false }; Char(97)"},
        {"lookahead", seq_of(look(ch('a'), false, true), ch('b')),
         "Lookahead { negate: true, start_group: 0, end_group: 0, continuation: 3 }; Char(97); "
         "Goal; Char(98)"},
        {"two code points", charset({'x', 'y'}), "CharSet([120, 121, 120, 120])"},
        {"no code points", charset({}), "JustFail"},
        {"anchors and boundaries",
         seq_of(bol(true), eol(), word_boundary(true), word_boundary(false, true)),
         "StartOfLine { multiline: true }; EndOfLine { multiline: false }; WordBoundary { invert: "
         "true }; "
         "WordBoundaryUnicodeICase { invert: false }"},
        {"back-reference", backref(2, true), "BackRef { group: 1, icase: true }"},
        {"string set of one string", strings({{'a', 'b'}}), "Char(97); Char(98)"},
        {"string set in a lookbehind", look(strings({{'a', 'b'}}), true),
         "Lookbehind { negate: false, start_group: 0, end_group: 0, continuation: 4 }; Char(98); "
         "Char(97); Goal"},
        {"lookahead inside a lookbehind", look(look(strings({{'a', 'b'}}), false), true),
         "Lookbehind { negate: false, start_group: 0, end_group: 0, continuation: 6 }; "
         "Lookahead { negate: false, start_group: 0, end_group: 0, continuation: 5 }; Char(97); "
         "Char(98); Goal; Goal"},
        {"string set of three strings", strings({{'a', 'b', 'c'}, {'d', 'e'}, {'f'}}),
         "Alt { secondary: 5 }; Char(97); Char(98); Char(99); Jump { target: 10 }; Alt { "
         "secondary: 9 }; Char(100); "
         "Char(101); Jump { target: 10 }; Char(102)"},
        {"empty string set", strings({}), "JustFail"},
    };
    for (Case& c : cases) EXPECT_EQ(listing(emit(std::move(c.tree))), c.listing) << c.what;
}

// The ways on from each kind of instruction, as the matcher takes them and
// the analyses and the target check follow them.
TEST(Program, SuccessorsOfEachKindOfInstruction) {
    using Way = std::pair<Successor, uint64_t>;
    // The targets set here and in the table differ from 8 and 9, the indices just after the
    // instruction under test, so a target mixed up with a fall-through shows.
    LoopFields fields;
    fields.exit = 12;
    insn::Lookahead ahead{};
    ahead.continuation = 20;
    insn::Lookbehind behind{};
    behind.continuation = 21;
    const struct {
        Insn insn;
        std::vector<Way> ways;
    } cases[] = {
        {insn::Goal{}, {}},
        {insn::JustFail{}, {}},
        {insn::Char{'a'}, {{Successor::Next, 8}}},
        {insn::WordBoundary{false}, {{Successor::Next, 8}}},
        {insn::BeginCaptureGroup{1}, {{Successor::Next, 8}}},
        {insn::BackRef{0, false}, {{Successor::Next, 8}}},
        {insn::Jump{3}, {{Successor::Branch, 3}}},
        {insn::Alt{15}, {{Successor::Next, 8}, {Successor::Branch, 15}}},
        {insn::EnterLoop{fields}, {{Successor::LoopBody, 8}, {Successor::LoopExit, 12}}},
        {insn::LoopAgain{2}, {{Successor::LoopBegin, 2}}},
        {insn::Loop1CharBody{0, 3, true},
         {{Successor::CharLoopBody, 8}, {Successor::CharLoopNext, 9}}},
        {ahead, {{Successor::LookaroundBody, 8}, {Successor::LookaroundNext, 20}}},
        {behind, {{Successor::LookaroundBody, 8}, {Successor::LookaroundNext, 21}}},
    };
    // Each instruction is taken to stand at index 7, so falling through gives 8. A
    // single-character loop goes on at 9, because its body is exactly one instruction. The vectors
    // are compared in order, so the fall-through of an Alt must be reported before its branch.
    for (const auto& c : cases) {
        std::vector<Way> ways;
        for_each_successor(c.insn, 7,
                           [&](Successor way, uint64_t at) { ways.emplace_back(way, at); });
        EXPECT_EQ(ways, c.ways) << describe_insn(c.insn);
    }
    // The last instruction's successor lies past the largest index.
    std::vector<Way> ways;
    // The index is passed on as 64 bits, so 0xFFFFFFFF + 1 gives 0x100000000 and does not wrap
    // round to instruction 0.
    for_each_successor(insn::Char{'a'}, 0xFFFFFFFFu,
                       [&](Successor way, uint64_t at) { ways.emplace_back(way, at); });
    EXPECT_EQ(ways, (std::vector<Way>{{Successor::Next, 0x100000000ull}}));
}

TEST(Emitter, StringSetUsesCaseVariants) {
    RegexFlags unicode;
    unicode.unicode = true;
    // The variants come in ascending order, K (75), k (107) and KELVIN SIGN (8490), and the free
    // fourth slot repeats the first, which leaves the set unchanged.
    EXPECT_EQ(listing(emit(strings({{'k'}}, true), unicode)), "CharSet([75, 107, 8490, 75])");
    // Without the Unicode flag KELVIN SIGN is not a variant of k.
    EXPECT_EQ(listing(emit(strings({{'k'}}, true))), "CharSet([75, 107, 75, 75])");
    // A character with a single variant needs no set and stays a Char, even under icase.
    EXPECT_EQ(listing(emit(strings({{'1'}}, true), unicode)), "Char(49)");
}

TEST(Emitter, BracketsBecomeBitmapsOrTableEntries) {
    RegexProgram az = emit(bracket({{'a', 'z'}}));
    ASSERT_EQ(az.instructions.size(), 1u);
    ASSERT_EQ(az.instructions[0].kind(), InsnKind::AsciiBracket);
    const AsciiBitmap& bits = az.instructions[0].as<insn::AsciiBracket>().bitmap;
    // Runs past 127 on purpose: a code point beyond the bitmap's range must come back as absent.
    for (uint32_t c = 0; c < 200; ++c) EXPECT_EQ(bits.contains(c), c >= 97 && c <= 122) << c;
    EXPECT_TRUE(az.bracket_table.empty());

    RegexProgram all = emit(bracket({{0, 127}}));
    // 32 hex digits of f are 128 set bits, one for each ASCII code point.
    EXPECT_EQ(describe_insn(all.instructions[0]), "AsciiBracket(ffffffffffffffffffffffffffffffff)");

    // The first class reaches one code point past ASCII, and the inverted one matches nearly
    // everything beyond it, so neither fits a bitmap. Both go to the table, and the number in
    // Bracket is the index there.
    RegexProgram wide = emit(seq_of(bracket({{0, 128}}), bracket({{'a', 'z'}}, true)));
    EXPECT_EQ(listing(wide), "Bracket(0); Bracket(1)");
    ASSERT_EQ(wide.bracket_table.size(), 2u);
    EXPECT_FALSE(wide.bracket_table[0].invert);
    EXPECT_TRUE(wide.bracket_table[1].invert);

    // An empty class that is not inverted never matches.
    EXPECT_EQ(describe_insn(emit(bracket({})).instructions[0]),
              "AsciiBracket(00000000000000000000000000000000)");
}

TEST(Emitter, CountsAndGroupNames) {
    // Both loops compile to an Alt, yet they count: loop_count follows the numbers given out, not
    // the loop instructions emitted.
    RegexProgram plain = emit(seq_of(loop(ch('a'), 0, 1), loop(ch('b'), 0, 1)));
    EXPECT_EQ(plain.loop_count, 2u);
    EXPECT_EQ(plain.group_count, 0u);
    EXPECT_TRUE(plain.group_names.empty());

    RegexProgram unnamed = emit(seq_of(group(0, ch('a')), group(1, ch('b'))));
    EXPECT_EQ(unnamed.group_count, 2u);
    // With no named group the list is empty, not a list of empty names. Once one group has a name,
    // as in the next case, the list has an entry for each group and "" marks the unnamed ones.
    EXPECT_TRUE(unnamed.group_names.empty());

    RegexProgram second_named =
        emit(seq_of(group(0, ch('a')), group(1, ch('b'), "n"), group(2, ch('c'))));
    EXPECT_EQ(second_named.group_names, (std::vector<std::string>{"", "n", ""}));

    // Lookbehind contents are reversed, so group 1 is emitted before group 0.
    RegexProgram behind =
        emit(look(seq_of(group(1, ch('b'), "b"), group(0, ch('a'), "a")), true, false, 0, 2));
    // Names are stored by group index. Stored in order of emission they would come out as b, a.
    EXPECT_EQ(behind.group_names, (std::vector<std::string>{"a", "b"}));

    RegexFlags flags;
    flags.icase = true;
    flags.dot_all = true;
    EXPECT_EQ(emit(goal(), flags).flags, flags);
}

TEST(Emitter, RefusesMoreCountedLoopsThanIdsCanNumber) {
    // A maximum of 2 rules out the Alt form, so each item is a real counted loop.
    auto loops = [](uint32_t n) {
        std::vector<RegexNode> items;
        for (uint32_t i = 0; i < n; ++i) items.push_back(loop(ch('a'), 0, 2));
        return RegexIr{seq(std::move(items)), {}};
    };
    auto fits = compile_regex_back_end(loops(65535));
    ASSERT_TRUE(fits.has_value());
    EXPECT_EQ(fits->loop_count, 65535u);
    auto too_many = compile_regex_back_end(loops(65536));
    ASSERT_FALSE(too_many.has_value());
    // The refusal comes back as an error value that callers can compare with the constant.
    EXPECT_EQ(too_many.error(), kTooManyLoops);
}

TEST(Emitter, DeepNestingNeedsNoNativeRecursion) {
    RegexNode node = ch('a');
    // Each round moves the tree so far into the left arm of a new alternation, so the first
    // character ends up 5000 levels down.
    for (int i = 0; i < 5000; ++i) node = alt(std::move(node), ch('b'));
    RegexProgram p = emit(std::move(node));
    // The innermost character is one instruction, and each level adds an Alt, a Jump and a Char: 1
    // + 3 * 5000 = 15001.
    EXPECT_EQ(p.instructions.size(), 1u + 3u * 5000u);
}

TEST(Unfold, CaseVariants) {
    using V = std::vector<uint32_t>;
    // The expected list is compared in order: ascending, and with the character itself in it.
    // Without Unicode, U+017F stands alone although its uppercase is S, since that mapping would
    // lead from a non-ASCII character to an ASCII one; U+00DF stands alone because its uppercase
    // is the two letters SS.
    struct Case {
        uint32_t c;
        bool icase, unicode;
        V expected;
    } cases[] = {
        {'7', true, true, {'7'}},
        {'7', false, false, {'7'}},
        {'a', false, true, {'a'}},
        {'k', true, true, {'K', 'k', 0x212A}},
        {'K', true, true, {'K', 'k', 0x212A}},
        {0x212A, true, true, {'K', 'k', 0x212A}},
        {'s', true, true, {'S', 's', 0x17F}},
        {'s', true, false, {'S', 's'}},
        {0x17F, true, false, {0x17F}},
        {0x3C3, true, true, {0x3A3, 0x3C2, 0x3C3}},
        {0x3C2, true, false, {0x3A3, 0x3C2, 0x3C3}},
        {0x1E9E, true, true, {0xDF, 0x1E9E}},
        {0xDF, true, false, {0xDF}},
        // Canonicalize keeps a character whose full uppercase is two characters.
        {0x1F80, true, false, {0x1F80}},
        {0x1F88, true, false, {0x1F88}},
        {0x1F80, true, true, {0x1F80, 0x1F88}},
        {0x10428, true, true, {0x10400, 0x10428}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unfold(c.c, c.icase, c.unicode), c.expected)
            << std::hex << c.c << " icase " << c.icase << " unicode " << c.unicode;
    }
}

// Every code point that either fold function maps, or maps to, expands to at
// most four variants, so the emitter's CharSet always holds them.
TEST(Unfold, NoCharacterHasMoreThanFourVariants) {
    for (bool unicode : {true, false}) {
        // The two modes have different tables: case folding with the Unicode flag, uppercase
        // mapping without it.
        for (const unicode_tables::FoldRun& packed :
             unicode ? case_fold_runs() : uppercase_runs()) {
            const DecodedRun run = decode_run(packed);
            // The stride is mask + 1: a mask of 0 visits each code point, a mask of 1 every second
            // one, as in blocks where capitals and small letters alternate.
            for (uint32_t x = run.first; x <= run.last; x += run.mask + 1) {
                // Tests both ends of the mapping, since a character that is only mapped to is not
                // in the run itself. The sum is signed because delta may be negative.
                for (uint32_t c : {x, static_cast<uint32_t>(static_cast<int64_t>(x) + run.delta)}) {
                    auto variants = unfold(c, true, unicode);
                    ASSERT_LE(variants.size(), 4u) << std::hex << c;
                    // The relation is symmetric: every variant expands to the same list.
                    for (uint32_t v : variants)
                        ASSERT_EQ(unfold(v, true, unicode), variants) << std::hex << c << " " << v;
                }
            }
        }
    }
}

}  // namespace
}  // namespace korva::regex_engine
