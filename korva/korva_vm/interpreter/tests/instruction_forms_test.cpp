// The decoders of the grouped instructions against the instruction table's
// names: each member of a group is read back from its name (its relation,
// the sense of its jump, where its right operand comes from), so that an
// opcode moved or added in the table is caught here, not in a script.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/interpreter/vm_instruction_forms.h"

namespace korva {
namespace {

using bytecode::Instruction;

// The relation a name ends in, before any Constant or Index suffix.
Relation relation_named(std::string_view name) {
    // The view is passed by value, so trimming it here leaves the caller's name whole for its own
    // suffix checks. A name ending in LessThanConstant is cut to one ending in LessThan, which the
    // tests below can match.
    for (std::string_view suffix : {"Constant", "Index"})
        if (name.ends_with(suffix)) name.remove_suffix(suffix.size());
    // Only the ending counts, so a negated name yields the same relation as its plain form;
    // negated() reports the difference separately.
    if (name.ends_with("LessThanEquals")) return Relation::LessEquals;
    if (name.ends_with("LessThan")) return Relation::Less;
    if (name.ends_with("GreaterThanEquals")) return Relation::GreaterEquals;
    // Greater is also the answer for a name that holds no relation, so callers must first know
    // that the opcode is relational.
    return Relation::Greater;
}

bool negated(std::string_view name) {
    // Two spellings are needed because in the index forms the word Index stands between JumpIf and
    // Not, so a search for JumpIfNot alone would miss them.
    return name.find("JumpIfNot") != std::string_view::npos ||
           name.find("JumpIfIndexNot") != std::string_view::npos;
}

// Each group takes exactly the opcodes whose names say they belong to it
// (the strict index forms belong to none of them).
TEST(InstructionFormsTest, GroupsHoldTheOpcodesTheirNamesSay) {
    // Walks the whole opcode range, so an opcode wrongly accepted by a group fails just as one
    // wrongly left out does.
    for (uint32_t op = 0; op < bytecode::kInstructionCount; ++op) {
        const std::string_view name = bytecode::instruction_name(Instruction(op));
        const bool relational = name.find("Than") != std::string_view::npos;
        // Names such as LessThanEquals contain Equal too; without the exclusion they would count
        // as both relational and equality forms.
        const bool equality = name.find("Equal") != std::string_view::npos && !relational;
        const bool index = name.starts_with("JumpIfIndex");
        const bool counted =
            name.starts_with("IncrementIndexJumpIf") || name.starts_with("DecrementIndexJumpIf");
        // The index forms also start with JumpIf and have to be taken out here, or they would be
        // expected in the stack groups as well.
        const bool stack = name.starts_with("JumpIf") && !index;
        // True only when nothing follows the relation. The check of the plain operators does not
        // exclude counted names, so it relies on those carrying a Constant or Index suffix.
        const bool operator_form = name.ends_with("Than") || name.ends_with("ThanEquals");
        SCOPED_TRACE(std::string(name));
        EXPECT_EQ(is_relational_operator(uint8_t(op)), !stack && !index && operator_form);
        EXPECT_EQ(is_relation_jump(uint8_t(op)), stack && relational);
        EXPECT_EQ(is_equality_jump(uint8_t(op)), stack && equality);
        EXPECT_EQ(is_index_relation_jump(uint8_t(op)), index && relational);
        EXPECT_EQ(is_counted_jump(uint8_t(op)), counted);
    }
}

TEST(InstructionFormsTest, EachMemberDecodesAsItsNameSays) {
    for (uint32_t op = 0; op < bytecode::kInstructionCount; ++op) {
        const std::string_view name = bytecode::instruction_name(Instruction(op));
        SCOPED_TRACE(std::string(name));
        // Each decoder is called only for opcodes its own predicate accepts. A predicate that
        // accepted too few would skip checks here silently; the membership test above is what
        // catches that.
        if (is_relational_operator(uint8_t(op))) {
            EXPECT_EQ(relational_operator(uint8_t(op)), relation_named(name));
        }
        if (is_relation_jump(uint8_t(op))) {
            const RelationJump form = relation_jump(uint8_t(op));
            EXPECT_EQ(form.relation, relation_named(name));
            // jumps_when is the comparison's outcome on which the jump is taken. Negation cannot
            // be folded into the opposite relation: with NaN, both x < y and x >= y are false, so
            // "jump if not less" jumps where "jump if greater or equal" does not.
            EXPECT_EQ(form.jumps_when, !negated(name));
        }
        if (is_equality_jump(uint8_t(op))) {
            const EqualityJump form = equality_jump(uint8_t(op));
            EXPECT_EQ(form.loose, name.find("Loosely") != std::string_view::npos);
            EXPECT_EQ(form.jumps_when_equal, !negated(name));
        }
        if (is_index_relation_jump(uint8_t(op))) {
            const IndexRelationJump form = index_relation_jump(uint8_t(op));
            EXPECT_EQ(form.relation, relation_named(name));
            EXPECT_EQ(form.jumps_when, !negated(name));
            // The suffix is read from the full name, since relation_named trimmed only its own
            // copy.
            EXPECT_EQ(form.right_is_slot, name.ends_with("Index"));
        }
        if (is_counted_jump(uint8_t(op))) {
            const CountedJump form = counted_jump(uint8_t(op));
            EXPECT_EQ(form.decrement, name.starts_with("Decrement"));
            EXPECT_EQ(form.relation, relation_named(name));
            EXPECT_EQ(form.limit_is_slot, name.ends_with("Index"));
        }
    }
}

// The first operand of JumpIfResultComparesWithConstant, under the codes
// the compiler packs.
TEST(InstructionFormsTest, ResultComparisonsDecodeTheCompilersCodes) {
    namespace code = bytecode::compare_code;
    // One packed code with its expected decoding. The relation matters only when test is
    // ResultTest::Relation; in the other rows Less merely fills the field and is not compared.
    struct Case {
        uint16_t kind;
        ResultTest test;
        Relation relation;
        bool jumps_when;
    };
    const Case cases[] = {
        {code::LessThan, ResultTest::Relation, Relation::Less, true},
        {code::LessThanEquals, ResultTest::Relation, Relation::LessEquals, true},
        {code::GreaterThan, ResultTest::Relation, Relation::Greater, true},
        {code::GreaterThanEquals, ResultTest::Relation, Relation::GreaterEquals, true},
        {code::NotLessThan, ResultTest::Relation, Relation::Less, false},
        {code::NotLessThanEquals, ResultTest::Relation, Relation::LessEquals, false},
        {code::NotGreaterThan, ResultTest::Relation, Relation::Greater, false},
        {code::NotGreaterThanEquals, ResultTest::Relation, Relation::GreaterEquals, false},
        {code::StrictlyEqual, ResultTest::StrictlyEqual, Relation::Less, true},
        {code::NotStrictlyEqual, ResultTest::StrictlyEqual, Relation::Less, false},
        {code::TypeofEquals, ResultTest::TypeofCode, Relation::Less, true},
        {code::TypeofDiffers, ResultTest::TypeofCode, Relation::Less, false},
        {code::Nullish, ResultTest::Nullish, Relation::Less, true},
        {code::NotNullish, ResultTest::Nullish, Relation::Less, false},
    };
    // For NotLessThan, for example, the decoder must give Relation::Less with jumps_when false,
    // not GreaterEquals with true.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const ResultComparison form = result_comparison(c.kind);
        EXPECT_EQ(form.test, c.test);
        if (c.test == ResultTest::Relation) {
            EXPECT_EQ(form.relation, c.relation);
        }
        EXPECT_EQ(form.jumps_when, c.jumps_when);
    }
}

}  // namespace
}  // namespace korva
