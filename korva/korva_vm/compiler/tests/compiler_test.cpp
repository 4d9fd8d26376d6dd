/*
 * Checks the bytecode compiler at three levels: instructions appended one by one to a bare
 * ExecutableContext, a CompileContext driven by hand up to finish(), and whole programs taken from
 * source text through parser, semantic pass and compile_script. Expectations mostly compare
 * sequences of instruction names; where names say too little, they read operands, constants and
 * jump targets out of the bytes. EmitFixture, ContextFixture, Compiled and FunctionCase own the
 * state of those levels, and building a Compiled already runs the tree checker over two compiles
 * of its source. Executable handles count from 1, so a handle is looked up at
 * agent.executables[handle - 1] and 0 stands for no Executable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "korva/js_parser/parser.h"
#include "korva/korva_vm/compiler/compile_context.h"
#include "korva/korva_vm/compiler/contains.h"
#include "korva/korva_vm/compiler/functions.h"
#include "korva/korva_vm/compiler/tests/bytecode_tools.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/number.h"

namespace korva::bytecode {
namespace {

using I = Instruction;
using testing::TestServices;
using Names = std::vector<std::string>;

// Decodes the stream of a context that is still being emitted, so a test can look at it between
// two steps without calling finish(). Finished code goes through the overload that takes an
// Executable.
Names names_of(const std::vector<uint8_t>& code) {
    return testing::instruction_names(code.data(), uint32_t(code.size()));
}

// Compares whole names, so counting "PutValue" does not pick up "PutValueWithCache", and counting
// "Return" does not pick up "IteratorReturn". Tests that accept either of two forms add two counts
// together.
uint32_t count(const Names& names, std::string_view name) {
    return uint32_t(std::count(names.begin(), names.end(), std::string(name)));
}

// The index of `needle` as a contiguous run inside `names`, or -1.
int find_run(const Names& names, const Names& needle) {
    // The bound is written as a sum because names.size() - needle.size() would wrap around in
    // unsigned arithmetic when the needle is the longer one. With the sum, such a needle skips the
    // loop and gives -1; an empty needle matches at 0. The first match is returned, and some tests
    // compare two such positions to check which instruction comes first.
    for (size_t i = 0; i + needle.size() <= names.size(); ++i)
        if (std::equal(needle.begin(), needle.end(), names.begin() + i)) return int(i);
    return -1;
}

// ---- the instruction table --------------------------------------------------------

TEST(InstructionTable, LengthsOperandsAndNames) {
    // Checks the table against itself: the stored length must follow from the operand kinds, since
    // emitter, disassembler and checker walk a stream by these lengths. One wrong entry would make
    // a walk read operand bytes as opcodes from there on.
    for (uint32_t op = 0; op < kInstructionCount; ++op) {
        const InstructionInfo& in = kInstructionTable[op];
        uint32_t units = 0;
        for (uint32_t k = 0; k < in.operand_count; ++k) units += operand_units(in.operands[k]);
        // One opcode byte plus two bytes for each 16-bit unit. A fused compare and jump with a
        // slot, a constant and a 32-bit target has 1 + 1 + 2 = 4 units, so 1 + 2 * 4 = 9 bytes; a
        // plain jump has the 2 units of its target and takes 5.
        EXPECT_EQ(in.bytes, 1 + 2 * units) << in.name;
        // These lengths stand for 0, 1, 2 and 4 units. An instruction with three units would be 7
        // bytes long and fails here, even if its table entry agrees with its operands.
        EXPECT_TRUE(in.bytes == 1 || in.bytes == 3 || in.bytes == 5 || in.bytes == 9) << in.name;
    }
    // 254 and 255 are the two highest values an opcode byte can hold, so the names found there
    // show that the enum and the table line up to the very end.
    EXPECT_EQ(instruction_name(I(254)), "ArgumentsOfForwardingCall");
    EXPECT_EQ(instruction_name(I(255)), "ApplyBinaryOperatorToElementWithConstant");
    // These pin opcode numbers, so an instruction inserted ahead of them shows up at once. The
    // distance between the two operators, 120 - 109 = 11, equals the operator code that the fusion
    // tests below expect for bitwise and, where addition has code 0.
    EXPECT_EQ(uint8_t(I::ApplyAdditionBinaryOperator), 109);
    EXPECT_EQ(uint8_t(I::ApplyBitwiseAndBinaryOperator), 120);
    EXPECT_EQ(uint8_t(I::IncrementIndexJumpIfLessThanConstant), 93);
    EXPECT_EQ(uint8_t(I::StepIndex), 239);
    EXPECT_EQ(instruction_length(I::GetKeptPropertyWithCache), 9u);
    // Operand 2 is the jump target: it follows the opcode byte and two 16-bit operands, 1 + 2 + 2
    // = 5. The same offset comes back from add_jump_instruction in the increment-and-jump test.
    EXPECT_EQ(operand_offset(I::JumpIfIndexLessThanConstant, 2), 5u);
}

// A compile context over an empty program's tables.
struct ContextFixture {
    // Members are initialised in the order they are declared. The context at the end is built from
    // the agent, the services and the semantic result, so these three have to stay above it.
    Agent agent;
    TestServices services;
    js_semantic::SemanticResult semantic;
    // Default options and an empty semantic result: good enough for tests that call the context's
    // helpers directly. A test that compiles parsed statements builds a second context of its own,
    // because that one needs the semantic result of its own program.
    CompileContext ctx{agent, services.table(), semantic, {}};
    // finish() hands out a handle that counts from 1, hence the subtraction before the lookup.
    const Executable& finished() { return agent.executables[ctx.finish() - 1]; }
};

// ---- the emission context ------------------------------------------------------------

struct EmitFixture : ::testing::Test {
    // gtest makes a new fixture object for each test, so every TEST_F starts with an empty stream
    // and empty constant and cache tables. That is why tests can name offsets such as 1 and 3
    // outright.
    Agent agent;
    TestServices services;
    // Takes the agent and the service table from the members above, which therefore have to be
    // declared first.
    ExecutableContext ec{agent, services.table()};
    // Goes through Number::from_f64, so a whole number gets the representation the runtime gives
    // it: num(1) reads back with a signed payload of 1 in the first test below.
    Value num(double d) { return Number::from_f64(agent, d); }
    // Can be called after any step. Tests use it to see the stream both before and after a fusion
    // takes place.
    Names names() const { return names_of(ec.instructions()); }
    // Emits the unfused way to push a slot: read it into the result register, then push the
    // register. The fusion rules are fed these plain steps on purpose, since the fixture checks
    // what add_instruction makes of them and not whether a fused opcode can be written directly.
    void load_slot(uint32_t s) {
        ec.add_instruction_with_immediate(I::GetValueFromIndex, s);
        ec.add_instruction(I::Load);
    }
};

// Four plain steps, read slot 3, push, constant 1, add, have to end as one instruction. The
// emitter reaches this by rewriting the end of the stream as steps arrive, so the intermediate
// forms must be gone by the time the names are read.
TEST_F(EmitFixture, SlotPlusConstantIsOneInstruction) {
    load_slot(3);
    ec.add_instruction_with_constant(I::StoreConstant, num(1));
    ec.add_instruction(I::ApplyAdditionBinaryOperator);
    ASSERT_EQ(names(), (Names{"ApplyBinaryOperatorToIndexWithConstant"}));
    // The first operand packs the left slot together with the operator code: slot 3 and code 0 for
    // addition. The second operand, at offset 3, is an index into the constant table rather than
    // the value itself.
    EXPECT_EQ(ec.read_operand(1), operator_word(3, 0));
    EXPECT_EQ(ec.constants_[ec.read_operand(3)].signed_payload(), 1);
}

// Two reasons to refuse the operator fusion: exponentiation has no fused form, and slot 2048 does
// not fit the operator word, which shares its 16 bits between slot and operator code. In both
// cases the load and the constant still merge into LoadFromIndexStoreConstant, whose slot has an
// operand to itself.
TEST_F(EmitFixture, ExponentiationAndWideSlotsAreNotFused) {
    load_slot(3);
    ec.add_instruction_with_constant(I::StoreConstant, num(2));
    ec.add_instruction(I::ApplyExponentialBinaryOperator);
    EXPECT_EQ(names(), (Names{"LoadFromIndexStoreConstant", "ApplyExponentialBinaryOperator"}));
    // A jump target ends the run of instructions that may be fused. It separates the two halves of
    // the test, so the second load cannot merge with the exponentiation before it.
    ec.mark_jump_target();
    const uint32_t before = ec.length();
    load_slot(2048);
    ec.add_instruction_with_constant(I::StoreConstant, num(2));
    ec.add_instruction(I::ApplySubtractionBinaryOperator);
    // Decoding starts at an offset that was the length of the stream earlier, which is an
    // instruction start. Starting anywhere else would read operand bytes as opcodes.
    EXPECT_EQ(testing::instruction_names(ec.instructions().data() + before, ec.length() - before),
              (Names{"LoadFromIndexStoreConstant", "ApplySubtractionBinaryOperator"}));
}

TEST_F(EmitFixture, ElementWithAConstantIntoASlotIsOneInstruction) {
    // l = a[i] & c, h = a[i++] >> c: the element, the operator and the
    // store are one instruction; the step of the key rides in the key word.
    auto element = [&](uint32_t object, uint32_t key, bool step) {
        // Pushes the object, leaves the key in the result register, then resolves and reads the
        // element. With step set, the key slot is also incremented and kStepResultOld asks for the
        // value before the step, as a[i++] needs.
        ec.add_instruction_with_immediate(I::LoadFromIndex, object);
        if (step) {
            ec.add_instruction_with_immediate(I::StepIndex, key | kStepResultOld);
        } else {
            ec.add_instruction_with_immediate(I::GetValueFromIndex, key);
        }
        ec.add_instruction(I::EvaluatePropertyAccessWithExpressionKey);
        ec.add_instruction(I::GetValue);
    };
    element(6, 0, false);
    ec.add_instruction(I::Load);
    ec.add_instruction_with_constant(I::StoreConstant, num(0x3fff));
    ec.add_instruction(I::ApplyBitwiseAndBinaryOperator);
    ec.add_instruction_with_immediate(I::PutValueToIndex, 10);
    ASSERT_EQ(names(), (Names{"ApplyBinaryOperatorToElementWithConstant"}));
    // The nine bytes hold the opcode and four words: object slot at 1, key at 3, constant index at
    // 5, operator word at 7.
    EXPECT_EQ(ec.read_operand(1), 6u);
    EXPECT_EQ(ec.read_operand(3), 0u);
    // The left operand is the element, so the slot field of the operator word stays 0. The word
    // carries code 11 for bitwise and, plus result slot 10, which came from the PutValueToIndex
    // that has been absorbed.
    EXPECT_EQ(ec.read_operand(7), with_result_slot(operator_word(0, 11), 10));
    const uint32_t second = ec.length();
    element(6, 0, true);
    // Read before the operator is added: the step has already moved into the key word at this
    // point. The key is slot 0, so the word consists of the flag alone. The same check after the
    // operator shows that the second fusion kept it.
    EXPECT_EQ(ec.read_operand(second + 3), uint16_t(kStepResultOld));
    ec.add_instruction(I::Load);
    ec.add_instruction_with_constant(I::StoreConstant, num(14));
    ec.add_instruction(I::ApplyShiftRightBinaryOperator);
    // A Load after a fused operator adds no instruction. It sets the push flag in the operator
    // word instead, so the result goes to the stack rather than into a slot.
    ec.add_instruction(I::Load);
    EXPECT_EQ(names(), (Names{"ApplyBinaryOperatorToElementWithConstant",
                              "ApplyBinaryOperatorToElementWithConstant"}));
    EXPECT_EQ(ec.read_operand(second + 3), uint16_t(kStepResultOld));
    EXPECT_EQ(ec.read_operand(second + 7), uint16_t(operator_word(0, 7) | kOperatorPushFlag));
    // a[j++] = v: the receiver and the stepped key are pushed by one
    // instruction.
    const uint32_t third = ec.length();
    // Object slot 7 is pushed, then slot 3 is stepped and its old value pushed as well, as a store
    // to a[j++] needs both on the stack. The step flag rides in the second operand of the pair.
    ec.add_instruction_with_immediate(I::LoadFromIndex, 7);
    ec.add_instruction_with_immediate(I::StepIndex, 3 | kStepResultOld);
    ec.add_instruction(I::Load);
    EXPECT_EQ(testing::instruction_names(ec.instructions().data() + third, ec.length() - third),
              (Names{"LoadFromIndexLoadFromIndex"}));
    EXPECT_EQ(ec.read_operand(third + 3), uint16_t(3 | kStepResultOld));
    // A key slot past the step word's range keeps the plain read.
    ec.mark_jump_target();
    const uint32_t before = ec.length();
    // Slot 9000 shares its bits with the step flags in a key word and does not fit there. The
    // element read then stays in two instructions, with the key read through a full 16-bit slot
    // operand.
    element(1, 9000, false);
    EXPECT_EQ(testing::instruction_names(ec.instructions().data() + before, ec.length() - before),
              (Names{"LoadFromIndexGetFromIndex", "GetValueWithExpressionKey"}));
}

TEST_F(EmitFixture, StackTopWithASlotIsOneInstruction) {
    // f() + l into a local, onto the stack and into the result register.
    for (uint32_t form = 0; form < 3; ++form) {
        // Each round needs its own fusion boundary; without it the Load that opens a round could
        // set the push flag of the operator that ended the round before.
        ec.mark_jump_target();
        const uint32_t before = ec.length();
        ec.add_instruction(I::Load);
        ec.add_instruction_with_immediate(I::GetValueFromIndex, 9);
        ec.add_instruction(I::ApplySubtractionBinaryOperator);
        if (form == 0) ec.add_instruction_with_immediate(I::PutValueToIndex, 4);
        if (form == 1) ec.add_instruction(I::Load);
        EXPECT_EQ(
            testing::instruction_names(ec.instructions().data() + before, ec.length() - before),
            (Names{"Load", "ApplyBinaryOperatorToIndexWithIndex"}));
        // Three destinations of one operation. Form 0 names slot 4 in the word, form 1 sets the
        // push flag, and form 2 leaves the bare word, which means the result stays in the result
        // register. Code 1 is subtraction.
        const uint16_t word = form == 0   ? with_result_slot(operator_word(0, 1), 4)
                              : form == 1 ? uint16_t(operator_word(0, 1) | kOperatorPushFlag)
                                          : operator_word(0, 1);
        // The opening Load is one byte long, so the fused instruction starts at before + 1 and its
        // two words lie at before + 2 and before + 4.
        EXPECT_EQ(ec.read_operand(before + 2), word) << form;
        // The right word holds slot 9 and a flag saying that the left operand is on the stack and
        // not in a slot. This is why right slots have a smaller range here than a full 16-bit
        // operand would allow.
        EXPECT_EQ(ec.read_operand(before + 4), uint16_t(9 | kLeftOnStackFlag)) << form;
    }
    // A right slot past the flag's range keeps the plain operator.
    ec.mark_jump_target();
    const uint32_t before = ec.length();
    ec.add_instruction(I::Load);
    // The first slot number that would run into the left-on-stack flag. Fusing it would change the
    // meaning of the word, so the three plain steps have to survive as they are.
    ec.add_instruction_with_immediate(I::GetValueFromIndex, kMaxRightSlot + 1);
    ec.add_instruction(I::ApplySubtractionBinaryOperator);
    EXPECT_EQ(testing::instruction_names(ec.instructions().data() + before, ec.length() - before),
              (Names{"Load", "GetValueFromIndex", "ApplySubtractionBinaryOperator"}));
}

// The left operand is already in the result register after the negation. Pushing it just to pop it
// again is avoided: the Load disappears and the operator takes the register as its left side.
TEST_F(EmitFixture, ResultWithAConstantIntoASlotIsOneInstruction) {
    ec.add_instruction_with_immediate(I::GetValueFromIndex, 2);
    ec.add_instruction(I::UnaryMinus);
    ec.add_instruction(I::Load);
    ec.add_instruction_with_constant(I::StoreConstant, num(3));
    ec.add_instruction(I::ApplyMultiplicationBinaryOperator);
    ec.add_instruction_with_immediate(I::PutValueToIndex, 4);
    EXPECT_EQ(names(),
              (Names{"GetValueFromIndex", "UnaryMinus", "ApplyBinaryOperatorWithConstant"}));
    // GetValueFromIndex takes bytes 0 to 2 and UnaryMinus byte 3, so the fused operator starts at
    // 4. Its constant index is at 5 and its operator word at 7, with code 2 for multiplication and
    // result slot 4.
    EXPECT_EQ(ec.read_operand(7), with_result_slot(operator_word(0, 2), 4));
    // The result slot's range ends one short of the packed slots.
    for (uint32_t slot : {kMaxResultSlot, kMaxResultSlot + 1}) {
        ec.mark_jump_target();
        const uint32_t before = ec.length();
        ec.add_instruction(I::UnaryMinus);
        ec.add_instruction(I::Load);
        ec.add_instruction_with_constant(I::StoreConstant, num(3));
        ec.add_instruction(I::ApplyMultiplicationBinaryOperator);
        ec.add_instruction_with_immediate(I::PutValueToIndex, slot);
        // At kMaxResultSlot the store is absorbed into the operator word. One slot further it has
        // to stay a separate PutValueToIndex, while the operator and its constant are still fused.
        const Names expected =
            slot == kMaxResultSlot
                ? Names{"UnaryMinus", "ApplyBinaryOperatorWithConstant"}
                : Names{"UnaryMinus", "ApplyBinaryOperatorWithConstant", "PutValueToIndex"};
        EXPECT_EQ(
            testing::instruction_names(ec.instructions().data() + before, ec.length() - before),
            expected);
    }
}

TEST_F(EmitFixture, TwoSlotOperandsAreOneInstruction) {
    // i * j: the operator reads both slots, and a Load after it pushes.
    load_slot(3);
    // The right slot is read into the result register and not pushed, which is the state the
    // compiler leaves before a binary operator: left on the stack, right in the register.
    ec.add_instruction_with_immediate(I::GetValueFromIndex, 4);
    ec.add_instruction(I::ApplyMultiplicationBinaryOperator);
    ASSERT_EQ(names(), (Names{"ApplyBinaryOperatorToIndexWithIndex"}));
    // The left slot 3 is packed with code 2 for multiplication, while the right slot 4 gets a word
    // of its own.
    EXPECT_EQ(ec.read_operand(1), operator_word(3, 2));
    EXPECT_EQ(ec.read_operand(3), 4u);
    ec.add_instruction(I::Load);
    // The Load changed the operator word that was written before it and left the instruction count
    // alone. The product is now on the stack, where the addition further down expects its left
    // operand.
    EXPECT_EQ(ec.read_operand(1), uint16_t(operator_word(3, 2) | kOperatorPushFlag));
    // ... + k * l into a slot: the second pair is fused too, the sum moves.
    load_slot(5);
    // Slot 2048 is accepted here although the same number is refused as a left slot: the right
    // slot does not share its word with the operator code.
    ec.add_instruction_with_immediate(I::GetValueFromIndex, 2048);
    ec.add_instruction(I::ApplySubtractionBinaryOperator);
    // Now both operands are computed values, the product on the stack and the difference in the
    // result register. No slot is left to fuse with, so the addition combines only with the store
    // after it, into ApplyBinaryOperatorAndMove.
    ec.add_instruction(I::ApplyAdditionBinaryOperator);
    ec.add_instruction_with_immediate(I::PutValueToIndex, 6);
    EXPECT_EQ(names(),
              (Names{"ApplyBinaryOperatorToIndexWithIndex", "ApplyBinaryOperatorToIndexWithIndex",
                     "ApplyBinaryOperatorAndMove"}));
    // A left slot past the packed range and exponentiation keep the pair.
    ec.mark_jump_target();
    const uint32_t before = ec.length();
    load_slot(2048);
    ec.add_instruction_with_immediate(I::GetValueFromIndex, 1);
    ec.add_instruction(I::ApplyBitwiseAndBinaryOperator);
    load_slot(1);
    ec.add_instruction_with_immediate(I::GetValueFromIndex, 2);
    ec.add_instruction(I::ApplyExponentialBinaryOperator);
    EXPECT_EQ(testing::instruction_names(ec.instructions().data() + before, ec.length() - before),
              (Names{"LoadFromIndexGetFromIndex", "ApplyBitwiseAndBinaryOperator",
                     "LoadFromIndexGetFromIndex", "ApplyExponentialBinaryOperator"}));
}

TEST_F(EmitFixture, StoreConstantLoadBecomesLoadConstantOnlyAfterAResultTaker) {
    // Before the StoreConstant a Load took the result: the result is empty.
    ec.add_instruction_with_constant(I::StoreConstant, num(7));
    ec.add_instruction(I::Load);
    ec.add_instruction_with_constant(I::StoreConstant, num(8));
    ec.add_instruction(I::Load);
    EXPECT_EQ(names(), (Names{"StoreConstant", "Load", "LoadConstant"}));
    ec.mark_jump_target();
    // This leaves a live value in the result register. Merging the next pair would change what the
    // register holds afterwards, since LoadConstant pushes without going through it, so the pair
    // has to remain.
    ec.add_instruction(I::ResolveThisBinding);
    ec.add_instruction_with_constant(I::StoreConstant, num(9));
    ec.add_instruction(I::Load);
    const Names all = names();
    // Only the last three names belong to this half of the test; taking the tail keeps the check
    // independent of what the first half emitted.
    EXPECT_EQ(Names(all.end() - 3, all.end()),
              (Names{"ResolveThisBinding", "StoreConstant", "Load"}));
}

// Values left on the stack do not matter once the function returns, so pops directly before a
// Return are removed from the stream rather than executed.
TEST_F(EmitFixture, PopStacksBeforeReturnAreDropped) {
    ec.push_opcode(I::PopStack);
    ec.push_opcode(I::PopStack);
    ec.add_instruction(I::Return);
    EXPECT_EQ(names(), (Names{"Return"}));
    // After a Return the context counts the following code as unreachable, and later emission is
    // suppressed until a jump target is marked. The debugger statement after a return further down
    // relies on this.
    EXPECT_TRUE(ec.unreachable_);
}

// The flag stands for exactly one push. The first Load is absorbed by the operator; the second one
// wants another copy on the stack, which the flag cannot express, so it has to appear as an
// instruction.
TEST_F(EmitFixture, PushFlagIsSetOnce) {
    ec.add_instruction(I::ResolveThisBinding);
    ec.add_instruction(I::Load);
    ec.add_instruction_with_constant(I::StoreConstant, num(1));
    ec.add_instruction(I::ApplyAdditionBinaryOperator);
    ASSERT_EQ(names().back(), "ApplyBinaryOperatorWithConstant");
    ec.add_instruction(I::Load);
    EXPECT_EQ(names().back(), "ApplyBinaryOperatorWithConstant");
    ec.add_instruction(I::Load);
    EXPECT_EQ(names().back(), "Load");
}

// Six steps of a counted loop, i++ then a test of i < 10, collapse in two stages. The compare
// stays separate until the jump arrives, because without a jump its boolean would still be wanted
// in the result register.
TEST_F(EmitFixture, IncrementCompareAndJumpFuseIntoOne) {
    ec.add_instruction_with_immediate(I::IncrementIndex, 4);
    load_slot(4);
    ec.add_instruction_with_constant(I::StoreConstant, num(10));
    ec.add_instruction(I::LessThan);
    ASSERT_EQ(names(), (Names{"IncrementIndex", "LoadFromIndexStoreConstant", "LessThan"}));
    // The return value is the offset of the jump's target operand, which the caller patches once
    // the destination is known. In the fused form the slot is at 1 and the constant at 3, so the
    // target begins at 5 and not at 1 as in a plain JumpIfTrue.
    const uint32_t operand = ec.add_jump_instruction(I::JumpIfTrue);
    ASSERT_EQ(names(), (Names{"IncrementIndexJumpIfLessThanConstant"}));
    EXPECT_EQ(ec.read_operand(1), 4);
    EXPECT_EQ(operand, 5u);
}

// Some other path may jump to the label with its own boolean in the result register. If the
// compare and the jump became one instruction, that landing place would no longer exist, so a
// marked target keeps all four instructions apart.
TEST_F(EmitFixture, ALabelBetweenCompareAndJumpBlocksFusion) {
    ec.add_instruction_with_immediate(I::IncrementIndex, 4);
    load_slot(4);
    ec.add_instruction_with_constant(I::StoreConstant, num(10));
    ec.add_instruction(I::LessThan);
    ec.mark_jump_target();
    ec.add_jump_instruction(I::JumpIfTrue);
    EXPECT_EQ(names(),
              (Names{"IncrementIndex", "LoadFromIndexStoreConstant", "LessThan", "JumpIfTrue"}));
}

// Slot 4 is both the counter and the bound. The compare and the jump still merge, but the
// increment stays outside, so both sides of the compare read the slot after it has been stepped.
TEST_F(EmitFixture, SlotComparedWithItselfKeepsTheIncrement) {
    ec.add_instruction_with_immediate(I::IncrementIndex, 4);
    load_slot(4);
    ec.add_instruction_with_immediate(I::GetValueFromIndex, 4);
    ec.add_instruction(I::LessThan);
    ec.add_jump_instruction(I::JumpIfTrue);
    EXPECT_EQ(names(), (Names{"IncrementIndex", "JumpIfIndexLessThanIndex"}));
}

// A false jump on i < 5 becomes "not less than" and not "greater or equal". The two differ for
// NaN, where i < 5 and i >= 5 are both false: the loop or branch must still be left in that case.
TEST_F(EmitFixture, CompareWithConstantAndFalseJump) {
    load_slot(1);
    ec.add_instruction_with_constant(I::StoreConstant, num(5));
    ec.add_instruction(I::LessThan);
    ec.add_jump_instruction(I::JumpIfNot);
    EXPECT_EQ(names(), (Names{"JumpIfIndexNotLessThanConstant"}));
}

// Comparing typeof with a known type name needs no string: the Typeof disappears and the jump
// tests the type directly. The sense is inverted, because the JumpIfNot on "equal" jumps when the
// type differs.
TEST_F(EmitFixture, TypeofComparisons) {
    ec.add_instruction(I::ResolveThisBinding);
    ec.add_instruction(I::Typeof);
    ec.add_instruction_with_constant(I::IsStrictlyEqualConstant, String::from_str(agent, "string"));
    ec.add_jump_instruction(I::JumpIfNot);
    ASSERT_EQ(names(), (Names{"ResolveThisBinding", "JumpIfResultComparesWithConstant"}));
    EXPECT_EQ(ec.read_operand(2), compare_code::TypeofDiffers);
    // The last operand is a type code, not an index into the constants: 'string' has code 2 here.
    // ResolveThisBinding takes byte 0, so the jump starts at 1 with its compare code at 2 and this
    // operand at 4.
    EXPECT_EQ(ec.read_operand(4), 2);
    ec.mark_jump_target();
    const uint32_t before = ec.length();
    ec.add_instruction(I::Typeof);
    // "strung" is not a name typeof can return, so no type code exists for it. The Typeof then
    // stays, and its result is compared with the string as an ordinary strict comparison against a
    // constant.
    ec.add_instruction_with_constant(I::IsStrictlyEqualConstant, String::from_str(agent, "strung"));
    ec.add_jump_instruction(I::JumpIfNot);
    EXPECT_EQ(testing::instruction_names(ec.instructions().data() + before, ec.length() - before),
              (Names{"Typeof", "JumpIfResultComparesWithConstant"}));
    EXPECT_EQ(ec.read_operand(before + 2), compare_code::NotStrictlyEqual);
}

// `x == null` and its kin jump on the result, the operand never pushed;
// loose equality to any other constant keeps the operands' jump.
TEST_F(EmitFixture, LooseEqualityToNullOrUndefinedTestsTheResult) {
    // In a fused row `code` is the compare code the jump must carry; in the others it is unused.
    // Null and undefined can be treated alike because loose equality makes them equal to each
    // other. Comparing with 0 or an empty string may have to convert the operand, which a plain
    // nullish test cannot do.
    struct Case {
        const char* name;
        Value constant;
        I jump;
        bool fused;
        uint16_t code;
    } cases[] = {
        {"== null", Value::null(), I::JumpIfNot, true, compare_code::NotNullish},
        {"!= null", Value::null(), I::JumpIfTrue, true, compare_code::Nullish},
        {"== undefined", Value::undefined(), I::JumpIfNot, true, compare_code::NotNullish},
        {"== 0", Value::integer(0), I::JumpIfNot, false, 0},
        {"== ''", String::from_str(agent, ""), I::JumpIfTrue, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's stream keeps growing over the rows, so each row is decoded from where it
        // began.
        const uint32_t before = ec.length();
        ec.add_instruction(I::ResolveThisBinding);
        ec.add_instruction(I::Load);
        ec.add_instruction_with_constant(I::StoreConstant, c.constant);
        // The rows for != use the same equality instruction with the opposite jump, which is why
        // they expect Nullish where == expects NotNullish: the jump leaves when the loose equality
        // holds.
        ec.add_instruction(I::IsLooselyEqual);
        ec.add_jump_instruction(c.jump);
        const Names got =
            testing::instruction_names(ec.instructions().data() + before, ec.length() - before);
        if (c.fused) {
            ASSERT_EQ(got, (Names{"ResolveThisBinding", "JumpIfResultComparesWithConstant"}));
            // The receiver's ResolveThisBinding is one byte long, so the jump begins at before + 1
            // and its compare code is at before + 2.
            EXPECT_EQ(ec.read_operand(before + 2), c.code);
        } else {
            EXPECT_EQ(got, (Names{"ResolveThisBinding", "Load", "StoreConstant",
                                  c.jump == I::JumpIfNot ? "JumpIfNotLooselyEqual"
                                                         : "JumpIfLooselyEqual"}));
        }
        // Closes the row, so that the next one does not fuse with the jump that was just emitted.
        ec.mark_jump_target();
    }
}

// The slot and the constant have already merged into a pushing pair when the comparison arrives.
// The jump tests the result register, so the pair has to be turned back into a plain read of slot
// 3, and the null constant is no longer needed by the code.
TEST_F(EmitFixture, LooseEqualityOfALocalToNullReadsItIntoTheResult) {
    load_slot(3);
    ec.add_instruction_with_constant(I::StoreConstant, Value::null());
    ec.add_instruction(I::IsLooselyEqual);
    ec.add_jump_instruction(I::JumpIfTrue);
    ASSERT_EQ(names(), (Names{"GetValueFromIndex", "JumpIfResultComparesWithConstant"}));
    EXPECT_EQ(ec.read_operand(1), 3);
    // GetValueFromIndex occupies bytes 0 to 2, so the jump's opcode is at 3 and its compare code
    // at 4.
    EXPECT_EQ(ec.read_operand(4), compare_code::Nullish);
}

// Jumping when !x is false is the same as jumping when x is truthy. The emitter therefore drops
// the negation and flips the jump instead of computing a boolean that nobody else reads.
TEST_F(EmitFixture, NotFoldsIntoTheJumpSense) {
    ec.add_instruction(I::ResolveThisBinding);
    ec.add_instruction(I::LogicalNot);
    ec.add_jump_instruction(I::JumpIfNot);
    EXPECT_EQ(names(), (Names{"ResolveThisBinding", "JumpIfTrue"}));
}

TEST_F(EmitFixture, PutThenGetOfOneBinding) {
    const PropertyKey k{String::from_str(agent, "x")};
    // allocate_site returns an optional because the number of sites is limited. A new context
    // still has room, so the test takes the value without checking.
    const uint16_t site = *ec.allocate_site();
    ec.add_instruction_with_binding_site(I::PutBindingAtSite, k, site);
    // The read names the same key and the same site as the store before it. That makes it safe to
    // answer it with the value just stored, in one combined instruction.
    ec.add_instruction_with_binding_site(I::GetBindingAtSite, k, site);
    EXPECT_EQ(names(), (Names{"PutBindingAtSiteAndGet"}));
    // The table of site identifiers must agree with the first operand of the instruction after the
    // fusion too, since both describe which name the site belongs to.
    EXPECT_EQ(ec.site_identifiers_[site], ec.read_operand(1));
}

// Looking back at the last instruction must compare where it ends with the end of the stream, not
// just look at its opcode. The test builds a stream in which the last recorded instruction is no
// longer what the stream ends with.
TEST_F(EmitFixture, RawBytesBehindAnInstructionStopItMatching) {
    ec.add_instruction_with_constant(I::StoreConstant, num(1));
    EXPECT_TRUE(ec.instruction_back_is(0, I::StoreConstant));
    ec.push_opcode(I::GetBindingAtSiteOnce);
    // Takes back the one instruction that starts at offset 3, right behind the three bytes of
    // StoreConstant. The stream and the record of recent instructions are then as they were before
    // it was pushed.
    ec.remove_instructions_from(3, 1);
    // A bare byte behind the StoreConstant, written around the emitter's bookkeeping. The
    // instruction still ends at 3 but the stream now has 4 bytes, so a rewrite of "the last
    // instruction" would cut in the wrong place and the match has to fail.
    ec.instructions_.push_back(0);
    EXPECT_FALSE(ec.instruction_back_is(0, I::StoreConstant));
}

TEST(KeptReads, RepeatsAndLabels) {
    ContextFixture f;
    Agent& agent = f.agent;
    CompileContext& ctx = f.ctx;
    const Value k = String::from_str(agent, "kept");
    // The first read of a name has to do the lookup; an identical read straight after it can reuse
    // what the first one kept. kept_read_repeat_.flag tells which of the two the latest read was:
    // 0 for a first read, 1 for a repeat.
    ctx.compile_get_binding_site(k, 0, true, 3);
    EXPECT_EQ(ctx.ec.kept_read_repeat_.flag, 0u);
    ctx.compile_get_binding_site(k, 0, true, 3);
    EXPECT_EQ(ctx.ec.kept_read_repeat_.flag, 1u);
    // A repeated read followed by a cached property read fuses.
    ctx.ec.add_instruction_with_identifier(I::EvaluatePropertyAccessWithIdentifierKey,
                                           PropertyKey{String::from_str(agent, "p")});
    // The property access and the cached read name the same key "p". Together with the repeated
    // read before them they become one nine-byte GetKeptPropertyWithCache, so five emission calls
    // leave two instructions.
    ctx.ec.add_instruction_with_cache(I::GetValueWithCache,
                                      PropertyKey{String::from_str(agent, "p")});
    EXPECT_EQ(names_of(ctx.ec.instructions()),
              (Names{"GetBindingAtSiteOnce", "GetKeptPropertyWithCache"}));
    // Control may reach a label along a path on which the first read did not run. The kept value
    // cannot be relied on there, and the next read has to count as a first one again.
    ctx.ec.mark_jump_target();
    ctx.compile_get_binding_site(k, 0, true, 3);
    EXPECT_EQ(ctx.ec.kept_read_repeat_.flag, 0u);
    // Removing the read forgets it: the next read is a first read again.
    ctx.ec.remove_instructions_from(ctx.ec.length() - 9, 1);
    ctx.compile_get_binding_site(k, 0, true, 3);
    EXPECT_EQ(ctx.ec.kept_read_repeat_.flag, 0u);
}

// ---- capacity limits and finishing ----------------------------------------------------------

TEST(Limits, WideConstantsAfterSixtyThousand) {
    Agent agent;
    TestServices services;
    ExecutableContext ec(agent, services.table());
    // Fills the narrow table with 60,000 distinct integers, at indexes 0 to 59,999. From there on,
    // constants for StoreConstant and LoadConstant go to the wide table, although a 16-bit operand
    // could still reach further.
    for (int i = 0; i < 60000; ++i)
        ec.add_instruction_with_constant(I::StoreConstant, Value::integer(i));
    EXPECT_EQ(ec.constants_.size(), 60000u);
    ec.mark_jump_target();
    const uint32_t at = ec.length();
    ec.add_instruction_with_constant(I::StoreConstant, Value::integer(60000));
    EXPECT_EQ(I(ec.instructions()[at]), I::StoreConstantWide);
    // Value 60,000 is the first entry of the wide table. The LoadConstant of the same value that
    // follows finds this entry, so the table still has a size of 1 afterwards.
    EXPECT_EQ(ec.wide_constants_.size(), 1u);
    ec.add_instruction_with_constant(I::LoadConstant, Value::integer(60000));
    // A wide instruction is five bytes long, an opcode with a 32-bit index, so the next ones begin
    // at at + 5 and at + 10.
    EXPECT_EQ(I(ec.instructions()[at + 5]), I::LoadConstantWide);
    EXPECT_EQ(ec.wide_constants_.size(), 1u);
    // The value 5 was stored in the narrow table long ago, so it is found there and takes the
    // short form. The wide form is for values that are new past the limit, not for whatever is
    // emitted after it.
    ec.add_instruction_with_constant(I::StoreConstant, Value::integer(5));
    EXPECT_EQ(I(ec.instructions()[at + 10]), I::StoreConstant);
    EXPECT_FALSE(ec.first_error());
}

// The constant and cache indexes grow by rehashing as entries come: every
// entry keeps the position it was first given, and values that differ only
// in their tag stay apart.
TEST_F(EmitFixture, RepeatedConstantsAndCachesKeepTheirFirstPosition) {
    // Zero, false, null and undefined are in this list because they may look alike apart from
    // their tag. Treating two of them as the same constant would silently change a program's
    // values.
    const Value distinct[] = {Value::integer(0),        Value::integer(1), Value::boolean(false),
                              Value::boolean(true),     Value::null(),     Value::undefined(),
                              Value::small_string("a"), num(0.5)};
    for (uint32_t k = 0; k < std::size(distinct); ++k) EXPECT_EQ(ec.add_constant(distinct[k]), k);
    // Adds 4,998 new integers, as 0 and 1 are in the first eight already. The integer v lands at 8
    // + (v - 2), so 4999 is at 8 + 4997 = 5005 and the table ends with 8 + 4998 = 5006 entries.
    for (int i = 2; i < 5000; ++i) ec.add_constant(Value::integer(i));
    for (uint32_t k = 0; k < std::size(distinct); ++k)
        EXPECT_EQ(ec.add_constant(distinct[k]), k) << k;
    EXPECT_EQ(ec.add_constant(Value::integer(4999)), 8u + 4997u);
    EXPECT_EQ(ec.constants_.size(), 8u + 4998u);

    // The same rule for caches: handle h * 7 goes to position h - 1. The second loop asks in
    // reverse order, so an answer cannot come from remembering just the latest entry.
    for (uint32_t h = 1; h <= 3000; ++h) EXPECT_EQ(ec.add_cache(h * 7), h - 1);
    for (uint32_t h = 3000; h >= 1; --h) ASSERT_EQ(ec.add_cache(h * 7), h - 1) << h;
    EXPECT_EQ(ec.caches_.size(), 3000u);
}

// A few constants are searched in place and the rest through the table: at
// every length around the switch, each entry is found at its first position
// and a new key is appended.
TEST_F(EmitFixture, ConstantPositionsHoldAcrossTheSwitchToTheTable) {
    // Lengths on both sides of eight, plus two extremes. An error at the moment of the switch
    // would lose entries that had been added before the table existed, or give a known value a
    // second position.
    for (uint32_t count : {1u, 7u, 8u, 9u, 10u, 17u}) {
        // Each length gets a context of its own, since the positions being checked depend on
        // starting from empty tables.
        ExecutableContext fresh{agent, services.table()};
        for (uint32_t k = 0; k < count; ++k)
            ASSERT_EQ(fresh.add_constant(Value::integer(100 + k)), k) << count;
        for (uint32_t k = 0; k < count; ++k)
            EXPECT_EQ(fresh.add_constant(Value::integer(100 + k)), k) << count << " " << k;
        // The stored values begin at 100, so 99 is new and must be appended behind them: with a
        // count of 8 it gets position 8, and the size becomes 9.
        EXPECT_EQ(fresh.add_constant(Value::integer(99)), count) << count;
        EXPECT_EQ(fresh.constants_.size(), count + 1) << count;
        // One more than `count` caches are added, handles 1 to count + 1, and the lookup of handle
        // 1 after that still has to give position 0.
        for (uint32_t k = 0; k <= count; ++k) EXPECT_EQ(fresh.add_cache(k + 1), k) << count;
        EXPECT_EQ(fresh.add_cache(1), 0u) << count;
    }
}

// The compile's memo of strings answers what the heap would: the same
// interned string for a text met again, and the right one when two texts
// share a slot, or share their first and last eight bytes and their length.
TEST(StringMemoTest, AnswersTheHeapsStringForEveryText) {
    Agent agent;
    // The slot count is chosen to provoke collisions: with one slot, two alternating names evict
    // each other at each step. The seventeen-letter texts differ only in the middle letter, and
    // the short ones have 5, 7 and 8 bytes, just around the eight bytes mentioned above.
    const struct {
        uint32_t slots;
        std::vector<std::string> texts;
    } cases[] = {
        {64, {"getSourceFile", "getSourceFile", "createNodeArray", "getSourceFile"}},
        {1, {"firstLongName", "secondLongName", "firstLongName", "secondLongName"}},
        {64, {"aaaaaaaaXbbbbbbbb", "aaaaaaaaYbbbbbbbb", "aaaaaaaaXbbbbbbbb"}},
        {64, {"short", "abcdefg", "abcdefgh", "short"}},
    };
    for (const auto& c : cases) {
        StringMemo memo(c.slots);
        for (const std::string& text : c.texts) {
            const Value made = memo.string(agent, text);
            // Strings are interned, so the same text has to give the same bits and not just an
            // equal string. The text is compared as well, which would reveal a memo that returned
            // a neighbour's string.
            EXPECT_TRUE(made.bits_equal(String::from_str(agent, text))) << text;
            EXPECT_EQ(string_value_text(agent, made), text);
        }
    }
}

TEST(Limits, ConstantIndexPastU16IsAnError) {
    Agent agent;
    TestServices services;
    ExecutableContext ec(agent, services.table());
    // add_constant places entries directly, without the switch to the wide table, and so fills the
    // indexes 0 to 0xFFFF completely.
    for (int i = 0; i < 0x10000; ++i) ec.add_constant(Value::integer(i));
    // 0xFFFF is the last index a 16-bit operand can name, so this identifier still works. The next
    // one, 0x10000, is a new constant at index 65,536 and has no operand that could hold it.
    ec.add_instruction_with_identifier(I::ResolveBinding, PropertyKey{Value::integer(0xFFFF)});
    EXPECT_FALSE(ec.first_error());
    ec.add_instruction_with_identifier(I::ResolveBinding, PropertyKey{Value::integer(0x10000)});
    EXPECT_EQ(ec.first_error(), limit_message::kConstants);
    // The instruction is still written, with 0 as a placeholder operand. The stream stays
    // decodable, so the compile can carry on and leave the recorded error to finish().
    EXPECT_EQ(ec.read_operand(ec.length() - 2), 0);
}

TEST(Limits, TooManyPropertyNamesMakesAThrowingExecutable) {
    ContextFixture f;
    Agent& agent = f.agent;
    CompileContext& ctx = f.ctx;
    // 65,537 different property names, one more than a 16-bit cache index can tell apart. Each key
    // gets a cache handle of its own from the test services.
    for (int i = 0; i < 65537; ++i)
        ctx.ec.add_instruction_with_cache(I::GetValueWithCache, PropertyKey{Value::integer(i)});
    EXPECT_EQ(ctx.ec.first_error(), limit_message::kCaches);
    // Goes on with another table after the first limit was hit. The error recorded first must
    // survive, so that the message names the cause and not a later consequence.
    for (int i = 0; i < 65537; ++i) ctx.ec.add_instruction_with_arrow_function({});
    EXPECT_EQ(ctx.ec.first_error(), limit_message::kCaches);
    ctx.ec.add_instruction(I::Return);
    const uint32_t handle = ctx.finish();
    const Executable& e = agent.executables[handle - 1];
    // The code that was emitted is thrown away and replaced with StoreConstant, three bytes, and
    // ThrowError, three bytes. The instruction length adds the eight zero bytes of the tail, 6 + 8
    // = 14.
    EXPECT_EQ(e.code_length(), 6u);
    EXPECT_EQ(e.instruction_length, 14u);
    ASSERT_EQ(e.code->constants.size(), 1u);
    EXPECT_EQ(testing::instruction_names(e), (Names{"StoreConstant", "ThrowError"}));
    // ThrowError starts at offset 3, so its operand, the kind of error, is at 4.
    EXPECT_EQ(read_u16(e.code_begin() + 4), kSyntaxErrorKind);
    EXPECT_EQ(string_value_text(agent, e.code->constants[0]), limit_message::kCaches);
    // A capacity error is also left on the agent, so that whoever started the compile can see it
    // without running the code. The next test shows that unsupported syntax does not do this.
    EXPECT_EQ(agent.pending_compile_error, limit_message::kCaches);
    EXPECT_FALSE(testing::check_executable(agent, e));
}

TEST(Finish, UnsupportedSyntaxWinsOverACapacityError) {
    ContextFixture f;
    Agent& agent = f.agent;
    CompileContext& ctx = f.ctx;
    // The capacity error is recorded first and must still lose. The choice depends on the kind of
    // error and not on the order in which the two came.
    ctx.ec.record_error(limit_message::kShapes);
    ctx.record_unsupported("V8 intrinsic expressions are not supported");
    const uint32_t handle = ctx.finish();
    const Executable& e = agent.executables[handle - 1];
    EXPECT_EQ(string_value_text(agent, e.code->constants[0]),
              "V8 intrinsic expressions are not supported");
    // Unsupported syntax turns into code that throws when it runs, and no compile error is
    // reported on the agent, although a capacity error had been recorded too.
    EXPECT_FALSE(agent.pending_compile_error);
}

TEST(Finish, OnlyReturnIsOneByteAndTheTail) {
    ContextFixture f;
    Agent& agent = f.agent;
    CompileContext& ctx = f.ctx;
    ctx.ec.add_instruction(I::Return);
    const Executable& e = agent.executables[ctx.finish() - 1];
    // One byte of code and the eight bytes of the tail. The tail counts in instruction_length but
    // not in code_length, so loops over instructions must use the latter.
    EXPECT_EQ(e.instruction_length, 9u);
    EXPECT_EQ(e.code_length(), 1u);
    EXPECT_FALSE(testing::check_executable(agent, e));
}

TEST(Finish, ClassConstructorWithoutCodeGetsAThrowingExecutable) {
    ContextFixture f;
    Agent& agent = f.agent;
    CompileContext& ctx = f.ctx;
    // An empty record, which names no Executable for its constructor. finish() has to fill that
    // gap, as a handle of 0 could not be called and the tree checker follows the handles in these
    // tables.
    ctx.ec.add_instruction_with_function(I::ClassDefineConstructor, {}, 0);
    ctx.ec.add_instruction(I::Return);
    const Executable& e = agent.executables[ctx.finish() - 1];
    ASSERT_EQ(e.function_expressions().size(), 1u);
    // The handle in the record now leads to a small Executable that throws a TypeError with this
    // message. The outer code itself is kept, so the error appears when the constructor runs and
    // not when the surrounding code does.
    const Executable& uncompiled_constructor =
        agent.executables[e.function_expressions()[0].executable - 1];
    EXPECT_EQ(string_value_text(agent, uncompiled_constructor.code->constants[0]),
              "Class constructor was not compiled");
    EXPECT_EQ(read_u16(uncompiled_constructor.code_begin() + 4),
              uint16_t(ExceptionType::TypeError));
}

// `count` Integer case values from 0, `step` apart.
std::vector<Value> spread_values(int64_t count, int64_t step) {
    // spread_values(24, 16) gives 0, 16, and so on up to 23 * 16 = 368, which spans 369 integers.
    std::vector<Value> values;
    for (int64_t k = 0; k < count; ++k) values.push_back(Value::integer(k * step));
    return values;
}

TEST(CaseTables, DenseOnlyForCloseIntegers) {
    // `dense` is the expected size of the table indexed by value, with 0 meaning that none is
    // built. `sorted` lists the expected pairs of value and target for the search table. Both are
    // empty when a case is not an Integer.
    struct Case {
        std::vector<Value> values;
        size_t dense;
        std::vector<std::pair<int64_t, uint32_t>> sorted;
    };
    std::vector<std::pair<int64_t, uint32_t>> sorted_spread;
    // The values 0, 100, 200 and 300 with the targets 10 to 13. They span 301 integers, which is
    // past 256 and also past 16 times the 4 cases, so a dense table is refused. For 24 cases the
    // bound is 24 * 16 = 384, and 369 fits under it.
    for (int64_t k = 0; k < 4; ++k) sorted_spread.emplace_back(k * 100, uint32_t(10 + k));
    const Case cases[] = {
        // Past 256 values, a table indexed by value holds up to 16 a case.
        {spread_values(24, 16), 369, {}},
        {spread_values(4, 100), 0, sorted_spread},
        {{Value::integer(0), Value::integer(1), Value::integer(255)}, 256, {}},
        {{Value::integer(0), Value::integer(256)}, 0, {{0, 10}, {256, 11}}},
        {{Value::integer(3), Value::small_string("a")}, 0, {}},
        {{Value::integer(-2), Value::integer(-2), Value::integer(1)}, 4, {}},
        // Wide ranges keep each value once, in order, with its first case.
        {{Value::integer(900), Value::integer(-4), Value::integer(900), Value::integer(7)},
         0,
         {{-4, 11}, {7, 13}, {900, 10}}},
    };
    for (const Case& c : cases) {
        std::vector<CasePair> pairs;
        // Pairs each value's index with an invented jump target, 10 for the first case, 11 for the
        // second. Starting at 10 keeps real targets different from 0, which the dense table uses
        // for values without a case.
        for (uint16_t i = 0; i < c.values.size(); ++i) pairs.push_back({i, uint32_t(10 + i)});
        const CaseTableEntry e = make_case_table_entry(pairs, c.values);
        EXPECT_EQ(e.dense.size(), c.dense);
        std::vector<std::pair<int64_t, uint32_t>> sorted;
        for (const CaseKey& k : e.sorted) sorted.emplace_back(k.value, k.target);
        EXPECT_EQ(sorted, c.sorted);
        // The plain list of pairs keeps every case, duplicates included, whichever faster table is
        // built beside it.
        EXPECT_EQ(e.pairs.size(), c.values.size());
        // Picks the row with the values -2, -2 and 1. Its table covers -2 to 1, so entry 0 belongs
        // to -2 and entry 1 to -1.
        if (c.dense == 4) {
            EXPECT_EQ(e.minimum, -2);
            EXPECT_EQ(e.dense[0], 10u);  // the first of two equal values wins
            // No case has the value -1, so its entry is 0.
            EXPECT_EQ(e.dense[1], 0u);
        }
    }
}

// ---- compiling programs
// -----------------------------------------------------------------------------

struct Compiled {
    // The order of these members matters. The parse request refers to the arena and to `text`, and
    // the semantic pass reads the parsed program, so each has to be constructed before the next
    // and stay alive as long as it.
    Agent agent;
    TestServices services;
    Arena arena;
    std::string text;
    js_parser::ParseResult parsed;
    js_semantic::SemanticResult semantic;
    uint32_t handle = 0;

    // Parses, analyses and compiles the source, then checks the result. The program is compiled as
    // top-level code in both modes; function_mode only says that the completion value is ignored,
    // as in a function body. Top-level return is allowed in the parser so that sources for either
    // mode may use it.
    Compiled(std::string_view source, bool function_mode)
        : text(source),
          parsed(js_parser::Parser::parse(js_parser::ParseRequest{
              js_parser::ParseOptions{.top_level_return = true}, {}, arena, text, std::nullopt})),
          semantic(js_semantic::SemanticBuilder::build({}, parsed.program)) {
        EXPECT_TRUE(parsed.errors.empty()) << source;
        CompileOptions options;
        options.completion_value_ignored = function_mode;
        options.function_compiler = testing::checked_function_compiler();
        handle = compile_script(agent, services.table(), parsed.program, semantic, options);
        // Covers the Executable and those reached through its tables, so each source in this suite
        // is also a test of the checker's invariants. ADD_FAILURE is used because gtest's fatal
        // assertions cannot be used in a constructor.
        if (auto err = testing::check_executable_tree(agent, handle))
            ADD_FAILURE() << source << ": " << *err << "\n" << listing();
        // The code emitted around constructs not supported yet is checked too.
        Agent other;
        // The second compile gets an agent and services of its own. Sharing the first ones would
        // mix the Executables, constants and counted handles that the tests look at afterwards.
        TestServices other_services;
        options.function_compiler = testing::checked_function_compiler(true);
        const uint32_t kept = testing::compile_script_keeping_unsupported_code(
            other, other_services.table(), parsed.program, semantic, options);
        if (auto err = testing::check_executable_tree(other, kept))
            ADD_FAILURE() << source << " (unsupported code kept): " << *err << "\n"
                          << testing::disassemble(other, other.executables[kept - 1]);
    }
    const Executable& executable() const { return agent.executables[handle - 1]; }
    Names names() const { return testing::instruction_names(executable()); }
    std::string listing() const { return testing::disassemble(agent, executable()); }
    // For code that was replaced by a throw, constant 0 is the message, because such code consists
    // of a StoreConstant and a ThrowError.
    std::string first_constant_text() const {
        return string_value_text(agent, executable().code->constants[0]);
    }
    // The Executable of the i-th function or arrow record of the top level.
    const Executable& nested(uint32_t i = 0, bool arrow = false) const {
        // Functions and arrows have separate tables, so the index counts within one kind: in a
        // source with a function and an arrow, both are number 0 of their table.
        const auto& records =
            arrow ? executable().arrow_function_expressions() : executable().function_expressions();
        if (i >= records.size() || records[i].executable == 0) {
            // A missing record is reported as a failure, and then the top-level Executable is
            // returned. The caller gets a valid reference either way, and the test goes on to
            // print listings instead of crashing.
            ADD_FAILURE() << "no nested function " << i << "\n" << listing();
            return executable();
        }
        return agent.executables[records[i].executable - 1];
    }
    Names nested_names(uint32_t i = 0, bool arrow = false) const {
        return testing::instruction_names(nested(i, arrow));
    }
    std::string nested_listing(uint32_t i = 0, bool arrow = false) const {
        return testing::disassemble(agent, nested(i, arrow));
    }
};

// Returned as a temporary of the same type, so the object is built in place at the caller and not
// moved. That matters because the parse results inside it refer to its own members.
Compiled script(std::string_view source) {
    return Compiled(source, false);
}
// Same pipeline, but the statements' completion values are not tracked, which is what lets the
// compiler drop the instructions that only keep them.
Compiled function_body(std::string_view source) {
    return Compiled(source, true);
}

TEST(Statements, DebuggerAfterReturnEmitsNothing) {
    // The bare return loads undefined and returns. The debugger statement behind it is
    // unreachable, so no Debug is emitted, while the second check makes sure that a reachable one
    // is.
    EXPECT_EQ(function_body("return; debugger;").names(), (Names{"StoreConstant", "Return"}));
    EXPECT_EQ(count(function_body("debugger;").names(), "Debug"), 1u);
}

TEST(Statements, ReturnInForOfUnwindsTheLoop) {
    // Leaving a for-of loop by return must close the iterator. The value is read first; one
    // exception handler is removed before the close and another after it, so an error from the
    // close does not reach the handler already removed, and the iterator itself is popped last
    // before Return.
    const Compiled c = function_body("for (const v of xs) { return v; }");
    const Names n = c.names();
    EXPECT_GE(find_run(n, {"GetValueFromIndex", "PopStack", "PopExceptionJumpTarget", "UpdateEmpty",
                           "IteratorClose", "PopExceptionJumpTarget", "IteratorPop", "Return"}),
              0)
        << c.listing();
}

TEST(Statements, ReturnAtTheTopIsBare) {
    // With nothing to unwind, a return is the value and one instruction. The nested blocks in the
    // next line keep their binding in a slot, so they add no cleanup behind the value either.
    EXPECT_EQ(function_body("return 1;").names(), (Names{"StoreConstant", "Return"}));
    EXPECT_EQ(function_body("{ let a = 1; { return a; } }").names().back(), "Return");
}

TEST(Statements, PerIterationEnvironmentOnlyForCapturedBindings) {
    // The arrow captures i, so each iteration needs an i of its own. The value is read before the
    // old environment is left and used to initialise the binding in the new one; once the old
    // environment is gone its i could no longer be resolved.
    const Compiled captured = function_body("for (let i = 0; i; i) { (() => i); }");
    const Names n = captured.names();
    EXPECT_EQ(find_run(n, {"ResolveBinding", "GetValue", "ExitDeclarativeEnvironment",
                           "EnterDeclarativeEnvironment", "CreateMutableBinding", "ResolveBinding",
                           "InitializeReferencedBinding"}) >= 0,
              true)
        << captured.listing();
    // One environment for the loop head, one copy before the first test and one before each
    // update, which is how ECMAScript defines per-iteration bindings.
    EXPECT_EQ(count(n, "EnterDeclarativeEnvironment"), 3u) << captured.listing();
    // Without a closure nobody can tell one iteration's i from the next, so the binding lives in a
    // slot and no environment instruction may appear.
    const Compiled plain = function_body("for (let i = 0; i; i) { i; }");
    for (const char* env :
         {"EnterDeclarativeEnvironment", "ExitDeclarativeEnvironment", "CreateMutableBinding"})
        EXPECT_EQ(count(plain.names(), env), 0u) << plain.listing();
}

TEST(Statements, TwoCapturedHeadBindingsAreCopiedThroughTheStack) {
    // With two bindings the result register is not enough: both values are pushed while the old
    // environment is still active. They come off the stack in reverse, so the binding read last is
    // the first to be initialised.
    const Compiled c = function_body("for (let i = 0, j = 0; ; ) { (() => [i, j]); }");
    EXPECT_GE(find_run(c.names(), {"ResolveBinding", "GetValue", "Load", "ResolveBinding",
                                   "GetValue", "Load", "ExitDeclarativeEnvironment",
                                   "EnterDeclarativeEnvironment", "CreateMutableBinding",
                                   "ResolveBinding", "Store", "InitializeReferencedBinding"}),
              0)
        << c.listing();
    // A const cannot change between iterations, so there is nothing to copy even though it is
    // captured, and the loop keeps one environment.
    const Compiled k = function_body("for (const c = 1; ; ) { (() => c); }");
    EXPECT_EQ(count(k.names(), "ExitDeclarativeEnvironment"), 0u) << k.listing();
}

TEST(Statements, WhileLoopShapes) {
    // The pushed constant is the loop's completion value, and the Jump is the whole loop. With a
    // condition known to be true there is no normal exit, so only the exception path follows: it
    // completes the value and throws again.
    EXPECT_EQ(function_body("while (true) {}").names(),
              (Names{"LoadConstant", "PushExceptionJumpTarget", "Jump", "UpdateEmpty", "Throw"}));
    // In a script the statement starts with an empty completion value, and the loop writes the
    // body's value back into its stack entry with LoadReplace. The two runs checked next are the
    // exception path and the normal exit, which both finish with UpdateEmpty.
    const Names s = script("while (x) {}").names();
    EXPECT_EQ(Names(s.begin(), s.begin() + 5),
              (Names{"Empty", "LoadConstant", "PushExceptionJumpTarget", "Jump", "LoadReplace"}));
    EXPECT_GE(find_run(s, {"UpdateEmpty", "Throw", "PopExceptionJumpTarget", "UpdateEmpty"}), 0);
}

TEST(Statements, FunctionWhileLoopsTestAtTheEnd) {
    // A prefix step compared with a constant: one instruction at the end.
    const Compiled down =
        function_body("{ let n = 5, s = 0; while (--n >= 0) s = s + n; return s; }");
    EXPECT_EQ(count(down.names(), "DecrementIndexJumpIfGreaterThanEqualsConstant"), 1u)
        << down.listing();
    // The loop tests once on entry and then at the end of the body. The entry test is the
    // StepIndex; the repeated one is the fused decrement, compare and jump counted above, so one
    // step instruction remains.
    EXPECT_EQ(count(down.names(), "StepIndex"), 1u) << down.listing();
    const Compiled up = function_body("{ let i = 0; while (++i < 9) f(i); }");
    EXPECT_EQ(count(up.names(), "IncrementIndexJumpIfLessThanConstant"), 1u) << up.listing();
    const Compiled slots = function_body("{ let i = 0, n = 9; while (i < n) i = f(i); }");
    EXPECT_EQ(count(slots.names(), "JumpIfIndexLessThanIndex"), 1u) << slots.listing();
    // A decrement to a slot bound takes the counted form when exclusive;
    // inclusive, the step stays before the compare of the slots.
    const Compiled to_slot = function_body("{ let j = 0; for (let i = 9; i > j; i--) f(i); }");
    EXPECT_EQ(count(to_slot.names(), "DecrementIndexJumpIfGreaterThanIndex"), 1u)
        << to_slot.listing();
    const Compiled to_slot_inclusive =
        function_body("{ let j = 0; for (let i = 9; i >= j; i--) f(i); }");
    EXPECT_GE(find_run(to_slot_inclusive.names(),
                       {"DecrementIndex", "JumpIfIndexGreaterThanEqualsIndex"}),
              0)
        << to_slot_inclusive.listing();
    // A step against its direction keeps its compare; a postfix step and
    // script code keep the test at the top only.
    const std::pair<const char*, size_t> kept[] = {{"{ let n = 5; while (++n >= 0) f(n); }", 2},
                                                   {"{ let n = 5; while (n-- > 0) f(n); }", 1}};
    // The first source steps upwards but compares with >=, for which there is no counted form, so
    // the entry test and the end test both keep a StepIndex, 2 in total. The postfix step tests at
    // the top only and has 1.
    for (const auto& [source, steps] : kept) {
        const Compiled c = function_body(source);
        EXPECT_EQ(count(c.names(), "StepIndex"), steps) << c.listing();
        EXPECT_EQ(count(c.names(), "IncrementIndexJumpIfLessThanConstant") +
                      count(c.names(), "DecrementIndexJumpIfGreaterThanConstant"),
                  0u)
            << c.listing();
    }
    // Script code has to keep the completion value of the body, so the loop is not turned around:
    // the test stays at the top and the fused form does not occur.
    const Compiled top = script("{ let n = 5; while (--n >= 0) f(n); }");
    EXPECT_EQ(count(top.names(), "StepIndex"), 1u) << top.listing();
    EXPECT_EQ(count(top.names(), "DecrementIndexJumpIfGreaterThanEqualsConstant"), 0u)
        << top.listing();
}

TEST(Statements, BreakInsideIfDependsOnTheMode) {
    // In a function body the break carries no value, so the loop's own entry is the only constant
    // pushed.
    const Names f = function_body("while (x) { if (y) break; }").names();
    EXPECT_EQ(count(f, "LoadConstant"), 1u);  // the loop's completion value only
    // In a script a break out of an if must leave undefined where the if had no value yet, so a
    // constant is pushed and merged by UpdateEmpty before the jump.
    const Names s = script("while (x) { if (y) break; }").names();
    EXPECT_GE(find_run(s, {"LoadConstant", "UpdateEmpty", "Jump"}), 0);
}

TEST(Statements, DoWhileFalseJumpsToTheExit) {
    // The condition is known while compiling, so it is not evaluated: the way out is an
    // unconditional jump, and no conditional one goes back to the body.
    const Compiled c = function_body("do { x; } while (false);");
    EXPECT_GE(find_run(c.names(), {"Jump", "Jump"}), 0) << c.listing();
}

TEST(Statements, LabelledBlockBreakResolvesAtTheEnd) {
    const Compiled c = function_body("l: { x; break l; } y;");
    const Names n = c.names();
    EXPECT_EQ(count(n, "Jump"), 0u) << c.listing();  // the break lands on the next instruction
}

TEST(Statements, SwitchUsesACaseTableForLiterals) {
    // Cases of different types share one table as long as each is a literal. No comparison is
    // emitted at all, and the string case counts as a pair like the integers.
    const Compiled c = function_body("switch (x) { case 1: a; break; case 2: b; case 'a': c; }");
    EXPECT_EQ(count(c.names(), "JumpToCase"), 1u);
    EXPECT_EQ(count(c.names(), "IsStrictlyEqual"), 0u);
    ASSERT_EQ(c.executable().case_tables->size(), 1u);
    EXPECT_EQ((*c.executable().case_tables)[0].pairs.size(), 3u);
    // -1 is a unary minus applied to 1 in the syntax, but its value is known while compiling, so
    // it still qualifies for the table.
    const Compiled d = function_body("switch (x) { case -1: a; }");
    EXPECT_EQ(count(d.names(), "JumpToCase"), 1u);
    // The case is a name, which can have side effects and must be evaluated in order at run time.
    // The switch falls back to comparisons, and either of the two compare-and-jump forms is
    // accepted.
    const Compiled e = function_body("switch (x) { case y: a; }");
    EXPECT_EQ(count(e.names(), "JumpToCase"), 0u);
    EXPECT_EQ(count(e.names(), "JumpIfIndexStrictlyEqualConstant") +
                  count(e.names(), "JumpIfStrictlyEqual"),
              1u)
        << e.listing();
}

TEST(Statements, SwitchWithoutMatchInAScriptCompletesUndefined) {
    // When no case matches, the script's switch statement still completes with undefined. That
    // value has to be stored explicitly on the way out; in a function body the same path has
    // nothing to store.
    const Names s = script("switch (x) { case 1: a; }").names();
    EXPECT_GE(find_run(s, {"StoreConstant", "PutValueToIndex", "Jump"}), 0);
    const Names f = function_body("switch (x) { case 1: a; }").names();
    EXPECT_LT(find_run(f, {"StoreConstant", "PutValueToIndex", "Jump"}), 0);
}

TEST(Statements, FinallyIsCopiedForEveryExit) {
    const Compiled c = function_body(
        "for (;;) { try { if (a) break; if (b) continue; return 1; } finally { f; } }");
    // The try block ends in a return, so there is no normal path: the
    // exception path, the break, the continue and the returns.
    EXPECT_EQ(count(c.names(), "TruncateStack"), 1u) << c.listing();
    // Each of the four copies saves what was pending, runs f, and takes the saved value back with
    // a Store. A missing copy would show as a lower count, for instance if the break skipped the
    // finally block.
    EXPECT_EQ(count(c.names(), "Store"), 4u) << c.listing();
    EXPECT_EQ(count(c.names(), "Return"), 2u) << c.listing();
}

TEST(Statements, FinallyThatReturnsEndsItsReplays) {
    const Compiled c = function_body("try { return 1; } finally { return 2; }");
    const Names n = c.names();
    EXPECT_EQ(n.back(), "Return") << c.listing();
    // The exception path and the replay of the returns both end in the
    // finally block's own return; nothing follows them.
    EXPECT_EQ(count(n, "Return"), 2u) << c.listing();
    // In the replay of return 1, the pending value is pushed, then the finally block's own 2
    // replaces it and is returned. Nothing brings the 1 back, as a return inside finally overrides
    // the earlier one.
    EXPECT_GE(find_run(n, {"Load", "StoreConstant", "UpdateEmpty", "Return"}), 0);
}

TEST(Statements, TryInAScriptCompletesUndefined) {
    // An empty try statement completes with undefined in a script, so a constant is pushed and
    // merged even though neither block emits any code.
    const Names n = script("try {} finally {}").names();
    EXPECT_GE(find_run(n, {"LoadConstant", "UpdateEmpty"}), 0);
}

// A declaration completes empty: in a script the value before it is pushed
// and back in the result register after it, or dropped what it left when
// there was none; function bodies pay nothing.
TEST(Statements, DeclarationsKeepTheCompletionValueInScriptsOnly) {
    // Takes the last `count` names. The list must have at least that many, otherwise the iterator
    // arithmetic would leave it.
    const auto tail = [](const Names& n, size_t count) {
        return Names(n.end() - std::ptrdiff_t(count), n.end());
    };
    const Compiled kept = script("x; var a = y; class C {} let b = z;");
    const Compiled plain = function_body("x; var a = y; class C {} let b = z;");
    const Names k = kept.names();
    const Names p = plain.names();
    // Three declarations with code follow the expression x: the var with its initialiser, the
    // class and the let. Each pushes the value before it and takes it back, which adds exactly
    // three Loads and three Stores over the function body.
    EXPECT_EQ(count(k, "Load"), count(p, "Load") + 3) << kept.listing();
    EXPECT_EQ(count(k, "Store"), count(p, "Store") + 3) << kept.listing();
    // The last thing before returning is to restore the value of x, so the script completes with x
    // and not with z.
    EXPECT_EQ(tail(k, 2), (Names{"Store", "Return"})) << kept.listing();
    EXPECT_EQ(count(p, "Empty"), 0u) << plain.listing();
    const Compiled dropped = script("var a = y;");
    // Here no value came before the declaration. Its leftover in the result register is cleared
    // with Empty, as the script must not complete with y.
    EXPECT_EQ(tail(dropped.names(), 2), (Names{"Empty", "Return"})) << dropped.listing();
    // A var without initialiser runs no code.
    EXPECT_EQ(count(script("x; var a;").names(), "Store"), 0u);
}

TEST(Statements, CatchStartsWithTheLoopDepth) {
    const Compiled c = function_body("while (x) { try { y; } catch (e) { z; } }");
    const std::string listing = c.listing();
    // The loop keeps its completion value on the stack, one entry. When y throws, whatever was
    // pushed above it is cut off, and the catch block starts at depth 1, the same as the code
    // around the try statement.
    EXPECT_NE(listing.find("TruncateStack 1"), std::string::npos) << listing;
    EXPECT_GE(find_run(c.names(),
                       {"TruncateStack", "EnterDeclarativeEnvironment", "CreateMutableBinding"}),
              0);
}

TEST(Statements, BlockBindingsInSlotsOrEnvironments) {
    // Nobody captures a, so entering the block is just pushing a slot. In the second source an
    // arrow reads both names, and they move to one environment that holds two bindings.
    const Names slot = function_body("{ let a = 1; a; }").names();
    EXPECT_EQ(count(slot, "EnterDeclarativeEnvironment"), 0u);
    EXPECT_EQ(slot.front(), "LoadConstant");
    const Names env = function_body("{ let a = 1; let b = 2; (() => { a; b; }); }").names();
    EXPECT_EQ(count(env, "EnterDeclarativeEnvironment"), 1u);
    EXPECT_EQ(count(env, "CreateMutableBinding"), 2u);
}

TEST(Statements, UseBeforeDeclarationThrowsReferenceError) {
    // The read comes before the declaration in straight-line code, so the compiler already knows
    // it will fail. It emits the throw itself, with the name in the message, instead of a run-time
    // test of the slot.
    const Compiled c = function_body("{ x; let x = 1; }");
    EXPECT_GE(find_run(c.names(), {"StoreConstant", "ThrowError"}), 0) << c.listing();
    EXPECT_NE(c.listing().find("can't access lexical declaration 'x' before initialization"),
              std::string::npos);
}

TEST(Statements, AssigningAConstSlotThrowsTypeError) {
    // The loop's target is an existing const in a slot. A slot has no flag that could refuse a
    // store at run time, so the compiler has to emit the TypeError in place of the store.
    const Compiled c = function_body("{ const c = 1; for (c of xs); }");
    EXPECT_NE(c.listing().find("invalid assignment to const 'c'"), std::string::npos)
        << c.listing();
}

TEST(Statements, VarInitialisersAndReferences) {
    // The template has to run code to read x, so the reference to v is pushed beforehand and
    // popped for the store. For w the value is a constant that cannot disturb the reference, hence
    // one PopReference for two stores.
    const Compiled c = script("var v = `a${x}`; var w = 1;");
    const Names n = c.names();
    EXPECT_GE(find_run(n, {"ResolveBindingWithCache", "PushReference"}), 0) << c.listing();
    EXPECT_EQ(count(n, "PopReference"), 1u);
    EXPECT_EQ(count(n, "PutValueWithCache"), 2u);
    EXPECT_EQ(count(n, "ConcatStrings"), 1u);
}

TEST(Statements, UsingIsNotSupported) {
    // In its normal form the compiler replaces the whole body with a throw of this message. The
    // second compile in Compiled keeps the surrounding code, so that gets checked even though it
    // is not returned.
    const Compiled c = function_body("{ using r = x; }");
    EXPECT_EQ(c.first_constant_text(), "using declarations are not supported");
}

TEST(Statements, ForInOverNullSkipsTheLoop) {
    // Iterating over null or undefined runs the body zero times. With a literal null this is known
    // in advance, so the code jumps past the loop right after loading the value.
    const Compiled c = function_body("for (k in null) x;");
    EXPECT_GE(find_run(c.names(), {"StoreConstant", "Jump"}), 0) << c.listing();
}

TEST(Statements, IfWithoutElseInAScript) {
    const Names n = script("if (a) b;").names();
    // A script needs a value on both paths: the value of b merged with undefined on one, plain
    // undefined on the other, and so a Jump over the second. A function body needs neither, and
    // the untaken path simply falls behind b.
    EXPECT_GE(find_run(n, {"LoadConstant", "UpdateEmpty", "Jump", "StoreConstant"}), 0);
    const Names f = function_body("if (a) b;").names();
    EXPECT_EQ(count(f, "Jump"), 0u);
}

// ---- expressions
// -------------------------------------------------------------------------------------

TEST(Expressions, ConditionJumpsFoldNot) {
    // The negation is folded into the jumps of the || test. If a is truthy or b is truthy, x is
    // skipped, so there are two JumpIfTrue and no boolean is computed in between.
    const Compiled c = function_body("if (!(a || b)) x;");
    EXPECT_EQ(count(c.names(), "LogicalNot"), 0u);
    EXPECT_EQ(count(c.names(), "JumpIfTrue"), 2u) << c.listing();
}

TEST(Expressions, LiteralsShareConstants) {
    // Six statements and five constants: the second 'abc' finds the entry of the first. The values
    // are known strings and numbers, so no other constants such as names get into the table.
    const Compiled c = script("'abc'; 1.5; true; null; 10n; 'abc';");
    EXPECT_EQ(c.executable().code->constants.size(), 5u);
}

TEST(Expressions, TemplateLiteralPushesItsParts) {
    const Compiled c = script("`a${b}c`;");
    // The parts are pushed from left to right and joined in one step. b is converted right after
    // it is read, before the next part, so a conversion with side effects happens in source order.
    EXPECT_GE(find_run(c.names(), {"LoadConstant", "GetGlobalAtSite", "ToStringSubstitution",
                                   "Load", "LoadConstant", "ConcatStrings"}),
              0)
        << c.listing();
    // A substitution that is known to be a string needs no conversion, and a template without
    // substitutions is nothing but a constant.
    EXPECT_EQ(count(script("`a${'b'}c`;").names(), "ToStringSubstitution"), 0u);
    EXPECT_EQ(script("`abc`;").names(), (Names{"StoreConstant", "Return"}));
}

TEST(Expressions, BigIntLiteralsInTheirRadix) {
    const Compiled c =
        script("0x10n; 0o10n; 0b10n; 123456789012345678901234567890n; 36028797018963968n;");
    const auto& k = c.executable().code->constants;
    ASSERT_EQ(k.size(), 5u);
    // The radix prefixes give 16, 8 and 2. BigInts this small are held in the value itself, which
    // is why their payload can be read directly; the long decimal needs a heap BigInt.
    EXPECT_EQ(k[0].signed_payload(), 16);
    EXPECT_EQ(k[1].signed_payload(), 8);
    EXPECT_EQ(k[2].signed_payload(), 2);
    EXPECT_EQ(k[3].tag(), Tag::BigInt);
    // The first magnitude that no longer fits the inline form, so the limit between the two
    // representations is tested exactly at its edge.
    EXPECT_EQ(k[4].tag(), Tag::BigInt);  // 2^55
}

TEST(Expressions, GlobalUndefinedIsAConstant) {
    // The global properties undefined and NaN can be neither written nor redefined, so their names
    // can be compiled as constants. A local variable of the same name would be another matter, but
    // these sources have none.
    EXPECT_EQ(script("undefined;").names(), (Names{"StoreConstant", "Return"}));
    EXPECT_EQ(script("NaN;").names(), (Names{"StoreConstant", "Return"}));
}

TEST(Expressions, RegExpLiteralChargesItsMatcher) {
    ContextFixture f;
    Agent& agent = f.agent;
    CompileContext& ctx = f.ctx;
    const Value pattern = String::from_str(agent, "abcdefghij");
    // Read after the pattern string was created, so the difference below is what the literal
    // itself charges and does not include the string.
    const uint32_t before = agent.allocated_since_collection;
    create_regexp_literal_object(ctx, pattern, 0);
    // Ten characters charge 640, that is 64 a character. At that rate the 2^26 characters of the
    // next pattern come to 2^32, one more than a 32-bit counter can hold.
    EXPECT_EQ(agent.allocated_since_collection - before, 640u);
    // A pattern long enough to overflow the counter saturates it instead.
    const Value huge = String::from_str(agent, std::string(size_t(1) << 26, 'a'));
    create_regexp_literal_object(ctx, huge, 0);
    // Wrapping around would make the counter small again and put off the next collection, just
    // when the most memory was used. It stays at the maximum instead, and a further charge leaves
    // it there.
    EXPECT_EQ(agent.allocated_since_collection, 0xFFFFFFFFu);
    create_regexp_literal_object(ctx, pattern, 0);
    EXPECT_EQ(agent.allocated_since_collection, 0xFFFFFFFFu);
    const Compiled c = script("/ab+c/g;");
    // The pattern is loaded as a constant and a new object is made from it at run time, because
    // each evaluation of a regular expression literal must give a different object.
    EXPECT_EQ(c.names(), (Names{"StoreConstant", "InstantiateRegExpLiteral", "Return"}));
}

TEST(Expressions, JoinOfValueHints) {
    Agent agent;
    const ValueResult one = ValueResult::of(Value::integer(1));
    // After two paths meet, the value is still known only if both paths agree on it. An abrupt
    // path does not reach the meeting point, so it has no say and the other side's value stands;
    // if both are abrupt, so is the result.
    EXPECT_TRUE(join_value_hints(agent, one, ValueResult::of(Value::integer(1))).is_known());
    EXPECT_FALSE(join_value_hints(agent, one, ValueResult::of(Value::integer(2))).is_known());
    EXPECT_TRUE(join_value_hints(agent, ValueResult::abrupt(), one).is_known());
    EXPECT_TRUE(join_value_hints(agent, ValueResult::abrupt(), ValueResult::abrupt()).is_abrupt());
    EXPECT_TRUE(join_value_hints(agent, ValueResult::of(Value::small_string("s")),
                                 ValueResult::of(Value::small_string("s")))
                    .is_known());
}

TEST(Expressions, StringLiteralSurrogates) {
    ContextFixture f;
    Agent& agent = f.agent;
    CompileContext& ctx = f.ctx;
    // The parser writes a surrogate half that cannot stand in UTF-8 as this replacement character
    // followed by four hex digits. create_string_literal turns that notation back, which the flag
    // passed as true asks for.
    const std::string m = "\xEF\xBF\xBD";
    // A high half followed directly by a low half is one character and must become a single
    // four-byte sequence. Alone, or with the halves in the opposite order, each half stays
    // separate as three bytes of its own.
    EXPECT_EQ(string_value_text(agent, ctx.create_string_literal(m + "d83d" + m + "de00", true)),
              "\xF0\x9F\x98\x80");
    EXPECT_EQ(string_value_text(agent, ctx.create_string_literal(m + "d83d", true)),
              "\xED\xA0\xBD");
    EXPECT_EQ(string_value_text(agent, ctx.create_string_literal(m + "de00" + m + "d83d", true)),
              "\xED\xB8\x80\xED\xA0\xBD");
}

TEST(Expressions, UnsupportedKindsFailTheCompilation) {
    const Compiled c = script("(function () { { using r = x; } });");
    // Only the function that holds the unsupported construct is replaced: its code is the six
    // bytes of StoreConstant and ThrowError. The script around it still compiles normally and
    // would throw only if the function were called.
    EXPECT_EQ(c.nested().code_length(), 6u) << c.nested_listing();
    bool message = false;
    // Searches the constants for the message and does not assume an index; is_string comes first,
    // since the text of a value can be taken only if it is a string.
    for (const Value& v : c.nested().code->constants)
        message = message || (v.is_string() && string_value_text(c.agent, v) ==
                                                   "using declarations are not supported");
    EXPECT_TRUE(message) << c.nested_listing();
    EXPECT_TRUE(c.names() != (Names{"StoreConstant", "ThrowError"})) << "only the function throws";
}

TEST(Statements, DuplicateBlockFunctionsShareOneBinding) {
    const Compiled c = function_body("{ function f() {} function f() {} }");
    // Both functions are created, but there is a single binding. The first fills it by
    // initialising it; a binding can be initialised just once, so the second is stored with
    // PutValue, and the later declaration wins as it should.
    const Names n = c.names();
    EXPECT_EQ(count(n, "EnterDeclarativeEnvironment"), 1u) << c.listing();
    EXPECT_EQ(count(n, "CreateMutableBinding"), 1u);
    EXPECT_EQ(count(n, "InstantiateOrdinaryFunctionExpression"), 2u);
    EXPECT_EQ(count(n, "PutValue"), 1u);
    const Compiled labelled = function_body("{ l: function g() {} }");
    EXPECT_EQ(count(labelled.names(), "InstantiateOrdinaryFunctionExpression"), 1u);
}

TEST(Statements, LabelsReachTheirLoops) {
    // Both labels name the loop; the continue goes to the loop itself.
    const Compiled two = function_body("a: b: while (x) { continue a; }");
    // The one Jump is the loop's own way back. The continue at the end of the body would go to the
    // same place, so it adds none, which also shows that the outer label a was attached to the
    // loop.
    EXPECT_EQ(count(two.names(), "Jump"), 1u) << two.listing();
    // A labelled break out of an inner loop runs the inner loop's exit first.
    const Compiled nested = function_body("outer: for (;;) { for (;;) { break outer; } }");
    EXPECT_GE(find_run(nested.names(), {"PopExceptionJumpTarget", "UpdateEmpty", "Jump"}), 0)
        << nested.listing();
}

TEST(Statements, SwitchNearTheConstantLimitComparesInstead) {
    ContextFixture f;
    Arena arena;
    std::string text = "switch (x) { case 1: a; case 2: b; }";
    js_parser::ParseResult parsed =
        js_parser::Parser::parse(js_parser::ParseRequest{{}, {}, arena, text, std::nullopt});
    // The switch refers to the bindings of this program, so a context is built from its semantic
    // result, and the fixture lends just its agent and services.
    js_semantic::SemanticResult semantic = js_semantic::SemanticBuilder::build({}, parsed.program);
    CompileOptions options;
    options.completion_value_ignored = true;
    CompileContext ctx(f.agent, f.services.table(), semantic, options);
    // Fills the table up to two entries short of the limit. The filler starts at 1,000,000 so that
    // it cannot contain the case values 1 and 2, which would then be found and not added.
    for (int i = 0; i < 59998; ++i) ctx.ec.add_constant(Value::integer(1000000 + i));
    compile_statement(ctx, parsed.program.body[0]);
    const Names n = names_of(ctx.ec.instructions());
    // A case table refers to its values by 16-bit constant index, and the value 2 would no longer
    // get one. The whole switch is therefore compiled as comparisons, not just the case that does
    // not fit.
    EXPECT_EQ(count(n, "JumpToCase"), 0u);
    // The second case value is the 60,001st constant: it is loaded wide and
    // compared without the slot form.
    EXPECT_EQ(count(n, "JumpIfIndexStrictlyEqualConstant"), 1u);
    EXPECT_EQ(count(n, "StoreConstantWide"), 1u);
    EXPECT_EQ(count(n, "JumpIfStrictlyEqual"), 1u);
}

TEST(Expressions, PropertyKeyNearTheLimitGoesThroughTheStack) {
    ContextFixture f;
    // Comes before the filler, so "x" has a low index. At the end of the test that makes it the
    // name which is still usable although the table is nearly full.
    f.ctx.ec.add_constant(String::from_str(f.agent, "x"));
    for (int i = 0; i < 64000; ++i) f.ctx.ec.add_constant(Value::integer(i));
    f.ctx.ec.add_instruction(I::ResolveThisBinding);
    const ExpressionResult r = f.ctx.compile_property_key("brandNewName");
    // An empty name in the result means that the key is not a constant operand of the access: it
    // was loaded with the wide form and resolved as a computed key, with the receiver pushed in
    // front of it.
    EXPECT_TRUE(r.name.is_empty());
    EXPECT_EQ(names_of(f.ctx.ec.instructions()),
              (Names{"ResolveThisBinding", "Load", "StoreConstantWide",
                     "EvaluatePropertyAccessWithExpressionKey"}));
    // The receiver pushed for the computed access has been consumed again. A name access and this
    // detour must leave the same depth, or the code after them would be compiled for the wrong
    // stack.
    EXPECT_EQ(f.ctx.ec.stack_depth_, 0u);
    const ExpressionResult known = f.ctx.compile_property_key("x");
    EXPECT_FALSE(known.name.is_empty());
}

TEST(Statements, TryBlockEndingInReturnNeedsNoJumpOverTheCatch) {
    const Compiled c = function_body("try { return 1; } catch (e) { e; }");
    // The try block cannot reach its end, so a jump over the catch block would be dead code. The
    // catch block's TruncateStack follows the Return directly.
    EXPECT_EQ(count(c.names(), "Jump"), 0u) << c.listing();
    EXPECT_GE(find_run(c.names(), {"Return", "TruncateStack"}), 0) << c.listing();
}

TEST(Statements, ThrowAndWith) {
    // A throw whose argument is always abrupt emits no Throw of its own.
    const Compiled tdz = function_body("{ throw x; let x; }");
    EXPECT_EQ(count(tdz.names(), "Throw"), 0u) << tdz.listing();
    EXPECT_EQ(count(tdz.names(), "ThrowError"), 1u);
    // The object of a with statement is converted at run time, even when it is a literal null that
    // is certain to fail, so that the error appears in the normal place.
    EXPECT_EQ(count(function_body("with (null) x;").names(), "ToObject"), 1u);
    EXPECT_EQ(script("42;").executable().code->constants[0].signed_payload(), 42);
}

TEST(Statements, AsyncGeneratorsAwaitReturnedValues) {
    ContextFixture f;
    // Sets the mode directly on the context. The argument of compile_return says whether there is
    // an operand: a bare return needs no Await even in an async generator, a returned value does.
    f.ctx.async_generator = true;
    f.ctx.compile_return(false);
    EXPECT_EQ(names_of(f.ctx.ec.instructions()), (Names{"Return"}));
    // Without the label the second return would be unreachable after the first and would emit
    // nothing. The names read afterwards therefore contain both.
    f.ctx.ec.mark_jump_target();
    f.ctx.compile_return(true);
    EXPECT_EQ(names_of(f.ctx.ec.instructions()), (Names{"Return", "Await", "Return"}));
}

TEST(Expressions, ParenthesesAndAwait) {
    // Parentheses have no instructions of their own, so the two programs must be identical to the
    // last name.
    EXPECT_EQ(script("(((x)));").names(), script("x;").names());
    ContextFixture f;
    Arena arena;
    std::string text = "async function g() { await 1; await x; }";
    js_parser::ParseResult parsed =
        js_parser::Parser::parse(js_parser::ParseRequest{{}, {}, arena, text, std::nullopt});
    js_semantic::SemanticResult semantic = js_semantic::SemanticBuilder::build({}, parsed.program);
    CompileContext ctx(f.agent, f.services.table(), semantic, {});
    // Compiles two statements out of the function's body directly in this context, so the returned
    // ExpressionResult can be inspected, which a full compile would not show.
    const auto& body = parsed.program.body[0].as<js_ast::Function>()->body->statements;
    const ExpressionResult known =
        compile_expression(ctx, body[0].as<js_ast::ExpressionStatement>()->expression);
    ASSERT_TRUE(known.is_value());
    // Awaiting the literal 1 gives a value that is still known, because a primitive is not a
    // thenable. Awaiting x may give whatever a promise resolves to, so that result stays unknown.
    EXPECT_TRUE(known.value.is_known());
    const ExpressionResult computed =
        compile_expression(ctx, body[1].as<js_ast::ExpressionStatement>()->expression);
    ASSERT_TRUE(computed.is_value());
    EXPECT_FALSE(computed.value.is_known());
    // A known value does not remove the Await. The suspension is observable, since other jobs run
    // in between, and so both expressions keep theirs.
    EXPECT_EQ(count(names_of(ctx.ec.instructions()), "Await"), 2u);
}

TEST(Expressions, GlobalNamesKeptAsReferencesAreRead) {
    ContextFixture f;
    // Built by hand, since compiling the name NaN in the normal way would fold it into a constant
    // and not produce a reference to a global site.
    ExpressionResult nan;
    nan.form = ResultForm::GlobalSite;
    nan.name = String::from_str(f.agent, "NaN");
    nan.site = *f.ctx.ec.allocate_site();
    // The form that keeps the reference has to read through the site, as a store may follow. The
    // plain read after it can use the known value of NaN, which gives one instruction of each
    // kind.
    f.ctx.compile_get_value_keep_reference(nan);
    f.ctx.compile_get_value(nan);
    EXPECT_EQ(names_of(f.ctx.ec.instructions()), (Names{"GetGlobalAtSite", "StoreConstant"}));
}

TEST(Statements, PopAfterReturnOnlyLowersTheDepth) {
    ContextFixture f;
    // Registers a value on the stack together with the action that removes it later. Both records
    // have to be undone, whether or not an instruction is emitted for it.
    f.ctx.push_stack_value();
    f.ctx.ec.add_instruction(I::Return);
    const uint32_t length = f.ctx.ec.length();
    f.ctx.pop_stack_value();
    // No PopStack is needed behind a Return, as it could not run. The depth still goes down to 0
    // and the list of finalisers becomes empty, because code after the next label relies on these
    // numbers.
    EXPECT_EQ(f.ctx.ec.length(), length);
    EXPECT_EQ(f.ctx.ec.stack_depth_, 0u);
    EXPECT_TRUE(f.ctx.finalisers.empty());
}

// ---- Contains
// -------------------------------------------------------------------------------------

TEST(Contains, StatementsAndTheFunctionsTheyHold) {
    using contains::Selector;
    // An arrow takes arguments, super and new.target from the function around it, so the search
    // goes into arrows but not into functions and methods. A class's heritage and computed keys
    // belong to the code outside it and are searched. A direct eval counts as a use of arguments,
    // since its text could contain one; obj.eval and new eval are not direct.
    struct Case {
        const char* source;
        Selector selector;
        bool found;
    };
    const Case cases[] = {
        {"(() => arguments);", Selector::Arguments, true},
        {"(function () { arguments; });", Selector::Arguments, false},
        {"(() => super.x);", Selector::SuperProperty, true},
        {"(function () { super.x; });", Selector::SuperProperty, false},
        {"(() => super());", Selector::SuperCall, true},
        {"eval(1);", Selector::Arguments, true},
        {"(eval)(1);", Selector::Arguments, true},
        {"obj.eval(1);", Selector::Arguments, false},
        {"new eval();", Selector::Arguments, false},
        {"if (a) { while (b) { new.target; } }", Selector::NewTarget, true},
        {"(() => new.target);", Selector::NewTarget, true},
        {"try { x; } catch (e) { await y; }", Selector::Await, true},
        {"(async () => await y);", Selector::Await, false},
        {"for await (const x of xs) ;", Selector::Await, true},
        {"class C extends (arguments) {}", Selector::Arguments, true},
        {"class C { m() { arguments; } }", Selector::Arguments, false},
        {"class C { [arguments] = 1; }", Selector::Arguments, true},
        {"var v = arguments;", Selector::Arguments, true},
        {"debugger;", Selector::Arguments, false},
    };
    for (const Case& c : cases) {
        Arena arena;
        std::string text = c.source;
        js_parser::SourceType type;
        // Parsed as a module so that await is accepted at the top level, which two of the rows
        // need.
        type.module_kind = js_parser::ModuleKind::Module;
        js_parser::ParseResult parsed =
            js_parser::Parser::parse(js_parser::ParseRequest{{}, type, arena, text, std::nullopt});
        ASSERT_TRUE(parsed.errors.empty()) << c.source;
        bool found = false;
        // The statements are searched one after another and the answers combined, so it does not
        // matter which statement of a source contains the match.
        for (const js_ast::Statement s : parsed.program.body)
            found |= contains::check_early_errors(s, c.selector);
        EXPECT_EQ(found, c.found) << c.source;
    }
}

// The early errors of eval code that depend on where the eval runs.
TEST(Contains, EvalEarlyErrorsByPlace) {
    using contains::EvalPlace;
    // No flags at all: an eval at the top level of a script, where neither new.target nor super
    // has a meaning.
    const EvalPlace script{};
    const EvalPlace function{.in_function = true};
    const EvalPlace method{.in_function = true, .in_method = true};
    // Has the same flags as `method`. A base constructor may use super.x but not super(), and the
    // missing in_derived_constructor is what separates the two.
    const EvalPlace base_constructor{.in_function = true, .in_method = true};
    const EvalPlace derived{.in_function = true, .in_method = true, .in_derived_constructor = true};
    // A field initialiser behaves like a method for super and new.target, yet it has no arguments
    // object. This is why the mere call eval(1) is refused there, as it could name arguments.
    const EvalPlace field{
        .in_function = true, .in_method = true, .in_class_field_initializer = true};
    struct Case {
        const char* source;
        EvalPlace place;
        const char* message;  // nullptr: no error
    };
    const Case cases[] = {
        {"new.target", script, "new.target only allowed within functions"},
        {"new.target", function, nullptr},
        {"function f() { new.target }", script, nullptr},
        {"() => new.target", script, "new.target only allowed within functions"},
        {"class C extends (new.target) {}", script, "new.target only allowed within functions"},
        {"class C { m() { new.target } }", script, nullptr},
        {"super.x", function,
         "use of super property accesses only valid within methods or eval code within methods"},
        {"() => super.x", function,
         "use of super property accesses only valid within methods or eval code within methods"},
        {"super.x", method, nullptr},
        {"super()", base_constructor, "super() is only valid in derived class constructors"},
        {"super()", derived, nullptr},
        {"arguments", field, "arguments is not valid in fields"},
        {"eval(1)", field, "arguments is not valid in fields"},
        {"obj.eval(1)", field, nullptr},
        {"arguments", method, nullptr},
        // The checks run in order: new.target before super.
        {"super.x; new.target", script, "new.target only allowed within functions"},
    };
    for (const Case& c : cases) {
        Arena arena;
        std::string text = c.source;
        // Parsed as a class body's method so that super and new.target parse.
        std::string wrapped = "class W extends Object { constructor() { " + text + "; } }";
        js_parser::ParseResult parsed =
            js_parser::Parser::parse(js_parser::ParseRequest{{}, {}, arena, wrapped, std::nullopt});
        ASSERT_TRUE(parsed.errors.empty()) << c.source;
        // Unwraps what was added around the source: the program's single statement is class W, and
        // its first member is the constructor, whose statements are the text under test.
        const js_ast::Class& w = *parsed.program.body[0].as<js_ast::Class>();
        const js_ast::Function& ctor = *w.body->body[0].as<js_ast::MethodDefinition>()->value;
        // The wrapper only makes the text parse. Which errors apply is decided by the place passed
        // in here, so the same statements can be judged as if the eval ran somewhere else.
        const std::optional<std::string_view> error =
            contains::eval_early_error(ctor.body->statements, c.place);
        if (c.message)
            EXPECT_EQ(error.value_or("<none>"), c.message) << c.source;
        else
            EXPECT_FALSE(error.has_value()) << c.source << ": " << *error;
    }
}

// ---- emission helpers
// --------------------------------------------------------------------------------

TEST_F(EmitFixture, UndefinedTestKeepsTheValue) {
    ec.add_instruction(I::ResolveThisBinding);
    // The value is copied before the test, because testing replaces what is in the result
    // register. When the jump is not taken, the Store puts the copy back. The returned 4 is the
    // target operand of the JumpIfNot, which starts at offset 3 after three one-byte instructions.
    const uint32_t operand = ec.jump_if_not_undefined_keep();
    EXPECT_EQ(names(),
              (Names{"ResolveThisBinding", "LoadCopy", "IsUndefined", "JumpIfNot", "Store"}));
    EXPECT_EQ(operand, 4u);
    ec.emit_put_index_property_with_cache(String::from_str(agent, "p"), 7, 3);
    EXPECT_EQ(names().back(), "PutIndexPropertyWithCache");
    // The last argument, 3, is expected in the second word from the end of the instruction, so
    // arguments and operands do not come in the same order.
    EXPECT_EQ(ec.read_operand(ec.length() - 4), 3);
}

}  // namespace
}  // namespace korva::bytecode

namespace korva::bytecode {
namespace {

// ---- expression forms --------------------------------------------------------------------

// The instruction starts of an Executable with their opcodes.
struct Decoded {
    // Parallel to `ops`: entry i of both describes the same instruction. Tests work with these
    // indexes, as "the next instruction" is then i + 1 whatever the lengths are.
    std::vector<uint32_t> starts;
    std::vector<I> ops;
    // Points into the Executable's own bytes, so a Decoded may be used only while the Compiled it
    // was made from is alive.
    const uint8_t* code = nullptr;
    explicit Decoded(const Executable& e) : code(e.code_begin()) {
        // Stops at code_length(), before the zero tail, whose bytes would otherwise be decoded as
        // further instructions.
        for (uint32_t p = 0; p < e.code_length(); p += instruction_length(I(code[p]))) {
            starts.push_back(p);
            ops.push_back(I(code[p]));
        }
    }
    // Finds the first match at or after `from`, that index included; to get the next occurrence,
    // callers pass the previous index plus one. A negative `from` becomes a huge unsigned number,
    // skips the loop and gives -1.
    int index_of(I op, int from = 0) const {
        for (size_t i = size_t(from); i < ops.size(); ++i)
            if (ops[i] == op) return int(i);
        return -1;
    }
    // Turns a jump target back into an index. An offset that lies inside an instruction, or behind
    // the last one, gives -1, so comparing with an expected index also proves that the target is
    // an instruction start.
    int index_at(uint32_t offset) const {
        for (size_t i = 0; i < starts.size(); ++i)
            if (starts[i] == offset) return int(i);
        return -1;
    }
    // Reads a 32-bit target right after the opcode. This fits Jump, JumpIfTrue,
    // PushExceptionJumpTarget and IteratorStepValue, which the tests use it on; fused compare
    // jumps have other operands first.
    uint32_t target_of(int i) const { return read_u32(code + starts[size_t(i)] + 1); }
    // Operand k is located through the table's offsets, so the caller counts operands and not
    // bytes. The value is read as 16 bits, which suits slots, counts and constant indexes.
    uint16_t operand_of(int i, uint32_t k = 0) const {
        return read_u16(code + starts[size_t(i)] + operand_offset(ops[size_t(i)], k));
    }
};

// No Executable of the compilation, nested functions included, throws an
// unsupported-syntax error.
bool compiled_without_error(const Compiled& c) {
    // Looks for the words "not supported" in the string constants, which is where a body replaced
    // by a throw keeps its message. A test source must not contain these words itself, and errors
    // with other texts are not noticed.
    for (const Executable& e : c.agent.executables)
        for (const Value v : e.code->constants)
            if (v.is_small_string() || v.is_heap_string()) {
                const std::string text = string_value_text(c.agent, v);
                if (text.find("not supported") != std::string::npos) return false;
            }
    return true;
}

// Every expression form compiles without an unsupported-syntax error, in a
// script and in a function body, and passes the bytecode checker (the
// fixture runs it).
TEST(ExpressionForms, EveryFormCompilesAndChecks) {
    // Each row is a small program with several statements about one group of forms. The question
    // marks in ?\?= are escaped because two of them followed by an equals sign form a trigraph,
    // which a C++ compiler may replace.
    const char* cases[] = {
        "a + b * c - d / e % f ** g;",
        "a << b >> c >>> d | e ^ f & g;",
        "a == b; a != b; a === b; a !== b; a < b; a <= b; a > b; a >= b;",
        "a in b; a instanceof b;",
        "'a' + b + c; 'p' + x + `t${y}` + 's'; a + 'x' + b + c; a + b + 'x' + c;",
        "a || b; a && b; a ?? b; (a || b) && (c ?? d);",
        "c ? 1 : 2; c ? d ? 1 : 2 : e;",
        "-a; +a; !a; ~a; -0; +'3'; void 0; void f(); typeof a; typeof undeclared;",
        "delete a; delete o.p; delete o[k]; delete f(); delete a?.b; delete a?.b.c;",
        "a++; a--; ++a; --a; x = a++; x = --a; o.p++; --o.p; o[k]++; x = o[k]--;",
        "o.p; o[k]; o['name']; o[0]; o[1.5]; super_obj.x.y.z;",
        "f(); f(a); f(a, b, c); o.m(); o.m(a); o[i](); this.m(); (0, f)(a);",
        "new F; new F(); new F(a, b); new o.F(a);",
        "f(...xs); f(1, ...xs, 2); f(...a, ...b); o.m(...xs); o[k](a, ...xs); new F(...xs); "
        "a?.(...xs); a?.b(...xs);",
        "eval(...xs); f(...xs, g(...ys)); f(...[1, ...xs]); x = f(...xs) + 1;",
        "eval(s); (0, eval)(s); o.eval(s); eval?.(s);",
        "import(x); import(x, o);",
        "a?.b; a?.b.c; a?.b.c(); a?.(); a?.b(); a?.[k]; a?.b?.c; a?.b[c?.d]; (a?.b).c; (a?.b)();",
        "x = 1; x = f(); x = function () {}; (x) = function () {}; o.p = 1; o.p = g(); o[k] = v; x "
        "= y = z;",
        "a += b; a -= b; a *= b; a /= b; a %= b; a **= b; a <<= b; a >>= b; a >>>= b; a |= b; a ^= "
        "b; a &= b;",
        "o.p += 1; o[k] *= f(); a ||= b; a &&= b; a ?\?= b; o.p ?\?= f(); o[k] ||= 1;",
        "[a, b] = c; [a, , ...r] = c; ({a, b: [c], d = 1, ...r} = o); ({[k]: v} = o); [o.p, o[k] = "
        "2] = c;",
        "[]; [a, b]; [1, , 2]; [...xs]; [a, ...xs, b]; [, ,];",
        "({}); ({a, b}); ({a: 1, b: f()}); ({a, a}); ({__proto__: null, x}); ({__proto__: p, x});",
        "({__proto__}); ({...o, a}); ({[k]: v}); ({1: a, 'b': c}); ({f: () => 1}); ({m() {}, get "
        "g() {}, set g(v) {}});",
        "t`x`; t`a${1}b${f()}c`; o.t`x${y}`; t`\\u{`;",
        "(a, 1, 'x', b);",
        "x = function () {}; let x;",
    };
    for (const char* source : cases) {
        // The two modes take different ways through the compiler, since a script has to preserve
        // completion values, so a form that works in one is not thereby tested in the other.
        const Compiled s = script(source);
        EXPECT_TRUE(compiled_without_error(s)) << source << "\n" << s.listing();
        const Compiled f = function_body(source);
        EXPECT_TRUE(compiled_without_error(f)) << source << "\n" << f.listing();
    }
}

TEST(ExpressionForms, SlotForms) {
    // The declarations sit in blocks and are not captured, so the names live in slots. The rows
    // cover fused arithmetic, steps, logical assignment, a store to a const, deletion, and uses
    // ahead of the declaration.
    const char* cases[] = {
        "{ let i = 0; let j = 1; i + j; i + 1; i ** j; i = i + j; i++; --i; x = i++; j += i; i ||= "
        "j; }",
        "{ const c = 1; c = 2; }",
        "{ let a = 1; delete a; typeof a; }",
        "{ let o = {}; o.p += 1; o.p = 2; o[a] = 3; }",
        "{ x = i; let i; i++; }",
    };
    for (const char* source : cases) {
        const Compiled f = function_body(source);
        EXPECT_TRUE(compiled_without_error(f)) << source << "\n" << f.listing();
    }
}

// A member store whose value is not used ends in a put that leaves nothing
// behind; the same store inside an expression keeps the general sequence.
// The fixture's checker passes on both.
TEST(ExpressionForms, UnusedMemberStoresUseThePutForms) {
    struct Case {
        const char* source;
        const char* put;  // the store's own put instruction
        size_t puts;      // how many of them
    };
    // The same source may occur in several rows, since a row counts a single instruction: one row
    // shows that the expected form is used, another that the alternative is absent.
    const Case cases[] = {
        {"o.p = v;", "PutPropertyWithCache", 1},
        {"o.p = f();", "PutPropertyWithCache", 1},
        {"o.p += v; o.q -= f();", "PutPropertyWithCache", 2},
        {"o[k] = v;", "PutValueWithExpressionKey", 1},
        {"o[f()] = g();", "PutValueWithExpressionKey", 1},
        {"for (;; o.p = 1) {}", "PutPropertyWithCache", 1},
        {"{ let o = {}; o.p = v; }", "PutIndexPropertyWithCache", 1},
        {"{ let o = {}; o.p = v + 1; }", "PutIndexPropertyWithCache", 1},
        {"{ let o = {}; o.p *= 2; }", "PutIndexPropertyWithCache", 1},
        // The right side writes the slot: the object is pushed first.
        {"{ let o = {}; o.p = o = w; }", "PutIndexPropertyWithCache", 0},
        {"{ let o = {}; o.p = o = w; }", "PutPropertyWithCache", 1},
        {"{ let o = {}; o.p = f(); }", "PutPropertyWithCache", 1},
        // Used values keep the general form.
        {"x = o.p = v;", "PutPropertyWithCache", 0},
        {"x = (o.p += v);", "PutPropertyWithCache", 0},
        {"g(o[k] = v);", "PutValueWithExpressionKey", 0},
        // A computed store whose value is read keeps the value in the result
        // register.
        {"g(o[k] = v);", "PutValueWithExpressionKeyKeepValue", 1},
        {"x = o[k] = p[j] = v;", "PutValueWithExpressionKeyKeepValue", 2},
        {"return o[f()] = g();", "PutValueWithExpressionKeyKeepValue", 1},
        {"o[k] = v;", "PutValueWithExpressionKeyKeepValue", 0},
        {"x = (o[k] += v);", "PutValueWithExpressionKeyKeepValue", 1},
        {"{ let o = {}; x = o.p = v; }", "PutIndexPropertyWithCache", 0},
        {"return o.p = v;", "PutPropertyWithCache", 0},
        // Logical stores keep the general form; computed compound stores
        // put under the key they pushed.
        {"o.p ||= v;", "PutPropertyWithCache", 0},
        {"o[k] ||= v;", "PutValueWithExpressionKey", 0},
        {"o[k] += v;", "PutValueWithExpressionKey", 1},
        {"o[f()] *= g();", "PutValueWithExpressionKey", 1},
        {"o[k] += v;", "PutValue", 0},
    };
    for (const Case& c : cases) {
        const Compiled f = function_body(c.source);
        EXPECT_TRUE(compiled_without_error(f)) << c.source << "\n" << f.listing();
        EXPECT_EQ(count(f.names(), c.put), c.puts) << c.source << "\n" << f.listing();
    }
    // The object is pushed, the value computed, then the put; a kept slot
    // object is read by the put itself.
    const Compiled plain = function_body("o.p = v;");
    // A general PutValue would need a reference prepared before the value. The run that follows
    // shows the shorter way: object pushed, value read into the register, one put with its cache.
    EXPECT_EQ(count(plain.names(), "PutValue"), 0u) << plain.listing();
    EXPECT_GE(find_run(plain.names(), {"Load", "GetGlobalAtSite", "PutPropertyWithCache"}), 0)
        << plain.listing();
    // The object sits in a slot that the right side does not change. The read, the addition and
    // the put all take it from there, so nothing is pushed and there is no reference.
    const Compiled compound = function_body("{ let o = {}; o.p += 1; }");
    EXPECT_GE(
        find_run(compound.names(), {"GetIndexPropertyWithCache", "ApplyBinaryOperatorWithConstant",
                                    "PutIndexPropertyWithCache"}),
        0)
        << compound.listing();
    // A script keeps its completion value: its stores keep the general form.
    const Compiled script_level = script("o.p = 1; o[k] = 2;");
    EXPECT_EQ(count(script_level.names(), "PutPropertyWithCache"), 0u) << script_level.listing();
    EXPECT_EQ(count(script_level.names(), "PutValueWithExpressionKeyKeepValue"), 1u)
        << script_level.listing();
}

// `this.p = v` whose value nobody reads, in a plain function, leaves
// `this` unpushed: the put reads it after the value. A compound or used
// store, the top level, an arrow and a class constructor (whose `this` may
// not be bound yet when the value runs) keep the sequence that pushes it.
TEST(ExpressionForms, ThisStoresOfPlainFunctionsPutThroughTheThisValue) {
    struct Case {
        const char* source;
        bool arrow;   // the store is in the first arrow, else the first function
        size_t puts;  // PutThisPropertyWithCache instructions there
    };
    const Case cases[] = {
        {"(function () { this.p = v; });", false, 1},
        {"(function () { this.p = f(); this.q = this.p; });", false, 2},
        {"({ m() { this.p = v; } });", false, 1},
        {"(function () { this.p += v; });", false, 0},
        {"(function () { x = this.p = v; });", false, 0},
        {"(function () { return this.p = v; });", false, 0},
        {"(function () { this[k] = v; });", false, 0},
        {"(() => { this.p = v; });", true, 0},
        {"(class extends B { constructor() { super(); this.p = v; } });", false, 0},
    };
    for (const Case& c : cases) {
        const Compiled compiled = script(c.source);
        // Looks at the code of the inner function and not of the script. The flag selects the
        // table, since an arrow is recorded apart from ordinary functions and methods.
        const Names names = compiled.nested_names(0, c.arrow);
        EXPECT_EQ(count(names, "PutThisPropertyWithCache"), c.puts)
            << c.source << "\n"
            << compiled.nested_listing(0, c.arrow);
        // Where the short put is used, `this` must not be read separately as well, or the
        // instruction would save nothing. The second source contains a read of this.p too, and
        // that has to manage without ResolveThisBinding.
        if (c.puts != 0) {
            EXPECT_EQ(count(names, "ResolveThisBinding"), 0u) << c.source;
            EXPECT_EQ(count(names, "PutPropertyWithCache"), 0u) << c.source;
        }
    }
    // At the top level the sequence that pushes `this` is kept, even in function mode, because the
    // code is not the body of a plain function.
    EXPECT_EQ(count(function_body("this.p = v;").names(), "PutThisPropertyWithCache"), 0u);
}

// `this.p` pushed as an operand is one read that pushes; wherever the read
// stays in the result register, or its reference is kept, the read keeps
// its own form.
TEST(ExpressionForms, ThisPropertyOperandsArePushedByTheirRead) {
    struct Case {
        const char* source;
        bool arrow;    // in the first arrow, else the first function
        size_t loads;  // LoadThisPropertyWithCache instructions there
        size_t gets;   // GetThisPropertyWithCache instructions there
    };
    // A left operand, a call argument and an array element are pushed, so they count under
    // `loads`. A right operand stays in the result register and counts under `gets`: this.a *
    // this.b - this.c pushes a and reads b and c. A call or a compound assignment needs the
    // reference and counts under neither.
    const Case cases[] = {
        {"(function () { return this.a + b; });", false, 1, 0},
        {"(function () { return b + this.a; });", false, 0, 1},
        {"(function () { return this.a * this.b - this.c; });", false, 1, 2},
        {"(function () { f(this.a, this.b); });", false, 2, 0},
        {"(function () { return [this.a, 1]; });", false, 1, 0},
        {"(function () { return this.a.b; });", false, 0, 1},
        {"(function () { x = this.a; });", false, 0, 1},
        {"(function () { this.a += 1; });", false, 0, 0},
        {"(function () { return this.a(); });", false, 0, 0},
        {"(() => this.a + b);", true, 1, 0},
        {"(class extends B { constructor() { super(); x = this.a + b; } });", false, 1, 0},
    };
    for (const Case& c : cases) {
        const Compiled compiled = script(c.source);
        const Names names = compiled.nested_names(0, c.arrow);
        EXPECT_EQ(count(names, "LoadThisPropertyWithCache"), c.loads)
            << c.source << "\n"
            << compiled.nested_listing(0, c.arrow);
        EXPECT_EQ(count(names, "GetThisPropertyWithCache"), c.gets)
            << c.source << "\n"
            << compiled.nested_listing(0, c.arrow);
    }
    // The pushing read is not limited to function bodies: the top level of a script uses it too.
    EXPECT_EQ(count(script("this.a + b;").names(), "LoadThisPropertyWithCache"), 1u);
}

// `this.m(...)` reads the this value and its method in one instruction,
// which pushes both for the call; other callees of the this value keep
// their own forms.
TEST(ExpressionForms, ThisMethodCallsPushTheThisValueAndTheMethodInOne) {
    struct Case {
        const char* source;
        bool arrow;    // in the first arrow, else the first function
        size_t calls;  // LoadThisPropertyWithCachePushThis instructions there
    };
    // The forms with 0 are those whose callee is not simply a named method of `this`: the method
    // belongs to this.a, the key is computed, the call is a construction, or the optional call
    // first has to test the method.
    const Case cases[] = {
        {"(function () { this.m(); });", false, 1},
        {"(function () { return this.m(a, this.n(b)); });", false, 2},
        {"(function () { return f(this.m()); });", false, 1},
        {"(function () { this.a.m(); });", false, 0},
        {"(function () { this[k](); });", false, 0},
        {"(function () { return new this.m(); });", false, 0},
        {"(function () { return this.m?.(); });", false, 0},
        {"(() => this.m());", true, 1},
        {"(class extends B { constructor() { super(); this.m(); } });", false, 1},
    };
    for (const Case& c : cases) {
        const Compiled compiled = script(c.source);
        const Names names = compiled.nested_names(0, c.arrow);
        EXPECT_EQ(count(names, "LoadThisPropertyWithCachePushThis"), c.calls)
            << c.source << "\n"
            << compiled.nested_listing(0, c.arrow);
        if (c.calls != 0) {
            // The combined instruction supplies both `this` and the method, so a separate read of
            // `this` would push the receiver a second time.
            EXPECT_EQ(count(names, "ResolveThisBinding"), 0u) << c.source;
        }
    }
}

// A spread argument is counted at run time: the count slot starts with the
// number of plain arguments, the loop pushes and counts each value, and the
// call takes the count from the result register (operand 0xFFFF).
TEST(ExpressionForms, SpreadArgumentsAreCountedAtRunTime) {
    const Compiled plain = function_body("f(a, b);");
    const Decoded dp(plain.executable());
    EXPECT_EQ(count(plain.names(), "LoadConstant"), 0u) << plain.listing();
    // Without a spread the number of arguments is fixed and stands in the call itself, 2 here, and
    // no count slot is reserved.
    EXPECT_EQ(dp.operand_of(dp.index_of(I::EvaluateCall)), 2u);

    const Compiled c = function_body("f(1, ...xs, 2);");
    const Decoded d(c.executable());
    // The first constant that is pushed is the count. For f(1, ...xs, 2) it starts at 2, for the
    // two plain arguments; if xs yields three values the loop raises it to 5.
    const int count_push = d.index_of(I::LoadConstant);
    ASSERT_GE(count_push, 0) << c.listing();
    EXPECT_EQ(c.executable().code->constants[d.operand_of(count_push)].signed_payload(), 2)
        << c.listing();
    EXPECT_GE(
        find_run(c.names(), {"GetIteratorSync", "PushExceptionJumpTarget", "IteratorStepValue",
                             "Load", "GetValueFromIndex", "Increment", "PutValueToIndex", "Jump",
                             "PopExceptionJumpTarget", "IteratorPop"}),
        0)
        << c.listing();
    const int call = d.index_of(I::EvaluateCall);
    ASSERT_GE(call, 0) << c.listing();
    EXPECT_EQ(d.operand_of(call), 0xFFFFu);
    // The loop jumps back to its step, and the step leaves it when done.
    const int step = d.index_of(I::IteratorStepValue);
    const int back = d.index_of(I::Jump, step);
    // IteratorStepValue carries a target for the exhausted iterator. It has to be the instruction
    // right behind the backward jump, where the handler and the iterator are removed.
    EXPECT_EQ(d.target_of(back), d.starts[size_t(step)]);
    EXPECT_EQ(d.index_at(d.target_of(step)), back + 1);
    // Each slot read and write names the count slot, which is read into the
    // result register after the last argument.
    const uint16_t slot = d.operand_of(d.index_of(I::GetValueFromIndex, step));
    EXPECT_EQ(d.operand_of(d.index_of(I::PutValueToIndex, step)), slot);
    // Searching from the backward jump skips the read inside the loop and finds the one after it,
    // which brings the final count into the result register for the call.
    const int last_read = d.index_of(I::GetValueFromIndex, back);
    ASSERT_GE(last_read, 0) << c.listing();
    EXPECT_EQ(d.operand_of(last_read), slot);
    // The handler removes the iterator and rethrows; the normal path jumps over it.
    const int handler = d.index_at(d.target_of(d.index_of(I::PushExceptionJumpTarget)));
    ASSERT_GT(handler, last_read) << c.listing();
    EXPECT_EQ(d.ops[size_t(handler)], I::IteratorPop);
    EXPECT_EQ(d.ops[size_t(handler + 1)], I::Throw);
    // The instruction in front of the handler is the jump of the normal path. It lands exactly on
    // the call, so nothing after the handler can disturb the count waiting in the register.
    EXPECT_EQ(d.index_at(d.target_of(handler - 1)), call);

    // Two spreads share one handler block.
    const Compiled two = function_body("f(...a, x, ...b);");
    const Decoded d2(two.executable());
    const int first = d2.index_of(I::PushExceptionJumpTarget);
    const int second = d2.index_of(I::PushExceptionJumpTarget, first + 1);
    ASSERT_GE(second, 0) << two.listing();
    // One shared handler is possible because both loops need the same cleanup, removing the
    // current iterator and throwing again. That is also why there is a single Throw.
    EXPECT_EQ(d2.target_of(first), d2.target_of(second));
    EXPECT_EQ(count(two.names(), "Throw"), 1u) << two.listing();

    // Past 65,534 plain arguments the count is a run-time one as well.
    std::string many = "f(";
    // 65,535 arguments would need the count 0xFFFF as an operand, but that value is reserved for
    // "take the count from the register". So 65,534 is the largest count that can stand in the
    // call.
    for (uint32_t i = 0; i < 65535; ++i) many += i ? ",0" : "0";
    many += ");";
    const Compiled long_list = function_body(many);
    const Decoded dl(long_list.executable());
    const int long_count = dl.index_of(I::LoadConstant);
    ASSERT_GE(long_count, 0);
    // With no spread in the list the count starts at its final value and no loop changes it. The
    // slot is used only because the number does not fit the operand.
    EXPECT_EQ(long_list.executable().code->constants[dl.operand_of(long_count)].signed_payload(),
              65535);
    EXPECT_EQ(dl.operand_of(dl.index_of(I::EvaluateCall)), 0xFFFFu);
    EXPECT_EQ(count(long_list.names(), "GetIteratorSync"), 0u);

    // new, method calls, direct eval and optional calls take the same count; a
    // method call with a spread keeps its reference instead of PushThis.
    for (const char* source : {"new F(...xs);", "o.m(...xs);", "eval(...xs);", "f?.(...xs);"}) {
        const Compiled s = function_body(source);
        const Decoded ds(s.executable());
        int at = -1;
        // Each source uses one of these four call instructions. The first that is found is taken,
        // and its operand 0 must be the marker for a run-time count.
        for (I op :
             {I::EvaluateNew, I::EvaluateCall, I::PopReferenceAndEvaluateCall, I::DirectEvalCall})
            if (at < 0) at = ds.index_of(op);
        ASSERT_GE(at, 0) << source << "\n" << s.listing();
        EXPECT_EQ(ds.operand_of(at), 0xFFFFu) << source;
        EXPECT_EQ(count(s.names(), "EvaluateCallOnThis"), 0u) << source;
    }
}

TEST(ExpressionForms, TwoPlainPropertiesMakeOneObjectWithShape) {
    const Compiled c = function_body("return {a, b};");
    const Names n = c.names();
    // Creating the object with its final shape replaces an empty object and one definition per
    // property. That works because both keys are known and different.
    EXPECT_EQ(count(n, "ObjectCreateWithShape"), 1u) << c.listing();
    EXPECT_EQ(count(n, "ObjectCreate"), 0u);
    EXPECT_EQ(count(n, "ObjectDefineProperty"), 0u);
    ASSERT_EQ(c.services.shapes.size(), 1u);
    EXPECT_FALSE(c.services.shapes[0].null_prototype);
    EXPECT_EQ(c.services.shapes[0].keys.size(), 2u);
    EXPECT_EQ(c.executable().shapes.size(), 1u);
    // The values are pushed before the object is made.
    EXPECT_GE(find_run(n, {"Load", "ObjectCreateWithShape"}), 0);
}

TEST(ExpressionForms, ObjectLiteralPaths) {
    // A repeated key must overwrite the earlier value, which a shape with fixed positions cannot
    // express. The properties are then defined one by one, and the second definition wins.
    const Compiled twice = function_body("return {a, a};");
    EXPECT_EQ(count(twice.names(), "ObjectCreateWithShape"), 0u);
    EXPECT_EQ(count(twice.names(), "ObjectDefineProperty"), 2u);
    // Same keys in the same order give the same shape, whatever the values, so the second literal
    // reuses the entry of the first.
    const Compiled shared = function_body("x = {a: 1, b: 2}; y = {a: 3, b: 4};");
    EXPECT_EQ(count(shared.names(), "ObjectCreateWithShape"), 2u);
    EXPECT_EQ(shared.executable().shapes.size(), 1u);
    const Compiled null_proto = function_body("return {__proto__: null, x};");
    ASSERT_EQ(null_proto.services.shapes.size(), 1u);
    EXPECT_TRUE(null_proto.services.shapes[0].null_prototype);
    // A literal __proto__: null sets the prototype and creates no property. It becomes part of the
    // shape, and x is the one key that remains.
    EXPECT_EQ(null_proto.services.shapes[0].keys.size(), 1u);
    const Compiled set_proto = function_body("return {__proto__: p, x};");
    EXPECT_EQ(count(set_proto.names(), "ObjectSetPrototype"), 1u);
    // The shorthand {__proto__} and a method of that name create an ordinary property; only the
    // form with a colon sets the prototype, as ECMAScript defines it.
    const Compiled shorthand = function_body("return {__proto__};");
    EXPECT_EQ(count(shorthand.names(), "ObjectSetPrototype"), 0u);
    EXPECT_EQ(count(shorthand.names(), "ObjectCreateWithShape"), 1u);
    const Compiled method = function_body("return {__proto__() {}};");
    EXPECT_EQ(count(method.names(), "ObjectSetPrototype"), 0u);
    EXPECT_EQ(count(method.names(), "ObjectDefineMethod"), 1u);
    // How many properties o contributes is not known until it runs, so the object starts empty,
    // the spread is copied into it, and a is defined afterwards, where it can override a copied
    // one.
    const Compiled spread = function_body("return {...o, a};");
    EXPECT_GE(find_run(spread.names(), {"ObjectCreate"}), 0);
    EXPECT_EQ(count(spread.names(), "CopyDataProperties"), 1u);
    EXPECT_EQ(count(spread.names(), "ObjectDefineProperty"), 1u);
    const Compiled accessors = function_body("return {get g() {}, set g(v) {}};");
    EXPECT_EQ(count(accessors.names(), "ObjectDefineGetter"), 1u);
    EXPECT_EQ(count(accessors.names(), "ObjectDefineSetter"), 1u);
}

TEST(ExpressionForms, TaggedTemplateSiteHasOneTemplateObject) {
    const Compiled c = function_body("for (;;) { t`a${x}b`; }");
    // The loop evaluates the site again and again, but the template object is made once while
    // compiling. Tag functions may use its identity as a cache key, so a new object in each round
    // would be wrong.
    ASSERT_EQ(c.services.templates.size(), 1u);
    EXPECT_EQ(c.services.templates[0].cooked, (std::vector<std::string>{"a", "b"}));
    const Decoded d(c.executable());
    const int call = d.index_of(I::EvaluateCall);
    ASSERT_GE(call, 0) << c.listing();
    // The tag receives the template object and the value of x, so two arguments.
    EXPECT_EQ(d.operand_of(call), 2u);
    // The template object is a constant loaded at the site.
    const auto& constants = c.executable().code->constants;
    EXPECT_EQ(std::count_if(constants.begin(), constants.end(),
                            [](Value v) { return v.tag() == Tag::Array; }),
              1);
    // Two sites with the same text are still two sites and get separate objects.
    const Compiled two = function_body("t`a`; t`a`;");
    EXPECT_EQ(two.services.templates.size(), 2u);
    // A tagged template may contain an escape that is invalid elsewhere. Its cooked text is then
    // undefined, while the raw text keeps the characters as written.
    const Compiled invalid = function_body("t`\\u{`;");
    ASSERT_EQ(invalid.services.templates.size(), 1u);
    EXPECT_EQ(invalid.services.templates[0].cooked, (std::vector<std::string>{"<undefined>"}));
    EXPECT_EQ(invalid.services.templates[0].raw, (std::vector<std::string>{"\\u{"}));
    // A member tag keeps its this value; with no substitutions no reference is pushed.
    const Compiled member = function_body("o.t`x`;");
    EXPECT_EQ(count(member.names(), "PushReference"), 0u) << member.listing();
    const Compiled member_subst = function_body("o.t`x${f()}`;");
    EXPECT_TRUE(count(member_subst.names(), "PopReferenceAndEvaluateCall") == 1u)
        << member_subst.listing();
}

// The short-circuit jump of `a?.b.c()` lands after everything past `?.`.
TEST(ExpressionForms, OptionalChainShortCircuitsTheWholeChain) {
    const Compiled c = function_body("return a?.b.c();");
    const Decoded d(c.executable());
    // The test on a is followed by the one jump that leaves the chain. Its target must lie behind
    // the call: landing after a?.b would go on to read c of undefined.
    const int test = d.index_of(I::IsNullOrUndefined);
    ASSERT_GE(test, 0) << c.listing();
    ASSERT_EQ(d.ops[size_t(test + 1)], I::JumpIfTrue) << c.listing();
    const int landing = d.index_at(d.target_of(test + 1));
    ASSERT_GT(landing, test + 1) << c.listing();
    // The landing block first takes back what was pushed for the test, then drops the reference,
    // and last stores undefined. Code after the chain finds the same stack and registers as on the
    // normal path.
    EXPECT_EQ(d.ops[size_t(landing)], I::Store);
    EXPECT_EQ(d.ops[size_t(landing + 1)], I::DropReference);
    EXPECT_EQ(d.ops[size_t(landing + 2)], I::StoreConstant);
    EXPECT_TRUE(c.executable().code->constants[d.operand_of(landing + 2)].is_undefined());
    // Every property access and the call lie between the test and the landing.
    const int call = d.index_of(I::EvaluateCallOnThis);
    const int plain_call = d.index_of(I::EvaluateCall);
    // Accepts either call instruction, since the test is about the position of the call between
    // the test and the landing, not about how the receiver is passed.
    const int the_call = call >= 0 ? call : plain_call;
    EXPECT_GT(the_call, test + 1) << c.listing();
    EXPECT_LT(the_call, landing);
    // Only one jump leaves the chain.
    EXPECT_EQ(count(c.names(), "JumpIfTrue"), 1u);
    const Compiled two = function_body("return a?.b?.c;");
    // Each ?. has a jump of its own, but both go to the same landing, so DropReference occurs
    // once. In the nested case below the inner chain is a separate one with its own landing, which
    // makes two.
    EXPECT_EQ(count(two.names(), "JumpIfTrue"), 2u);
    EXPECT_EQ(count(two.names(), "DropReference"), 1u);
    // The chain inside a key has its own landing.
    const Compiled nested = function_body("return a?.b[c?.d];");
    EXPECT_EQ(count(nested.names(), "DropReference"), 2u);
}

TEST(ExpressionForms, DeleteOfAShortCircuitedChainIsTrue) {
    const Compiled c = function_body("return delete a?.b;");
    const Decoded d(c.executable());
    const int jump = d.index_of(I::JumpIfTrue);
    ASSERT_GE(jump, 0) << c.listing();
    const int del = d.index_of(I::Delete);
    ASSERT_GT(del, jump) << c.listing();
    const int landing = d.index_at(d.target_of(jump));
    ASSERT_GT(landing, del);
    EXPECT_EQ(d.ops[size_t(landing)], I::Store);
    EXPECT_EQ(d.ops[size_t(landing + 1)], I::DropReference);
    ASSERT_EQ(d.ops[size_t(landing + 2)], I::StoreConstant);
    // Deleting through a chain that stopped early gives true and not undefined, so this landing
    // loads a different constant from the one of a plain read.
    const Value v = c.executable().code->constants[d.operand_of(landing + 2)];
    ASSERT_TRUE(v.is_boolean());
    EXPECT_TRUE(v.as_boolean());
}

TEST(ExpressionForms, OperatorInstructions) {
    // There is no instruction for "not equal"; the operator is equality followed by a negation. In
    // a condition the negation would be folded into the jump, but here the boolean itself is
    // returned.
    EXPECT_GE(find_run(function_body("return a != b;").names(), {"IsLooselyEqual", "LogicalNot"}),
              0);
    EXPECT_GE(find_run(function_body("return a !== b;").names(), {"IsStrictlyEqual", "LogicalNot"}),
              0);
    // Two parts are left to the ordinary addition. From three parts on, the chain is joined by one
    // ConcatStrings with the number of parts as operand.
    EXPECT_EQ(count(function_body("return 'a' + b;").names(), "ConcatStrings"), 0u);
    const Compiled chain = function_body("return 'a' + b + c;");
    const Decoded d(chain.executable());
    const int concat = d.index_of(I::ConcatStrings);
    ASSERT_GE(concat, 0) << chain.listing();
    EXPECT_EQ(d.operand_of(concat), 3u);
    // 'a' is a string already, so only b and c need converting. In the next source x is the only
    // part to convert, since the template and the literals are strings by themselves.
    EXPECT_EQ(count(chain.names(), "ToStringOperand"), 2u);
    const Compiled parts = function_body("return 'p' + x + `t${y}` + 's';");
    EXPECT_EQ(count(parts.names(), "ToStringOperand"), 1u) << parts.listing();
    // In a + b + 'x' + c the first addition may be numeric, so it must run as such. In a + 'x' + b
    // + c each addition from the first on has a string on one side, and the parts can be joined.
    EXPECT_EQ(count(function_body("return a + b + 'x' + c;").names(), "ConcatStrings"), 0u);
    EXPECT_EQ(count(function_body("return a + 'x' + b + c;").names(), "ConcatStrings"), 1u);
    EXPECT_EQ(count(function_body("return a ** b;").names(), "ApplyExponentialBinaryOperator"), 1u);
    EXPECT_EQ(count(function_body("return a in b;").names(), "HasProperty"), 1u);
    EXPECT_GE(find_run(function_body("return a ?? b;").names(), {"JumpIfNotNullishKeep"}), 0);
}

TEST(ExpressionForms, SlotOperandsAreFused) {
    // The left slot is read by the operator itself, after the right operand.
    const Compiled fused = function_body("{ let i = 0; let j = 1; return i + -j; }");
    EXPECT_GE(find_run(fused.names(),
                       {"GetValueFromIndex", "UnaryMinus", "ApplyBinaryOperatorToIndexWithResult"}),
              0)
        << fused.listing();
    const Compiled locals =
        function_body("{ let i = 2; let j = 3; let k = i * j + j * i; return k - i; }");
    // The three are i * j, j * i and k - i. The addition between the products has no slot operand
    // left and takes a different form.
    EXPECT_EQ(count(locals.names(), "ApplyBinaryOperatorToIndexWithIndex"), 3u) << locals.listing();
    EXPECT_EQ(count(locals.names(), "LoadFromIndexGetFromIndex"), 0u) << locals.listing();
    const Compiled power = function_body("{ let i = 0; let j = 1; return i ** -j; }");
    EXPECT_EQ(count(power.names(), "ApplyBinaryOperatorToIndexWithResult"), 0u);
    EXPECT_EQ(count(power.names(), "ApplyExponentialBinaryOperator"), 1u);
    // The right operand writes the slot: the slot is read before it.
    const Compiled written = function_body("{ let i = 0; return i + (i = 5); }");
    // Reading i after the assignment would give 5 + 5 in place of 0 + 5. The slot therefore has to
    // be pushed before the right side runs, and the late read of the fused form is not allowed.
    EXPECT_EQ(count(written.names(), "ApplyBinaryOperatorToIndexWithResult"), 0u)
        << written.listing();
    EXPECT_GE(find_run(written.names(), {"LoadFromIndexStoreConstant"}), 0) << written.listing();
}

TEST(ExpressionForms, ElementOfALocalUnderALocalKeyIsOneRead) {
    const Compiled both = function_body("{ let a = [], i = 0; return a[i] + a[i + 1]; }");
    // a[i] has object and key in slots and needs one instruction. a[i + 1] first has to compute
    // its key, so it is read with the key in the result register.
    EXPECT_EQ(count(both.names(), "GetIndexValueWithIndexKey"), 1u) << both.listing();
    EXPECT_EQ(count(both.names(), "GetValueWithExpressionKey"), 1u) << both.listing();
    const Compiled sum = function_body("{ let s = 0, a = [], i = 0; s = s + a[i]; return s; }");
    // s is pushed first, because it is the left operand and its value must be taken before the
    // element is read. The sum then goes straight into the slot of s.
    EXPECT_GE(find_run(sum.names(), {"LoadFromIndex", "GetIndexValueWithIndexKey",
                                     "ApplyBinaryOperatorAndMove"}),
              0)
        << sum.listing();
    // A compound assignment reads the element under the object and key it
    // pushed, the key marked for conversion in its slot, and puts under
    // them: no reference, and no fold of the element with the constant.
    const Compiled compound = function_body("{ let a = [], i = 0; a[i] += 1; return a; }");
    EXPECT_GE(find_run(compound.names(),
                       {"LoadFromIndexLoadFromIndex", "GetIndexValueWithIndexKey",
                        "ApplyBinaryOperatorWithConstant", "PutValueWithExpressionKey"}),
              0)
        << compound.listing();
    EXPECT_EQ(count(compound.names(), "PushReference"), 0u) << compound.listing();
    // Walks the bytes by hand to find the read of the element, since both its operands have to be
    // looked at and not just its position.
    const Executable& e = compound.executable();
    for (uint32_t at = 0; at < e.code_length();
         at += instruction_length(Instruction(e.code_begin()[at]))) {
        if (Instruction(e.code_begin()[at]) != Instruction::GetIndexValueWithIndexKey) continue;
        const uint16_t object = read_u16(e.code_begin() + at + 1),
                       key = read_u16(e.code_begin() + at + 3);
        // The key word carries a mark that asks for the key to be converted in place. The read and
        // the later put then use the same converted key, and a key object's conversion runs once.
        EXPECT_TRUE(key_word_converts(key)) << compound.listing();
        // The slot is found under the mask, as the word also holds flags. i is declared right
        // after a, so its slot is the next one.
        EXPECT_EQ(key & kStepSlotMask, object + 1) << compound.listing();
    }
    // a[i++] and a[--i] step the key in the read.
    const Compiled stepped =
        function_body("{ let a = [], i = 0; let s = a[i++]; return s + a[--i]; }");
    // Both reads absorb their step. The flag in the key word decides whether the old or the new
    // value of i selects the element.
    EXPECT_EQ(count(stepped.names(), "GetIndexValueWithIndexKey"), 2u) << stepped.listing();
    EXPECT_EQ(count(stepped.names(), "StepIndex"), 0u) << stepped.listing();
    // The digit loop of multi-precision code: each element with its mask
    // or shift into a local is one instruction, and so is a result with a
    // constant into a local.
    const Compiled digits = function_body(
        "{ let a = [], i = 0, l = 0, h = 0, o = {}; l = a[i] & 0x3fff; h = a[i++] >> 14; l = o.x | "
        "1; return l + h; }");
    EXPECT_GE(
        find_run(digits.names(), {"ApplyBinaryOperatorToElementWithConstant",
                                  "ApplyBinaryOperatorToElementWithConstant",
                                  "GetIndexPropertyWithCache", "ApplyBinaryOperatorWithConstant",
                                  "ApplyBinaryOperatorToIndexWithIndex", "Return"}),
        0)
        << digits.listing();
}

TEST(ExpressionForms, ConditionalAndLogicalValueHints) {
    ContextFixture f;
    (void)f;
    // Both sources must compile, whether the two branches agree on a known value or not. How the
    // hints themselves are joined is checked in JoinOfValueHints.
    const Compiled same = function_body("x = c ? 1 : 1;");
    const Compiled differ = function_body("x = c ? 1 : 2;");
    EXPECT_TRUE(compiled_without_error(same));
    EXPECT_TRUE(compiled_without_error(differ));
}

TEST(ExpressionForms, Calls) {
    const Compiled method = function_body("return o.m(a);");
    // The method is read and the receiver pushed in one instruction. The call's operand counts the
    // argument alone, 1, and does not include the receiver.
    EXPECT_EQ(count(method.names(), "LoadPropertyWithCachePushThis"), 1u) << method.listing();
    const Decoded d(method.executable());
    const int call = d.index_of(I::EvaluateCallOnThis);
    ASSERT_GE(call, 0);
    EXPECT_EQ(d.operand_of(call), 1u);
    EXPECT_EQ(count(function_body("return o[i]();").names(), "LoadIndexPropertyWithCachePushThis") +
                  count(function_body("return o[i]();").names(), "EvaluateCall"),
              1u);
    const Compiled this_call = function_body("return this.m();");
    EXPECT_GE(
        find_run(this_call.names(), {"LoadThisPropertyWithCachePushThis", "EvaluateCallOnThis"}), 0)
        << this_call.listing();
    const Compiled eval = function_body("return eval(s);");
    // Only a call whose callee is the plain name eval is direct and may see the local scope. The
    // comma expression, the member access and the optional call in the next lines all give an
    // ordinary call.
    EXPECT_EQ(count(eval.names(), "DirectEvalCall"), 1u);
    EXPECT_EQ(count(function_body("return (0, eval)(s);").names(), "DirectEvalCall"), 0u);
    EXPECT_EQ(count(function_body("return o.eval(s);").names(), "DirectEvalCall"), 0u);
    EXPECT_EQ(count(function_body("return eval?.(s);").names(), "DirectEvalCall"), 0u);
    const Compiled construct = function_body("return new F(a, b);");
    const Decoded n(construct.executable());
    ASSERT_GE(n.index_of(I::EvaluateNew), 0);
    EXPECT_EQ(n.operand_of(n.index_of(I::EvaluateNew)), 2u);
    EXPECT_GE(find_run(function_body("return import(x);").names(), {"Load", "ImportCall"}), 0);
}

TEST(ExpressionForms, UpdatesAndAssignments) {
    const Names inc = function_body("{ let i = 0; i++; }").names();
    // The value of i++ is unused here, so a bare increment will do. In the line after the next the
    // old value is returned, which takes a StepIndex.
    EXPECT_EQ(count(inc, "IncrementIndex"), 1u);
    EXPECT_EQ(count(inc, "ToNumeric"), 0u);
    EXPECT_EQ(count(function_body("{ let i = 0; return i++; }").names(), "StepIndex"), 1u);
    const Compiled step = function_body("return o.count++;");
    const Decoded d(step.executable());
    const int s = d.index_of(I::StepValueWithCache);
    ASSERT_GE(s, 0) << step.listing();
    // The second operand tells the variants of the step apart: 4 for the postfix increment, and 3
    // for the prefix decrement below. The property's read, the step and the store are one
    // instruction.
    EXPECT_EQ(d.operand_of(s, 1), 4u);
    const Compiled pre = function_body("return --o.count;");
    const Decoded p(pre.executable());
    ASSERT_GE(p.index_of(I::StepValueWithCache), 0);
    EXPECT_EQ(p.operand_of(p.index_of(I::StepValueWithCache), 1), 3u);
    EXPECT_GE(
        find_run(function_body("return o[k]++;").names(), {"ToNumeric", "LoadCopy", "Increment"}),
        0);
    // A constant slot binding: the store throws a TypeError.
    const Compiled constant = function_body("{ const c = 1; c = 2; }");
    EXPECT_EQ(count(constant.names(), "ThrowError"), 1u) << constant.listing();
    bool found = false;
    // The message is searched for among the constants because its index depends on what the
    // declaration of c stored before it.
    for (const Value v : constant.executable().code->constants)
        if ((v.is_small_string() || v.is_heap_string()) &&
            string_value_text(constant.agent, v) == "invalid assignment to const 'c'")
            found = true;
    EXPECT_TRUE(found) << constant.listing();
    EXPECT_EQ(count(function_body("return a += b;").names(), "ApplyAdditionBinaryOperator"), 1u);
    EXPECT_EQ(count(function_body("return a **= b;").names(), "ApplyExponentialBinaryOperator"),
              1u);
    // Named evaluation: the name goes first for an unparenthesised target only.
    const Compiled named = function_body("x = function () {};");
    // The name x is put into the result register first, where the function's creation picks it up.
    // With a parenthesised target the function stays without a name, as the next case shows.
    EXPECT_GE(find_run(named.names(), {"StoreConstant", "InstantiateOrdinaryFunctionExpression"}),
              0)
        << named.listing();
    ASSERT_EQ(named.executable().function_expressions().size(), 1u);
    EXPECT_EQ(named.executable().function_expressions()[0].naming,
              NamedEvaluationName::InResultRegister);
    const Compiled paren = function_body("(x) = function () {};");
    ASSERT_EQ(paren.executable().function_expressions().size(), 1u);
    EXPECT_EQ(paren.executable().function_expressions()[0].naming, NamedEvaluationName::None);
    // Global targets are resolved before the value.
    const Compiled global = script("x = f();");
    EXPECT_LT(find_run(global.names(), {"ResolveGlobalAtSite"}),
              find_run(global.names(), {"EvaluateCall"}))
        << global.listing();
    EXPECT_EQ(count(script("x = 1;").names(), "CheckGlobalAtSite"), 1u);
    // A reference waiting in the register is saved around a call.
    const Compiled saved = function_body("return (o.p = g());");
    // The call uses the register that holds the reference to o.p, so the reference is pushed
    // around it. Assigning the constant 1 cannot overwrite it, and the save is left out.
    EXPECT_EQ(count(saved.names(), "PushReference"), 1u) << saved.listing();
    EXPECT_EQ(count(function_body("return (o.p = 1);").names(), "PushReference"), 0u);
    // Logical assignment writes only on the assigning path.
    const Compiled nullish = function_body("return o.p ?\?= b;");
    // One test decides between the two paths. When o.p has a value already, nothing is written,
    // and the reference that was kept for the store has to be dropped.
    EXPECT_EQ(count(nullish.names(), "IsNullOrUndefined"), 1u);
    EXPECT_EQ(count(nullish.names(), "DropReference"), 1u) << nullish.listing();
}

TEST(ExpressionForms, ArrayLiterals) {
    EXPECT_GE(find_run(function_body("return [];").names(), {"ArrayCreate"}), 0);
    const Compiled two = function_body("return [a, b];");
    // Elements without holes or spreads are all pushed first, and the array is then made from the
    // top 2 entries of the stack.
    const Decoded d(two.executable());
    ASSERT_GE(d.index_of(I::ArrayFromStack), 0);
    EXPECT_EQ(d.operand_of(d.index_of(I::ArrayFromStack)), 2u);
    const Compiled holes = function_body("return [1, , 2];");
    EXPECT_GE(find_run(holes.names(), {"ArrayCreate"}), 0);
    // A hole is not an element with the value undefined. The array is built step by step, and the
    // elision only moves the length forward.
    EXPECT_EQ(count(holes.names(), "ArrayElision"), 1u);
    EXPECT_EQ(count(holes.names(), "PushExceptionJumpTarget"), 0u);
    const Compiled spread = function_body("return [...xs];");
    // The number of elements is known only at run time, so the array grows in a loop over the
    // iterator.
    EXPECT_EQ(count(spread.names(), "GetIteratorSync"), 1u);
    EXPECT_EQ(count(spread.names(), "IteratorStepValue"), 1u);
    EXPECT_EQ(count(spread.names(), "PushExceptionJumpTarget"), 2u) << spread.listing();
}

TEST(ExpressionForms, UnaryForms) {
    const Compiled neg = function_body("return -0;");
    const Decoded d(neg.executable());
    ASSERT_EQ(d.ops[0], I::StoreConstant);
    const Value z = neg.executable().code->constants[d.operand_of(0)];
    // Folding -0 must not end in the integer 0, which has no sign. signbit is needed for the check
    // because -0 == 0 is true.
    EXPECT_TRUE(std::signbit(Number::to_f64(neg.agent, z)));
    EXPECT_GE(find_run(function_body("return +'3';").names(), {"StoreConstant", "ToNumber"}), 0);
    // Deleting a local binding gives false without doing anything, so no Delete is emitted.
    // Deleting the result of a call still has to make the call.
    EXPECT_EQ(count(function_body("{ let a = 1; return delete a; }").names(), "Delete"), 0u);
    EXPECT_EQ(count(function_body("return delete f();").names(), "EvaluateCall"), 1u);
    // typeof on an undeclared name must not throw. The global is resolved and handed to Typeof
    // without the normal read, which would raise a ReferenceError.
    EXPECT_GE(find_run(script("typeof undeclared;").names(), {"ResolveGlobalAtSite", "Typeof"}), 0);
    EXPECT_EQ(count(function_body("{ typeof a; let a; }").names(), "ThrowError"), 1u);
    // The typeof test keeps the type's code where other comparisons keep a
    // constant: 'function' is code 7 in a body with fewer constants (the
    // checker in Compiled reports it otherwise).
    const Compiled test = function_body("const k = typeof key === 'function' ? 1 : 2;");
    EXPECT_EQ(count(test.names(), "JumpIfResultComparesWithConstant"), 1u) << test.listing();
    // A read of a global's element under a loop's slot key takes the base
    // from the result: the checker in Compiled sees one depth at the loop's
    // head on both paths.
    const Compiled keyed = function_body("for (const key of e) c = (v[key], s);");
    EXPECT_EQ(count(keyed.names(), "GetValueWithIndexKey"), 1u) << keyed.listing();
    // In a comma expression only the last value counts. The constants 1 and 'x' have no effect, so
    // no code is emitted for them.
    EXPECT_EQ(count(function_body("return (a, 1, 'x', b);").names(), "StoreConstant"), 0u);
}

}  // namespace
}  // namespace korva::bytecode

namespace korva::bytecode {
namespace {

TEST(BindingPatterns, EveryFormCompilesAndChecks) {
    // Declarations, loop heads and a catch parameter, with nested patterns, defaults, computed
    // keys, numeric keys, rests and empty patterns. The loop heads without a declaration assign to
    // existing targets, which takes another path than binding.
    const char* cases[] = {
        "var {a, b: [c, d = 1], ...r} = o;",
        "let {a, b: {c}} = o; const [x, , y, ...z] = it;",
        "let {a = 1} = o; let {[k]: v} = o; let [p = f(), [q] = []] = it;",
        "var [] = it; var {} = o;",
        "let {0: x, 1.5: y, 9007199254740992: z, 'w': w} = o;",
        "{ let {a, b: [c]} = o; let [d, ...e] = it; a; c; d; e; }",
        "{ let {a = 1, ...r} = o; r; }",
        "for (const {a, b} of xs) { a; b; }",
        "for (let [i, j] of xs) { (() => i); j; }",
        "for (var {a} of xs) {}",
        "for ([a, b] of xs) {} for ({a} in o) {} for (o.p of xs) {}",
        "try {} catch ({message}) { message; }",
        "let {f = function () {}} = {};",
    };
    for (const char* source : cases) {
        const Compiled s = script(source);
        EXPECT_TRUE(compiled_without_error(s)) << source << "\n" << s.listing();
        const Compiled f = function_body(source);
        EXPECT_TRUE(compiled_without_error(f)) << source << "\n" << f.listing();
    }
}

TEST(BindingPatterns, PatternsWithoutExpressionsUseTheSimpleInstructions) {
    const Compiled c = function_body("{ let {a, b: [c]} = o; return a + c; }");
    // Nothing inside the pattern has to be evaluated, so one instruction starts each pattern and
    // the ones after it just name destinations. a and c go to slots, while the value of b is
    // fetched by name to be taken apart by the inner pattern.
    const Names n = c.names();
    EXPECT_EQ(count(n, "BeginSimpleObjectBindingPattern"), 1u) << c.listing();
    EXPECT_EQ(count(n, "BeginSimpleArrayBindingPattern"), 1u);
    EXPECT_EQ(count(n, "BindingPatternBindToIndex"), 2u);
    EXPECT_EQ(count(n, "BindingPatternGetValueNamed"), 1u);
    EXPECT_EQ(count(n, "ToObject"), 0u);
    EXPECT_EQ(count(n, "GetIteratorSync"), 0u);
    // At the top level the vars are global names, so they are bound by name and not to slots. The
    // rest element comes last and ends the pattern by itself, which is why no FinishBindingPattern
    // follows.
    const Compiled named = function_body("var {a, ...r} = o;");
    EXPECT_EQ(count(named.names(), "BindingPatternBindNamed"), 1u) << named.listing();
    EXPECT_EQ(count(named.names(), "BindingPatternBindRest"), 1u);
    EXPECT_EQ(count(named.names(), "FinishBindingPattern"), 0u);
}

TEST(BindingPatterns, PatternsWithExpressionsTakeTheGeneralPath) {
    for (const char* source : {"let {a = 1} = o;", "let {[k]: v} = o;"}) {
        const Compiled c = function_body(source);
        // A default or a computed key runs code between two reads, so the pattern cannot be one
        // sequence of simple instructions. The value is converted with ToObject and its properties
        // are read like any others.
        EXPECT_EQ(count(c.names(), "ToObject"), 1u) << source << "\n" << c.listing();
        EXPECT_EQ(count(c.names(), "BeginSimpleObjectBindingPattern"), 0u) << source;
    }
    const Compiled rest = function_body("let {a = 1, b, ...r} = o;");
    EXPECT_EQ(count(rest.names(), "PushReference"), 2u) << rest.listing();
    const Decoded d(rest.executable());
    const int copy = d.index_of(I::CopyDataPropertiesIntoObject);
    ASSERT_GE(copy, 0);
    // The rest object must leave out the properties that were already taken. The two keys a and b
    // are kept as references until then, and the operand tells the copy how many there are.
    EXPECT_EQ(d.operand_of(copy), 2u);
    const Compiled general_array = function_body("let [x = 1, y] = it;");
    // Both elements are stepped individually, as the default of x has to be evaluated before y is
    // fetched. The pattern stops before the iterator is known to be exhausted, so it is closed
    // once at the end.
    EXPECT_EQ(count(general_array.names(), "IteratorStepValueOrUndefined"), 2u)
        << general_array.listing();
    EXPECT_EQ(count(general_array.names(), "IteratorClose"), 1u);
}

TEST(BindingPatterns, EmptyArrayPatternClosesItsIterator) {
    const Compiled c = function_body("var [] = it;");
    const Names n = c.names();
    // The close runs once the pattern's handler is removed: an error thrown
    // by return() is not handed to a second close.
    EXPECT_GE(find_run(n, {"GetIteratorSync", "PushExceptionJumpTarget", "PopExceptionJumpTarget",
                           "PushExceptionJumpTarget", "IteratorClose", "PopExceptionJumpTarget",
                           "IteratorPop", "Jump", "IteratorPop", "Throw", "Jump", "IteratorPop",
                           "Throw"}),
              0)
        << c.listing();
}

TEST(BindingPatterns, DefaultsNameAnonymousFunctions) {
    const Compiled c = function_body("{ let {f = function () {}} = {}; f; }");
    ASSERT_EQ(c.executable().function_expressions().size(), 1u) << c.listing();
    // InResultRegister says that the function finds its name, here f, in the register. The
    // StoreConstant checked below is the one that puts it there.
    EXPECT_EQ(c.executable().function_expressions()[0].naming,
              NamedEvaluationName::InResultRegister);
    EXPECT_GE(find_run(c.names(), {"StoreConstant", "InstantiateOrdinaryFunctionExpression"}), 0);
}

TEST(BindingPatterns, LexicalLoopPatternsBindEachIteration) {
    const Compiled slots = function_body("for (const {a, b} of xs) { a; b; }");
    // Without a closure both names keep the same slots in all iterations, and the pattern writes
    // straight into them. The captured variant needs an environment with a binding for each name.
    EXPECT_EQ(count(slots.names(), "BindingPatternBindToIndex"), 2u) << slots.listing();
    const Compiled captured = function_body("for (let [i, j] of xs) { (() => i); }");
    EXPECT_GE(count(captured.names(), "EnterDeclarativeEnvironment"), 1u) << captured.listing();
    EXPECT_GE(count(captured.names(), "CreateMutableBinding"), 2u);
}

// ---- functions ----------------------------------------------------------------------------------

// A function expression compiled at the top level of a script: its body's
// instructions and its record.
struct FunctionCase {
    // Kept alive here because everything the accessors return is a reference into its agent's
    // tables.
    Compiled c;
    // Compiled as a script, so the function expression is the script's first function record,
    // which e() and record() read.
    explicit FunctionCase(std::string_view source) : c(source, false) {}
    const Executable& e() const { return c.nested(); }
    const FunctionExpressionRecord& record() const {
        return c.executable().function_expressions()[0];
    }
    Names names() const { return c.nested_names(); }
    std::string listing() const { return c.nested_listing(); }
};

TEST(Functions, DirectArgumentSlotsWhenNothingNeedsAnEnvironment) {
    const FunctionCase add("(function f(a, b) { return a + b; });");
    // A value means that the caller's arguments can serve as the parameter slots directly, 2 in
    // this case. No code runs to bind them, so the body has neither an arguments iterator nor a
    // pushed slot.
    ASSERT_TRUE(add.e().direct_argument_count.has_value()) << add.listing();
    EXPECT_EQ(*add.e().direct_argument_count, 2u);
    // 2 stands for a function that needs no environment at all. Elsewhere in this file 1 goes with
    // captured bindings only, and 0 with a need for a function environment, for example for
    // new.target.
    EXPECT_EQ(add.e().executable_byte, 2u);
    EXPECT_EQ(count(add.names(), "IteratorPop"), 0u) << add.listing();
    EXPECT_EQ(count(add.names(), "CreateMutableBinding"), 0u);
    EXPECT_EQ(count(add.names(), "LoadConstant"), 0u) << add.listing();

    const FunctionCase empty("(function () {});");
    ASSERT_TRUE(empty.e().direct_argument_count.has_value());
    EXPECT_EQ(*empty.e().direct_argument_count, 0u);
    // The whole body is the undefined that falls out at the end. Zero parameters still count as
    // direct, which is different from having no value in direct_argument_count.
    EXPECT_EQ(empty.names(), (Names{"StoreConstant", "Return"})) << empty.listing();
    // No mention of arguments: no arguments object, sloppy or not.
    EXPECT_EQ(count(FunctionCase("(function () { return 1; });").names(),
                    "CreateUnmappedArgumentsObject"),
              0u);
}

// A name declared by `var` more than once is one binding: in a slot when
// every declaration is a plain `var`, in the environment when a parameter,
// a function, a catch parameter or a `with` body is among them.
TEST(Functions, VarsDeclaredMoreThanOnceShareOneSlot) {
    struct Case {
        const char* source;
        uint32_t bindings;  // CreateMutableBinding and CreateBinding instructions in the body
    };
    const Case cases[] = {
        {"(function (c) { if (c) { for (var i = 0; i < 3; i++) {} } else { for (var i = 0; i < 5; "
         "i++) {} } return i; });",
         0},
        {"(function () { var x = 1; var x; return x; });", 0},
        {"(function () { var a = 1, b = 2; var a = b; var b = a; return a + b; });", 0},
        {"(function () { var q = 1; function q() {} return q; });", 1},
        // The catch parameter's binding, and the var's.
        {"(function () { try {} catch (e) { var e = 2; } return e; });", 2},
        {"(function (o) { var z = 1; with (o) { var z = 2; } return z; });", 1},
        {"(function () { var k = 1; var k; return () => k; });", 1},
    };
    for (const Case& c : cases) {
        const FunctionCase f(c.source);
        // Both ways to make a binding are added up, because a catch parameter and a captured name
        // need not use the same instruction. A count of 0 means that every name of the body is in
        // a slot.
        EXPECT_EQ(count(f.names(), "CreateMutableBinding") + count(f.names(), "CreateBinding"),
                  c.bindings)
            << c.source << "\n"
            << f.listing();
    }
    // The counter of both loops steps in its slot.
    const FunctionCase loops(cases[0].source);
    // Two loops, two fused loop ends. Had the second declaration of i made the compiler choose an
    // environment, neither of them could use the slot form.
    EXPECT_EQ(count(loops.names(), "IncrementIndexJumpIfLessThanConstant"), 2u) << loops.listing();
}

// A captured var or function declaration of the function's own scope is
// written through a binding site once its value is made, as an assignment
// is; in a with body its name is resolved first, as the object may hold it.
TEST(Functions, CapturedDeclarationsAreWrittenThroughSites) {
    struct Case {
        const char* source;
        bool site;
    };
    const Case cases[] = {
        {"(function () { var x = f(); return () => x; });", true},
        {"(function (c) { if (c) { var x = f(); } return () => x; });", true},
        {"(function () { function g() {} return () => g; });", true},
        {"(function (o) { var z; with (o) { var z = f(); } return () => z; });", false},
    };
    for (const Case& c : cases) {
        const FunctionCase f(c.source);
        const Names n = f.names();
        // The two ways exclude each other. Through a site the store needs no reference, whereas in
        // a with body the reference is resolved first and kept on the stack while f runs, since f
        // could change what the name refers to.
        EXPECT_EQ(count(n, "PutBindingAtSite"), c.site ? 1u : 0u) << c.source << "\n"
                                                                  << f.listing();
        EXPECT_EQ(count(n, "PutValue"), c.site ? 0u : 1u) << c.source;
        EXPECT_EQ(count(n, "PushReference"), c.site ? 0u : 1u) << c.source;
    }
}

// Each captured name of the function's own record is one CreateBinding: a
// var or function is undefined from the start, with no resolve and store
// after it. The immediate carries the flags (1 immutable, 2 undefined) and
// the number of bindings the record is made to hold, from 2 on, in bits 2
// and up; a record entered for the lexical names of a sloppy function with
// an eval counts apart.
TEST(Functions, CapturedNamesAreCreatedWithTheRoomOfTheirRecord) {
    struct Case {
        const char* source;
        std::vector<std::string> creates;  // the listed CreateBinding lines, from the opcode
    };
    // Worked through: two bindings give 2 << 2 = 8, plus 2 for undefined is 10. Three bindings
    // give 12, and with the immutable flag 13 for the const k. A single binding notes no room, so
    // the duplicated parameter has the bare flag 2. In the last row w lives alone in its own
    // record and has 0.
    const Case cases[] = {
        {"(function () { var x, y = 1; return () => x + y; });",
         {"CreateBinding 10, 0 \"x\"", "CreateBinding 10, 1 \"y\""}},
        {"(function (a, b) { return () => a + b; });",
         {"CreateBinding 8, 0 \"a\"", "CreateBinding 8, 1 \"b\""}},
        {"(function (a, a) { return () => a; });", {"CreateBinding 2, 0 \"a\""}},
        {"(function () { 'use strict'; const k = 1; let m; return () => k + m + arguments; });",
         {"CreateBinding 13, 0 \"arguments\"", "CreateBinding 13, 1 \"k\"",
          "CreateBinding 12, 2 \"m\""}},
        {"(function () { var v; let w; eval(''); return () => v + w; });",
         {"CreateBinding 8, 0 \"arguments\"", "CreateBinding 10, 1 \"v\"",
          "CreateBinding 0, 2 \"w\""}},
    };
    for (const Case& c : cases) {
        const FunctionCase f(c.source);
        std::vector<std::string> creates;
        std::istringstream lines(f.listing());
        // Takes the lines apart as text: the part from the opcode on is compared, so the offsets
        // at the start of a listing line do not matter.
        for (std::string line; std::getline(lines, line);) {
            if (auto at = line.find("CreateBinding"); at != std::string::npos)
                creates.push_back(line.substr(at));
            // No var is resolved to be initialised.
            if (line.find("ResolveBinding ") != std::string::npos) {
                // These are the vars of the first and last sources. They are created as undefined,
                // and a ResolveBinding for one of them would mean that a second, needless
                // initialisation had come back.
                for (std::string_view var : {"\"x\"", "\"y\"", "\"v\""})
                    EXPECT_FALSE(line.ends_with(var)) << line << "\n" << f.listing();
            }
        }
        EXPECT_EQ(creates, c.creates) << c.source << "\n" << f.listing();
    }
}

TEST(Functions, ArgumentsObjectInASlot) {
    const FunctionCase c("(function f(a) { return arguments.length; });");
    const Names n = c.names();
    // Sloppy code with a simple list maps the parameter, then keeps the object in a slot.
    EXPECT_GE(find_run(n, {"CreateBinding", "CreateMappedArgumentsObject", "MapArgumentsElement",
                           "Load"}),
              0)
        << c.listing();
    // The arguments object needs the complete list, so the parameters cannot just be the caller's
    // slots. They are bound from the list by the simple pattern checked below.
    EXPECT_FALSE(c.e().direct_argument_count.has_value());
    EXPECT_EQ(c.e().executable_byte, 0u);
    EXPECT_GE(find_run(n, {"BeginSimpleArrayBindingPattern", "BindingPatternBind",
                           "FinishBindingPattern", "IteratorPop"}),
              0)
        << c.listing();
    // The read of `arguments` is a read of its slot, not a lookup.
    EXPECT_EQ(count(n, "ResolveBindingWithCache"), 0u) << c.listing();
    EXPECT_EQ(count(n, "GetGlobalAtSite"), 0u);
    // An arrow reading it, or a direct eval, keeps it in the environment.
    const FunctionCase arrow("(function () { return () => arguments; });");
    // The object is created first and then put into a binding, as the arrow can reach an
    // environment but not a slot of the outer function.
    EXPECT_GE(find_run(arrow.names(), {"CreateMappedArgumentsObject", "CreateBinding",
                                       "ResolveBinding", "InitializeReferencedBinding"}),
              0)
        << arrow.listing();
    const FunctionCase strict("(function () { 'use strict'; return () => arguments; });");
    EXPECT_EQ(count(strict.names(), "CreateBinding"), 1u) << strict.listing();
    // The immediate is 1, the immutable flag with no room noted: in strict code the name arguments
    // cannot be assigned to. The unmapped form goes with it, because strict parameters and the
    // object are not linked.
    EXPECT_NE(strict.listing().find("CreateBinding 1, "), std::string::npos) << strict.listing();
    EXPECT_EQ(count(strict.names(), "CreateUnmappedArgumentsObject"), 1u) << strict.listing();
    // Duplicate names map the last parameter of the name only; a list with
    // a default keeps the unmapped form.
    const FunctionCase duplicated("(function (a, b, a) { return arguments; });");
    // Of the three parameters a, b, a the first is hidden by the third, so two elements are linked
    // to a variable: the one for b and the one for the last a.
    EXPECT_EQ(count(duplicated.names(), "MapArgumentsElement"), 2u) << duplicated.listing();
    EXPECT_EQ(count(FunctionCase("(function (a = 1) { return arguments; });").names(),
                    "CreateUnmappedArgumentsObject"),
              1u);
    // A parameter named arguments shadows the object.
    EXPECT_EQ(count(FunctionCase("(function (arguments) { return arguments; });").names(),
                    "CreateUnmappedArgumentsObject"),
              0u);
}

TEST(Functions, ArgumentsOnlyHandedToApplyStayInTheirList) {
    // The entry keeps the list's position in a slot; the call site reads
    // it and names its call, and the body needs no environment.
    const FunctionCase c("(function () { this.init.apply(this, arguments); });");
    const Names n = c.names();
    // The run must be at position 0: the position of the arguments is noted before IteratorPop
    // discards the list they came in.
    EXPECT_EQ(find_run(n, {"ArgumentsOfForwardingCall", "Load", "IteratorPop"}), 0) << c.listing();
    // The third name tells the call site from the entry, since both begin with the same two
    // instructions.
    const int site = find_run(n, {"ArgumentsOfForwardingCall", "Load", "EvaluateCallOnThis"});
    ASSERT_GT(site, 0) << c.listing();
    EXPECT_EQ(count(n, "CreateMappedArgumentsObject"), 0u) << c.listing();
    EXPECT_EQ(c.e().executable_byte, 2u);
    EXPECT_FALSE(c.e().direct_argument_count.has_value());
    const Decoded d(c.e());
    // The second operand is 0 at the entry, where no call is being prepared. At the site it names
    // the opcode of the call that follows, and both refer to the same slot.
    EXPECT_EQ(d.operand_of(0, 1), 0u);
    EXPECT_EQ(d.operand_of(site, 0), d.operand_of(0, 0));
    // The low byte is the call's opcode. Bit 0x100 is set for this sloppy function and clear for
    // the strict one below, which keeps the kind of arguments object that would have to be made if
    // the call turned out to need one.
    EXPECT_EQ(d.operand_of(site, 1), uint16_t(I::EvaluateCallOnThis) | 0x100u);

    // Strict code would make the unmapped form; a call through a pushed
    // reference names its own opcode.
    const FunctionCase strict(
        "(function () { 'use strict'; return f.g.apply(null, arguments); });");
    const Decoded ds(strict.e());
    // The search starts at 1 to step over the entry instruction at index 0.
    const int strict_site = ds.index_of(I::ArgumentsOfForwardingCall, 1);
    ASSERT_GT(strict_site, 0) << strict.listing();
    EXPECT_EQ(ds.operand_of(strict_site, 1) & 0x100u, 0u) << strict.listing();
    // Two instructions after the site, behind its Load, comes the call. Its opcode has to be the
    // one named in the site's operand, whichever call form was chosen.
    EXPECT_EQ(ds.ops[size_t(strict_site) + 2], I(ds.operand_of(strict_site, 1) & 0xFF))
        << strict.listing();

    // Every other use of `arguments`, a parameter, or another kind of
    // function keeps the arguments object.
    const char* kept[] = {
        "(function (a) { f.apply(this, arguments); });",
        "(function (...r) { f.apply(this, arguments); });",
        "(function () { f.apply(this, arguments); return arguments; });",
        "(function () { f.apply(arguments, arguments); });",
        "(function () { return () => f.apply(this, arguments); });",
        "(function () { with (o) f.apply(this, arguments); });",
        "(function () { eval(''); f.apply(this, arguments); });",
        "(function* () { f.apply(this, arguments); });",
        "(async function () { f.apply(this, arguments); });",
        "(function () { f.apply(this, arguments, 1); });",
        "(function () { f.call(this, arguments); });",
        "(function () { f['apply'](this, arguments); });",
        "(function () { f.apply(...arguments); });",
        "(function () { f.apply(this, (arguments)); });",
        "(function () { f?.apply(this, arguments); });",
        "(function () { var arguments; f.apply(this, arguments); });",
        "(function () { new f.apply(this, arguments); });",
    };
    for (const char* source : kept) {
        const FunctionCase k(source);
        EXPECT_EQ(count(k.names(), "ArgumentsOfForwardingCall"), 0u) << source << "\n"
                                                                     << k.listing();
    }
    // A site whose `arguments` is a block's own binding reads that binding.
    const FunctionCase shadowed(
        "(function () { { let arguments = []; f.apply(this, arguments); } });");
    // The one that remains is the entry's. The call itself passes the block's own array and so
    // must not forward the function's arguments.
    EXPECT_EQ(count(shadowed.names(), "ArgumentsOfForwardingCall"), 1u) << shadowed.listing();
}

TEST(Functions, ParameterBindingForms) {
    const FunctionCase duplicates("(function f(a, a) {});");
    const Decoded d(duplicates.e());
    const int begin = d.index_of(I::BeginSimpleArrayBindingPattern);
    ASSERT_GE(begin, 0) << duplicates.listing();
    // The pattern covers two arguments although there is a single name, so the second one is
    // stepped to as well.
    EXPECT_EQ(d.operand_of(begin, 0), 2u);
    EXPECT_EQ(d.operand_of(begin, 1), 0u);  // assign, so the second argument wins

    const FunctionCase defaults("(function f(a = 1, b) { var a; });");
    const Names n = defaults.names();
    EXPECT_EQ(count(n, "IteratorStepValueOrUndefined"), 2u) << defaults.listing();
    // With a default the parameters are read one at a time, and the iterator is closed and removed
    // after the last.
    EXPECT_GE(find_run(n, {"IteratorClose", "IteratorPop"}), 0) << defaults.listing();
    EXPECT_GE(find_run(n, {"ResolveBinding", "GetValue", "Load", "LoadConstant",
                           "InitializeVariableEnvironment"}),
              0)
        << defaults.listing();
    const Decoded dd(defaults.e());
    const int init = dd.index_of(I::InitializeVariableEnvironment);
    // One var shares its name with a parameter. Its starting value, the parameter's, is read and
    // pushed along with the name before the separate environment for the body's vars is made from
    // these pairs.
    EXPECT_EQ(dd.operand_of(init, 0), 1u);
    EXPECT_EQ(dd.operand_of(init, 1), 1u);
    EXPECT_EQ(count(n, "EnterDeclarativeEnvironment"), 0u);

    // The arguments object is a parameter binding too: a var of its name starts with it.
    const FunctionCase var_arguments("(function f(a = 1) { var arguments; return arguments; });");
    // The object is created because the parameters could have used it; the var then starts with
    // that same object, which is read back from its binding.
    EXPECT_GE(find_run(var_arguments.names(), {"CreateUnmappedArgumentsObject", "CreateBinding",
                                               "ResolveBinding", "InitializeReferencedBinding"}),
              0)
        << var_arguments.listing();
    EXPECT_GE(find_run(var_arguments.names(), {"ResolveBinding", "GetValue", "Load", "LoadConstant",
                                               "InitializeVariableEnvironment"}),
              0)
        << var_arguments.listing();

    const FunctionCase with_eval("(function f(a = 1, b) { var a; eval(''); });");
    const Decoded de(with_eval.e());
    // A direct eval in the body could declare further names, so an environment is entered ahead of
    // the parameters. The second operand of the var environment changes from 1 to 0 in this case.
    EXPECT_EQ(de.ops[0], I::EnterDeclarativeEnvironment) << with_eval.listing();
    EXPECT_EQ(de.operand_of(de.index_of(I::InitializeVariableEnvironment), 1), 0u);

    // Consecutive slot parameters of a function that needs its arguments
    // iterator anyway bind in one instruction; patterns use the simple forms.
    const FunctionCase rest("(function (a, ...r) { return r; });");
    EXPECT_GE(find_run(rest.names(), {"BeginSimpleArrayBindingPattern", "BindingPatternBindToIndex",
                                      "BindingPatternBindRestToIndex", "IteratorPop"}),
              0)
        << rest.listing();
    const FunctionCase pattern("(function ({x, y}, [z]) { return x + y + z; });");
    // The two patterns are fetched from the argument list and taken apart by the simple
    // instructions. No expression occurs in them, so the slower stepping of the iterator is not
    // needed.
    EXPECT_EQ(count(pattern.names(), "BindingPatternGetValue"), 2u) << pattern.listing();
    EXPECT_EQ(count(pattern.names(), "IteratorStepValueOrUndefined"), 0u);
}

TEST(Functions, RecordsDescribeTheFunction) {
    struct Case {
        const char* source;
        uint32_t length;
        FunctionKind kind;
    };
    // The expected length counts the parameters before the first default or rest: f(a, b = 1, c)
    // has 1, although c has no default.
    const Case cases[] = {
        {"(function f(a, b = 1, c) {});", 1, FunctionKind::Function},
        {"(function g(a, ...r) {});", 1, FunctionKind::Function},
        {"(function h() {});", 0, FunctionKind::Function},
        {"(async function () {});", 0, FunctionKind::AsyncFunction},
        {"(function* (x) {});", 1, FunctionKind::Generator},
        {"(async function* (x, y) {});", 2, FunctionKind::AsyncGenerator},
    };
    for (const Case& k : cases) {
        const FunctionCase c(k.source);
        EXPECT_EQ(c.record().expected_argument_count, k.length) << k.source;
        EXPECT_EQ(c.record().kind, k.kind) << k.source;
        EXPECT_FALSE(c.record().strict) << k.source;
    }
    EXPECT_TRUE(FunctionCase("(function () { 'use strict'; });").record().strict);
    EXPECT_TRUE(FunctionCase("(function () { \"use strict\"; });").record().strict);
    // Two spaces make it an ordinary string statement: a directive has to be spelled exactly, with
    // either kind of quote.
    EXPECT_FALSE(FunctionCase("(function () { 'use  strict'; });").record().strict);
    // A function inside strict code is strict code too.
    const FunctionCase outer("(function () { 'use strict'; return function () {}; });");
    const Executable& inner_owner = outer.e();
    ASSERT_EQ(inner_owner.function_expressions().size(), 1u);
    EXPECT_TRUE(inner_owner.function_expressions()[0].strict);
    EXPECT_TRUE(outer.record().own_name_binding);
}

TEST(Functions, GeneratorsSuspendAfterTheirBindings) {
    const FunctionCase g("(function* g(a) { var v; });");
    const Names n = g.names();
    // The generator stops here once, with undefined, after its parameters are bound. Errors from
    // binding them therefore appear at the call itself and not at the first next(). An async
    // function runs on to its first await and has no such stop.
    const int yield = find_run(n, {"StoreConstant", "Yield"});
    ASSERT_GE(yield, 0) << g.listing();
    EXPECT_GT(yield, find_run(n, {"IteratorPop"})) << g.listing();
    EXPECT_EQ(count(FunctionCase("(async function () {});").names(), "Yield"), 0u);
}

TEST(Functions, BodiesAndArrows) {
    const FunctionCase after_return("(function () { return 1; f(); g(); });");
    EXPECT_EQ(count(after_return.names(), "EvaluateCall"), 0u) << after_return.listing();

    const Compiled arrow = script("(x => x * 2);");
    const Names an = arrow.nested_names(0, true);
    ASSERT_GE(an.size(), 2u);
    EXPECT_EQ(an.back(), "Return") << arrow.nested_listing(0, true);
    // An arrow with an expression body returns the value of that expression, so no constant may
    // come between the multiplication and the Return. The arrow with braces returns undefined and
    // does load one.
    EXPECT_NE(an[an.size() - 2], "StoreConstant") << arrow.nested_listing(0, true);
    const Compiled block = script("(x => { x; });");
    EXPECT_GE(find_run(block.nested_names(0, true), {"StoreConstant", "Return"}), 0);
    // An arrow has no arguments object of its own.
    EXPECT_EQ(
        count(script("(() => arguments);").nested_names(0, true), "CreateUnmappedArgumentsObject"),
        0u);

    // The environment requirement: `this` in an arrow needs the function
    // environment; a captured let needs bindings; a slot let needs nothing.
    EXPECT_EQ(FunctionCase("(function () { return () => this; });").e().executable_byte, 0u);
    EXPECT_EQ(FunctionCase("(function () { return this; });").e().executable_byte, 2u);
    EXPECT_EQ(FunctionCase("(function () { return new.target; });").e().executable_byte, 0u);
    const FunctionCase slot_let("(function () { let x = 1; return x; });");
    EXPECT_EQ(slot_let.e().executable_byte, 2u);
    EXPECT_EQ(count(slot_let.names(), "CreateMutableBinding"), 0u) << slot_let.listing();
    const FunctionCase captured("(function () { let x = 1; const y = 2; return () => x + y; });");
    EXPECT_EQ(captured.e().executable_byte, 1u);
    // Two bindings give 8 as the noted room; x is mutable and has 8, the const y adds the
    // immutable flag and has 9. The second number is the index of the name among the constants.
    EXPECT_NE(captured.listing().find("CreateBinding 8, 0 \"x\""), std::string::npos)
        << captured.listing();
    EXPECT_NE(captured.listing().find("CreateBinding 9, 1 \"y\""), std::string::npos)
        << captured.listing();
}

TEST(Functions, HoistedFunctionsAreMadeBeforeTheBody) {
    const FunctionCase c(
        "(function () { return g(); function g() { return 1; } function g() { return 2; } });");
    const Executable& e = c.e();
    ASSERT_EQ(e.function_expressions().size(), 1u) << c.listing();
    // The last declaration of the name wins.
    const std::string& text = c.c.text;
    // Finds the later declaration in the source, so the record can be tied to it by position. Two
    // functions of the same name would otherwise look alike.
    const uint32_t second = uint32_t(text.rfind("function g"));
    EXPECT_EQ(e.function_expressions()[0].source_start, second);
    const Names n = c.names();
    const int made = find_run(n, {"InstantiateOrdinaryFunctionExpression"});
    const int call = find_run(n, {"EvaluateCall"});
    // The call comes first in the source, yet the function has to exist by then, so its creation
    // is moved to the start of the body.
    ASSERT_GE(made, 0) << c.listing();
    EXPECT_LT(made, call);
    // A sloppy block's two declarations share one binding; the second wins.
    const Compiled block =
        function_body("{ function f() { return 1; } function f() { return 2; } f(); }");
    EXPECT_EQ(count(block.names(), "CreateMutableBinding"), 1u) << block.listing();
    EXPECT_GE(find_run(block.names(),
                       {"InstantiateOrdinaryFunctionExpression", "ResolveBinding", "PutValue"}),
              0)
        << block.listing();
}

// The slots reserved for kept captures are the leading LoadConstant
// undefined instructions of the inner function (which has no parameters),
// before the loop's own slot.
TEST(Functions, KeptCapturesForUnwrittenOuterBindingsReadInLoops) {
    // `kept` is how many outer names get a slot in the inner function. Keeping a copy is allowed
    // only if the outer binding can no longer change while the loop runs, which is what the
    // disqualifying rows are about.
    struct Case {
        const char* source;
        uint32_t kept;
    };
    const Case cases[] = {
        {"(function outer() { let n = 1; return function () { for (;;) use(n); }; });", 1},
        {"(function outer() { const n = 1; var v; return function () { while (x) use(n, v, n); }; "
         "});",
         2},
        {"(function outer(p) { return () => { for (const q of xs) use(p); }; });", 1},
        // A write anywhere disqualifies the binding.
        {"(function outer() { let n = 1; n = 2; return function () { for (;;) use(n); }; });", 0},
        // A read outside the loops is not collected, nor one in a nested function's loop.
        {"(function outer() { let n = 1; return function () { use(n); for (;;) {} }; });", 0},
        {"(function outer() { let n = 1; return function () { (() => { for (;;) use(n); }); }; });",
         0},
        // Top-level bindings never qualify.
        {"let n = 1; (function outer() { return function () { for (;;) use(n); }; });", 0},
        // A generator or async function keeps none; an outer var of a generator is not kept.
        {"(function outer() { let n = 1; return function* () { for (;;) use(n); }; });", 0},
        {"(function* outer() { var n = 1; return function () { for (;;) use(n); }; });", 0},
        {"(function* outer() { let n = 1; return function () { for (;;) use(n); }; });", 1},
        // A direct eval in between disables keeping.
        {"(function outer() { let n = 1; return function () { eval(''); for (;;) use(n); }; });",
         0},
        // At most eight.
        {"(function outer() { let a, b, c, d, e, f, g, h, i; return function () {"
         " for (;;) use(a, b, c, d, e, f, g, h, i); }; });",
         8},
    };
    for (const Case& k : cases) {
        const Compiled c = script(k.source);
        const Executable& outer = c.nested();
        // Each outer function holds exactly one closure, of either kind, so the choice of table in
        // the next statement is unambiguous.
        ASSERT_EQ(outer.function_expressions().size() + outer.arrow_function_expressions().size(),
                  1u)
            << k.source;
        const uint32_t handle = outer.function_expressions().empty()
                                    ? outer.arrow_function_expressions()[0].executable
                                    : outer.function_expressions()[0].executable;
        const Executable& inner = c.agent.executables[handle - 1];
        const Decoded d(inner);
        uint32_t leading = 0;
        // Counts reserved slots by their look: a pushed undefined at the very start. Another
        // constant, or another instruction, ends the count, so a normal body that starts with some
        // other push is not mistaken for a reservation.
        while (leading < d.ops.size() && d.ops[leading] == I::LoadConstant &&
               inner.code->constants[d.operand_of(int(leading))].is_undefined())
            ++leading;
        // A loop's own value slot starts right before its exception target.
        if (leading > 0 && leading < d.ops.size() && d.ops[leading] == I::PushExceptionJumpTarget)
            --leading;
        EXPECT_EQ(leading, k.kept) << k.source << "\n" << testing::disassemble(c.agent, inner);
    }
}

TEST(Functions, EnvironmentUseAndClosureScans) {
    struct Case {
        // A direct eval, also in parentheses, counts as using arguments from an arrow, since its
        // text might do so. A class field has its own `this` and does not count, but a computed
        // key is evaluated outside the class, so inside an arrow its `this` does. `closure` is
        // about the parameter list only.
        const char* source;
        bool needs_environment, uses_arguments, arguments_in_arrow, closure;
    };
    const Case cases[] = {
        {"function f() { return () => this; }", true, false, false, false},
        {"function f() { return this; }", false, false, false, false},
        {"function f() { return arguments.length; }", false, true, false, false},
        {"function f() { return () => arguments; }", false, true, true, false},
        {"function f() { function g() { return arguments; } }", false, false, false, false},
        {"function f() { (eval)('1'); }", false, true, true, false},
        {"function f() { obj.eval('1'); new eval(); }", false, false, false, false},
        {"function f() { return new.target; }", true, false, false, false},
        {"function f() { class C { x = this; [this.k] = 1; } }", false, false, false, false},
        {"function f() { return () => class C { [this.k] = 1; }; }", true, false, false, false},
        {"function f() { var arguments = 1; }", false, false, false, false},
        {"function f() { arguments = 1; }", false, true, false, false},
        {"function f(a = () => 1) {}", false, false, false, true},
        {"function f(a = 1, {b} = {}) {}", false, false, false, false},
        {"function f(a = { m() {} }) {}", false, false, false, true},
        {"function f(a = () => arguments) {}", false, true, true, true},
    };
    for (const Case& k : cases) {
        Arena arena;
        std::string text = k.source;
        js_parser::ParseResult parsed =
            js_parser::Parser::parse(js_parser::ParseRequest{{}, {}, arena, text, std::nullopt});
        ASSERT_TRUE(parsed.errors.empty()) << k.source;
        // The cast in the next line relies on the first statement being a function declaration, so
        // a different tag has to stop the test here.
        ASSERT_EQ(parsed.program.body[0].tag, js_ast::StatementTag::FunctionDeclaration);
        const js_ast::Function& f = *parsed.program.body[0].as<js_ast::Function>();
        const FunctionEnvironmentUse use = function_environment_use(f.params, f.body);
        EXPECT_EQ(use.needs_function_environment, k.needs_environment) << k.source;
        EXPECT_EQ(use.uses_arguments, k.uses_arguments) << k.source;
        EXPECT_EQ(use.arguments_in_arrow, k.arguments_in_arrow) << k.source;
        EXPECT_EQ(parameters_contain_closure(f.params), k.closure) << k.source;
    }
}

// Every function form compiles and passes the checker (the fixture runs it
// over the nested Executables too).
TEST(Functions, EveryFormCompilesAndChecks) {
    const char* cases[] = {
        "(function f(a, b) { var c = a; let d = b; { let e = c; } return c + d; });",
        "(function f(a, {b, c: [d]}, ...e) { return a + b + d + e.length; });",
        "(function f(a = 1, [b] = [], {c = a} = {}) { var a; var z; function a() {} return a + b + "
        "c; });",
        "(function f() { 'use strict'; eval('1'); arguments; });",
        "(function f(a) { eval('1'); var v; let w; });",
        "(function f(a = eval('1')) { var v; });",
        "(function* g(a) { let x = a; });",
        "(async function h(a) { await a; });",
        "(async function* i() {});",
        "var o = { m(a) { return a; }, get g() { return 1; }, set g(v) {} };",
        "x => x; async x => x; (a, b) => { return a + b; }; ({a}) => a; (...r) => r;",
        "(function f() { l1: l2: function g() {} return g; });",
        "(function f() { var arguments; return arguments; });",
        "(function f(x) { for (var i = 0; i < x; i++) { (function () { return i; }); } });",
        "(function outer() { const k = 1; return () => { while (true) use(k); }; });",
        "(function f() { arguments = 1; return arguments; });",
        "(function f(a, b) { return f(...arguments, a, b); });",
    };
    for (const char* source : cases) {
        const Compiled c = script(source);
        // The script and at least one function in it. A smaller number would mean that the
        // function had not been compiled and the checker had nothing nested to look at.
        EXPECT_GE(c.agent.executables.size(), 2u) << source;
        EXPECT_TRUE(compiled_without_error(c)) << source << "\n" << c.listing();
    }
}

// ---- classes
// ----------------------------------------------------------------------------------------

// The Executable of a class's constructor (its record in the top level).
const Executable& constructor_of(const Compiled& c, uint32_t i = 0) {
    // The constructor is the first function record of a class's code, even if methods stand before
    // it in the source: in the test of field code below, #m precedes the constructor and record 0
    // is still the constructor.
    return c.nested(i);
}

TEST(Classes, EveryFormCompilesAndChecks) {
    // Besides plain classes the rows cover derived ones with and without a constructor, null as
    // heritage, public, private and static elements, computed keys, static blocks, classes inside
    // keys, and spreads in super calls.
    const char* cases[] = {
        "(class {});",
        "(class A { constructor(a) { this.a = a; } m() {} static s() {} get g() { return 1; } set "
        "g(v) {} });",
        "(class extends B { constructor() { super(); } });",
        "(class extends null {});",
        "(class extends (null) {});",
        "(class C { x = 1; #y = 2; #m() {} constructor() {} has(o) { return o; } });",
        "(class B extends A { y = 2; constructor() { super(); } });",
        "(class C { static ['a' + 1] = 1; [k] = 2; });",
        "(class D { 1() {} 'two'() {} [three]() {} });",
        "(class E { x = () => new.target; constructor() {} });",
        "(class S { static x = 1; static { this.y = S.x + 1; var v; var v; let w = v; } });",
        "(class P { static #p = 1; #q; #m() {} get #a() { return 1; } set #a(v) {} static #s() {} "
        "});",
        "(class Q { static { function f() { return 1; } function f() { return 2; } f(); } });",
        "class K { m() { return K; } } new K();",
        "let D = class extends B {};",
        "x = { c: class {} };",
        "{ class L { static l = L; } }",
        "(class { [(class {}, 'm')]() {} });",
        "(class B extends (function () { return this; }) {});",
        "(class { m(...xs) { super.m(...xs); } });",
        "(class extends B { constructor(...a) { super(...a); } });",
    };
    for (const char* source : cases) {
        const Compiled c = script(source);
        EXPECT_TRUE(compiled_without_error(c)) << source << "\n" << c.listing();
        const Compiled f = function_body(source);
        EXPECT_TRUE(compiled_without_error(f)) << source << "\n" << f.listing();
    }
}

// The tables of the functions and classes a code creates are kept apart
// from its record, only when there are any; a copied record has tables of
// its own, which the collector's rewrites of one leave the other without.
TEST(Executables, NestedFunctionTablesAreHeldOnlyWhenMadeAndCopiedWhole) {
    struct Case {
        const char* source;
        size_t functions;
        size_t arrows;
        size_t classes;
    };
    // In the last row the method m is also a function record, so there are two functions for one
    // function expression.
    const Case cases[] = {
        {"1 + 2;", 0, 0, 0},
        {"(function () {});", 1, 0, 0},
        {"(() => 1);", 0, 1, 0},
        {"(class {});", 0, 0, 1},
        {"(class { m() {} }); (function () {}); (() => 1); (() => 2);", 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const Compiled compiled = script(c.source);
        const Executable& e = compiled.executable();
        EXPECT_EQ(e.function_expressions().size(), c.functions);
        EXPECT_EQ(e.arrow_function_expressions().size(), c.arrows);
        EXPECT_EQ(e.class_initializers().size(), c.classes);
        // Copies the whole record. With no nested functions the copy must hold no tables either;
        // otherwise held() gives tables that belong to the copy.
        Executable copy = e;
        const bool none = c.functions + c.arrows + c.classes == 0;
        EXPECT_EQ(copy.nested_functions.held() == nullptr, none);
        EXPECT_EQ(copy.function_expressions().size(), c.functions);
        EXPECT_EQ(copy.arrow_function_expressions().size(), c.arrows);
        EXPECT_EQ(copy.class_initializers().size(), c.classes);
        if (none) continue;
        NestedFunctionTables& theirs = *copy.nested_functions.held();
        // Renames everything in the copy to the integer 7, a name no source here can produce. If
        // the two records shared their tables, the originals would show the 7 as well.
        const Value seven = Value::integer(7);
        for (auto& f : theirs.function_expressions) f.name = seven;
        for (auto& f : theirs.arrow_function_expressions) f.name = seven;
        for (auto& k : theirs.class_initializers) k.name = seven;
        const auto is_seven = [&](Value v) { return uint64_t(v.word) == uint64_t(seven.word); };
        for (const auto& f : e.function_expressions()) EXPECT_FALSE(is_seven(f.name));
        for (const auto& f : e.arrow_function_expressions()) EXPECT_FALSE(is_seven(f.name));
        for (const auto& k : e.class_initializers()) EXPECT_FALSE(is_seven(k.name));
        // Moving must take the tables along: the count is read through the new owner, as the old
        // one is not to be used afterwards.
        const Executable moved = std::move(copy);
        EXPECT_EQ(moved.nested_functions.get().function_expressions.size(), c.functions);
    }
}

TEST(Classes, ScopeNameAndHeritage) {
    const Compiled anonymous = script("(class {});");
    // Even an anonymous class gets a scope for its heritage and elements, but no name binding and
    // no private environment, as it has nothing to put into them.
    const Names a = anonymous.names();
    EXPECT_GE(find_run(a, {"EnterDeclarativeEnvironment", "ObjectCreate", "LoadConstant",
                           "ClassDefineDefaultConstructor"}),
              0)
        << anonymous.listing();
    EXPECT_EQ(count(a, "CreateImmutableBinding"), 0u);
    EXPECT_EQ(count(a, "EnterPrivateEnvironment"), 0u);
    ASSERT_EQ(anonymous.executable().class_initializers().size(), 1u);
    EXPECT_FALSE(anonymous.executable().class_initializers()[0].derived);

    // extends null: no parent on the stack; extends (null) goes through the
    // checks and pushes the realm's Function.prototype as the parent.
    const Compiled null_heritage = script("(class C extends null {});");
    EXPECT_GE(
        find_run(null_heritage.names(), {"ObjectCreate", "StoreConstant", "ObjectSetPrototype"}),
        0);
    // `derived` is false for a literal null: the constructor behaves like that of a base class,
    // and only the prototype object has its own prototype set to null.
    EXPECT_FALSE(null_heritage.executable().class_initializers()[0].derived);
    const Compiled paren_null = script("(class C extends (null) {});");
    EXPECT_TRUE(paren_null.executable().class_initializers()[0].derived);
    // In parentheses the null counts as an expression like any other, so the code that tests the
    // heritage at run time is emitted, together with the message for a value that is not a
    // constructor.
    EXPECT_EQ(count(paren_null.names(), "IsConstructor"), 1u) << paren_null.listing();
    const auto& constants = paren_null.executable().code->constants;
    EXPECT_TRUE(std::any_of(constants.begin(), constants.end(), [](Value v) {
        return v.tag() == Tag::Object && v.heap_index() == testing::kTestFunctionPrototype;
    }));
    bool has_message = false;
    for (Value v : constants)
        if ((v.is_small_string() || v.is_heap_string()) &&
            string_value_text(paren_null.agent, v) == "class heritage is not a constructor")
            has_message = true;
    EXPECT_TRUE(has_message);

    // The inner name binding only when the class uses its own name.
    EXPECT_EQ(count(script("(class C { m() {} });").names(), "CreateImmutableBinding"), 0u);
    // The binding exists for code inside the class. A method that reads C is the reason to create
    // it, and it is initialised from a copy of the class, since the class itself is still needed
    // afterwards.
    const Compiled uses = script("(class C { m() { return C; } });");
    EXPECT_EQ(count(uses.names(), "CreateImmutableBinding"), 1u) << uses.listing();
    EXPECT_GE(
        find_run(uses.names(), {"StoreCopy", "ResolveBinding", "InitializeReferencedBinding"}), 0);

    // A name waiting in the result register is pushed before the heritage
    // and moved above the parent.
    const Compiled named = function_body("let D = class extends B {};");
    EXPECT_GE(
        find_run(named.names(), {"Store", "Swap", "Load", "Swap", "ClassDefineDefaultConstructor"}),
        0)
        << named.listing();

    // The default constructor of the outer class is its own entry.
    const Compiled nested = script("(class A { [(class {}, 'm')]() {} });");
    const Decoded d(nested.executable());
    int last = -1;
    for (int i = 0; i < int(d.ops.size()); ++i)
        if (d.ops[size_t(i)] == I::ClassDefineDefaultConstructor) last = i;
    ASSERT_GE(last, 0);
    // The outer constructor is defined before the computed keys of its members run. So the first
    // such instruction in the stream belongs to the outer class, and its entry must be 0 although
    // the inner class is completed earlier.
    EXPECT_EQ(d.operand_of(d.index_of(I::ClassDefineDefaultConstructor)), 0u);
    EXPECT_EQ(nested.executable().class_initializers().size(), 2u);

    // Class code is strict, and the context is not strict after it.
    const Compiled strict =
        script("(class B extends (function () { return this; }) {}); (function () {});");
    ASSERT_EQ(strict.executable().function_expressions().size(), 2u);
    // The function in the heritage is already class code and thus strict. The second function
    // follows the class, and the strictness must have been switched off again by then.
    EXPECT_TRUE(strict.executable().function_expressions()[0].strict);
    EXPECT_FALSE(strict.executable().function_expressions()[1].strict);
}

TEST(Classes, PrivateNamesAndMethods) {
    const Compiled c =
        script("(class C { #x; get #y() { return 1; } set #y(v) {} m() {} static s() {} });");
    const Decoded d(c.executable());
    const int env = d.index_of(I::EnterPrivateEnvironment);
    ASSERT_GE(env, 0) << c.listing();
    // Two private names, #x and #y: the getter and the setter share one.
    EXPECT_EQ(d.operand_of(env), 2u);
    EXPECT_EQ(count(c.names(), "ClassDefinePrivateMethod"), 2u);
    EXPECT_EQ(count(c.names(), "ClassDefinePrivateProperty"), 1u);
    EXPECT_EQ(count(c.names(), "ObjectDefineMethod"), 2u);
    EXPECT_EQ(count(c.names(), "ExitPrivateEnvironment"), 1u);
    // Getter and setter flags.
    const int first = d.index_of(I::ClassDefinePrivateMethod);
    const int second = d.index_of(I::ClassDefinePrivateMethod, first + 1);
    // The flag is 1 for the getter and 2 for the setter, in source order, so the two definitions
    // of #y can be joined into one accessor.
    EXPECT_EQ(d.operand_of(first, 1), 1u);
    EXPECT_EQ(d.operand_of(second, 1), 2u);
    // Class methods are not enumerable; a method on F swaps F to the top.
    EXPECT_EQ(d.operand_of(d.index_of(I::ObjectDefineMethod), 1), 0u);
    EXPECT_GE(count(c.names(), "Swap"), 1u);

    // Members and `#x in o` look the name up by the description the class
    // declared it with.
    const Compiled uses = script("(class C { #x; static has(o) { return #x in o && o.#x; } });");
    const Executable& has = uses.nested();
    const Decoded dh(has);
    std::vector<std::string> looked_up;
    // Collects the names of all private lookups in the method, in order. Both the `in` test and
    // the read must ask for "#x", including the hash, because that is the text under which the
    // class declares it.
    for (size_t i = 0; i < dh.ops.size(); ++i)
        if (dh.ops[i] == I::MakePrivateReference)
            looked_up.push_back(
                string_value_text(uses.agent, has.code->constants[dh.operand_of(int(i))]));
    EXPECT_EQ(looked_up, (std::vector<std::string>{"#x", "#x"})) << uses.nested_listing();
    EXPECT_GE(
        find_run(testing::instruction_names(has), {"MakePrivateReference", "HasPrivateElement"}),
        0);
    const Decoded dd(uses.executable());
    const int declared = dd.index_of(I::ClassDefinePrivateProperty);
    ASSERT_GE(declared, 0);
    EXPECT_EQ(
        string_value_text(uses.agent, uses.executable().code->constants[dd.operand_of(declared)]),
        "#x");

    // A static private field's position follows the instance private elements.
    const Compiled statics = script("(class B { static #p = 1; #q; #m() {} });");
    const Decoded ds(statics.executable());
    const int value = ds.index_of(I::ClassInitializePrivateValue);
    ASSERT_GE(value, 0) << statics.listing();
    // The instance elements #q and #m take the positions 0 and 1, so the static #p comes to 2
    // although it is first in the source.
    EXPECT_EQ(ds.operand_of(value), 2u);
}

TEST(Classes, FieldsAndTheConstructorsCode) {
    // A base class with a constructor: the field code starts the constructor.
    const Compiled base = script("(class A { x = 1; #y = 2; #m() {} constructor() { f(); } });");
    // The constructor begins by initialising the instance: private methods first, then the public
    // x, then the private #y. Only after that does the written body run, so f() already sees a
    // complete object.
    const Names n = testing::instruction_names(constructor_of(base));
    EXPECT_GE(find_run(n, {"ResolveThisBinding", "Load", "ClassInitializePrivateElements"}), 0)
        << base.nested_listing();
    EXPECT_GE(find_run(n, {"LoadConstant", "StoreConstant", "ObjectDefineProperty"}), 0)
        << base.nested_listing();
    EXPECT_GE(find_run(n, {"StoreConstant", "ClassInitializePrivateValue", "Store"}), 0)
        << base.nested_listing();
    EXPECT_GT(find_run(n, {"EvaluateCall"}), find_run(n, {"ClassInitializePrivateValue"}));
    // 0 means that the constructor carries no separate field code, as the code is part of its own
    // body.
    EXPECT_EQ(constructor_of(base).executable_word, 0u);

    // A derived class: the field code is an Executable of its own that the
    // constructor's Executable carries.
    const Compiled derived = script("(class B extends A { y = 2; constructor() { super(); } });");
    const Executable& ctor = derived.nested();
    // In a derived class `this` does not exist until super() returns. The fields cannot be set at
    // the start, so their code is an Executable of its own, to be run at that later point, and the
    // constructor's code contains none of it.
    ASSERT_NE(ctor.executable_word, 0u);
    const Names fields =
        testing::instruction_names(derived.agent.executables[ctor.executable_word - 1]);
    EXPECT_GE(find_run(fields, {"ResolveThisBinding", "Load"}), 0);
    EXPECT_EQ(count(fields, "ObjectDefineProperty"), 1u);
    EXPECT_EQ(count(testing::instruction_names(ctor), "ObjectDefineProperty"), 0u);

    // Without a constructor the class entry holds the field code.
    const Compiled plain = script("(class { x = 1; });");
    ASSERT_EQ(plain.executable().class_initializers().size(), 1u);
    // A class without a written constructor has no body into which the field code could go, so the
    // class record holds its handle. The method-only class in the next line has no fields and
    // keeps 0.
    EXPECT_NE(plain.executable().class_initializers()[0].field_initializers, 0u);
    EXPECT_EQ(script("(class { m() {} });").executable().class_initializers()[0].field_initializers,
              0u);

    // Computed field keys are evaluated once, into hidden bindings, in order.
    const Compiled keys = script("(class C { static ['a' + 1] = 1; [k] = 2; });");
    std::vector<std::string> hidden;
    const Decoded dk(keys.executable());
    for (size_t i = 0; i < dk.ops.size(); ++i)
        if (dk.ops[i] == I::CreateImmutableBinding)
            hidden.push_back(string_value_text(
                keys.agent, keys.executable().code->constants[dk.operand_of(int(i))]));
    // Both names begin with a caret, which cannot occur in an identifier, so they do not collide
    // with names in the source. The static key is evaluated first here because it is written
    // first.
    EXPECT_EQ(hidden, (std::vector<std::string>{"^0", "^1"})) << keys.listing();

    // A numeric key is compiled as a literal, not loaded as text.
    const Compiled numeric = script("(class D { 1() {} });");
    const auto& numeric_constants = numeric.executable().code->constants;
    EXPECT_TRUE(std::any_of(numeric_constants.begin(), numeric_constants.end(), [](Value v) {
        return v.tag() == Tag::Integer && v.signed_payload() == 1;
    })) << numeric.listing();
    EXPECT_EQ(count(numeric.names(), "ObjectDefineMethod"), 1u);

    // new.target in a field initializer gives the constructor a function environment.
    const Compiled environment = script("(class E { x = () => new.target; constructor() {} });");
    // The arrow in the initialiser reads new.target, and since field code runs inside the
    // constructor, it is the constructor that needs the function environment. The field in the
    // next line leaves it at 2.
    EXPECT_EQ(environment.nested().executable_byte, 0u) << environment.nested_listing();
    EXPECT_EQ(script("(class E { x = 1; constructor() {} });").nested().executable_byte, 2u);

    // Auto-accessors and TypeScript-only modifiers are refused.
    EXPECT_FALSE(compiled_without_error(script("(class F { accessor a; });")));
    // Counts the sources that get past the parser. If the parser started to refuse them all, the
    // loop would pass without testing the compiler, which the check after it prevents.
    uint32_t reached = 0;
    for (const char* source :
         {"(class { public x = 1; });", "(class { readonly x = 1; });", "(class { x?; });",
          "(class { m?() {} });", "(class { x!; });", "(class { private m() {} });",
          "(class { override m() {} });", "(class { protected static s = 1; });"}) {
        Arena arena;
        std::string text = source;
        js_parser::ParseResult parsed =
            js_parser::Parser::parse(js_parser::ParseRequest{{}, {}, arena, text, std::nullopt});
        if (!parsed.errors.empty()) continue;  // the parser refused it already
        ++reached;
        js_semantic::SemanticResult semantic =
            js_semantic::SemanticBuilder::build({}, parsed.program);
        Agent agent;
        TestServices services;
        const uint32_t h = compile_script(agent, services.table(), parsed.program, semantic);
        const Executable& e = agent.executables[h - 1];
        EXPECT_EQ(testing::instruction_names(e), (Names{"StoreConstant", "ThrowError"})) << source;
    }
    // The parser takes most of them in JavaScript; the compiler refuses those.
    EXPECT_GE(reached, 4u);
}

TEST(Classes, FieldNamesAndStaticElements) {
    const Compiled named =
        script("(class C { x = () => 1; #p = function () {}; y = function named() {}; });");
    const Executable& fields =
        named.agent.executables[named.executable().class_initializers()[0].field_initializers - 1];
    ASSERT_EQ(fields.arrow_function_expressions().size(), 1u);
    // A public field has its key on the stack for the later definition, so the arrow takes its
    // name from there. The private field's function gets "#p" through the result register, and a
    // function with a name of its own needs neither.
    EXPECT_EQ(fields.arrow_function_expressions()[0].naming, NamedEvaluationName::OnStackTop);
    ASSERT_EQ(fields.function_expressions().size(), 2u);
    EXPECT_EQ(fields.function_expressions()[0].naming, NamedEvaluationName::InResultRegister);
    EXPECT_EQ(fields.function_expressions()[1].naming, NamedEvaluationName::None);
    bool hash_name = false;
    for (Value v : fields.code->constants)
        if ((v.is_small_string() || v.is_heap_string()) &&
            string_value_text(named.agent, v) == "#p")
            hash_name = true;
    EXPECT_TRUE(hash_name);

    const Compiled statics = script("(class A { static x = 1; static { this.y = A.x + 1; } });");
    const Names s = statics.names();
    const int enter = find_run(s, {"EnterClassStaticElementEnvironment"});
    // Static elements run after the class exists, in an environment where `this` is the class. A
    // class with instance fields only does not enter it, as the last check of this group shows.
    ASSERT_GE(enter, 0) << statics.listing();
    EXPECT_GT(find_run(s, {"ObjectDefineProperty"}), enter);
    EXPECT_GE(find_run(s, {"ExitVariableEnvironment", "ExitDeclarativeEnvironment"}), 0);
    EXPECT_EQ(count(script("(class { x = 1; });").names(), "EnterClassStaticElementEnvironment"),
              0u);

    // var v twice is instantiated once (one binding each for v and f); of two
    // functions f the second is kept.
    const Compiled block =
        script("(class { static { var v; var v; (() => v); function f() {} function f() {} } });");
    EXPECT_EQ(count(block.names(), "CreateMutableBinding"), 2u) << block.listing();
    EXPECT_EQ(block.executable().function_expressions().size(), 1u);
    // Functions of a static block are strict in sloppy scripts.
    const Compiled strict = script("(class { static { function f() {} (() => 1); } });");
    ASSERT_EQ(strict.executable().function_expressions().size(), 1u);
    EXPECT_TRUE(strict.executable().function_expressions()[0].strict);
    ASSERT_EQ(strict.executable().arrow_function_expressions().size(), 1u);
    EXPECT_TRUE(strict.executable().arrow_function_expressions()[0].strict);
}

TEST(Classes, DeclarationsAndExports) {
    const Compiled decl = function_body("class K {} new K();");
    EXPECT_GE(find_run(decl.names(), {"ExitDeclarativeEnvironment", "LoadCopy"}), 0)
        << decl.listing();

    // `run` is a piece of code that must occur in the module's body. For the hoisted function,
    // that is no more than the Return.
    struct Case {
        const char* source;
        Names run;
    };
    const Case cases[] = {
        {"export default 42;", {"StoreConstant", "ResolveBinding", "InitializeReferencedBinding"}},
        // Hoisted: the module's linking makes and binds it, the body nothing.
        {"export default function () {}", {"Return"}},
        {"export default (class {});", {"ResolveBinding", "InitializeReferencedBinding"}},
        {"export default class C {}", {"ResolveBinding", "InitializeReferencedBinding"}},
        {"export const x = 1;", {"StoreConstant"}},
    };
    for (const Case& k : cases) {
        Arena arena;
        std::string text = k.source;
        js_parser::SourceType type;
        // export is accepted in module code only, so the source type has to be set before parsing.
        type.module_kind = js_parser::ModuleKind::Module;
        js_parser::ParseResult parsed =
            js_parser::Parser::parse(js_parser::ParseRequest{{}, type, arena, text, std::nullopt});
        ASSERT_TRUE(parsed.errors.empty()) << k.source;
        js_semantic::SemanticResult semantic =
            js_semantic::SemanticBuilder::build({}, parsed.program);
        Agent agent;
        TestServices services;
        const uint32_t h = compile_script(agent, services.table(), parsed.program, semantic);
        if (auto err = testing::check_executable_tree(agent, h))
            ADD_FAILURE() << k.source << ": " << *err;
        const Executable& e = agent.executables[h - 1];
        EXPECT_GE(find_run(testing::instruction_names(e), k.run), 0)
            << k.source << "\n"
            << testing::disassemble(agent, e);
        // The function must not be among the body's records either: making it here as well would
        // give a second function object besides the one from linking.
        if (std::string_view(k.source).starts_with("export default function")) {
            EXPECT_TRUE(e.function_expressions().empty()) << k.source;
        }
    }
    Arena arena;
    std::string text = "export { a, b as c } from 'n'; export * from 'm';";
    js_parser::SourceType type;
    type.module_kind = js_parser::ModuleKind::Module;
    js_parser::ParseResult parsed =
        js_parser::Parser::parse(js_parser::ParseRequest{{}, type, arena, text, std::nullopt});
    ASSERT_TRUE(parsed.errors.empty());
    js_semantic::SemanticResult semantic = js_semantic::SemanticBuilder::build({}, parsed.program);
    Agent agent;
    TestServices services;
    const Executable& e =
        agent.executables[compile_script(agent, services.table(), parsed.program, semantic) - 1];
    // Re-exported names are connected between the modules themselves. The body resolves none of
    // them, and in particular a and b are not local names.
    EXPECT_EQ(count(testing::instruction_names(e), "ResolveBinding"), 0u)
        << testing::disassemble(agent, e);
}

// A pattern catch parameter redeclared by a var of its body is an early
// error that fails the whole compilation; a simple one may be redeclared by
// any var, a for-of head's too.
TEST(Statements, CatchParameterRedeclaredByVar) {
    struct Case {
        const char* source;
        bool error;
    };
    // An array or object pattern makes the parameter's names strict about redeclaration, however
    // deep the var is nested in blocks or loop heads. A function inside the catch block has var
    // names of its own, so the last but one row is no conflict.
    const Case cases[] = {
        {"try {} catch ([e]) { var e; }", true},
        {"try {} catch ({e}) { for (var e in x); }", true},
        {"try {} catch ({a: [e]}) { { for (var e of x) {} } }", true},
        {"try {} catch (e) { for (var e of x); }", false},
        {"try {} catch (e) { { for (var e of x) {} } }", false},
        {"try {} catch (e) { var e; }", false},
        {"try {} catch (e) { for (var e in x); }", false},
        {"try {} catch (e) { for (var e; ;) break; }", false},
        {"try {} catch (e) { (function () { for (var e of x); }); }", false},
        {"try {} catch (e) { for (var f of x); }", false},
    };
    for (const Case& k : cases) {
        const Compiled c = script(k.source);
        // Both the shape of the code and the message are compared, so that some other compile
        // error could not pass for this one.
        const bool throws =
            c.names() == Names{"StoreConstant", "ThrowError"} &&
            c.first_constant_text() == "Identifier has already been declared as a catch parameter";
        EXPECT_EQ(throws, k.error) << k.source << "\n" << c.listing();
        // Like a capacity error, this early error is reported on the agent, because the script
        // must not start at all.
        EXPECT_EQ(c.agent.pending_compile_error.has_value(), k.error) << k.source;
    }
}

// ---- yield -------------------------------------------------------------------------------

namespace {

// The byte offset of the instruction at `index` in the list of names.
uint32_t offset_of(const Executable& e, int index) {
    // Adds up the lengths of the instructions before `index`. An index equal to the number of
    // instructions gives the end of the code, which a jump over the last one may need; a larger
    // index must not be passed.
    uint32_t at = 0;
    for (int i = 0; i < index; ++i) at += instruction_length(Instruction(e.code_begin()[at]));
    return at;
}

uint32_t target_of(const Executable& e, int index) {
    // The target is the first operand, four bytes with the lowest first, directly behind the
    // opcode.
    const uint8_t* p = e.code_begin() + offset_of(e, index) + 1;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool has_constant(const Compiled& c, std::string_view text) {
    // Looks at the first nested function, since that is where the generator's constants are; the
    // script around it has its own table.
    for (const Value& v : c.nested().code->constants)
        if (v.is_string() && string_value_text(c.agent, v) == text) return true;
    return false;
}

}  // namespace

TEST(Yield, PlainYieldSuspendsThenJumpsOverItsReturnPath) {
    struct Case {
        const char* source;
        Names run;  // from the yielded value to the label after the return path
    };
    const Case cases[] = {
        {"(function* () { yield; });", {"StoreConstant", "YieldValue", "Jump", "Return"}},
        {"(function* (a) { return yield a; });",
         {"GetValueFromIndex", "YieldValue", "Jump", "Return"}},
        // The operand and the returned value are awaited.
        {"(async function* () { yield 1; });",
         {"StoreConstant", "Await", "Yield", "Jump", "Await", "Return"}},
    };
    for (const Case& k : cases) {
        const FunctionCase c(k.source);
        const Names n = c.names();
        const int at = find_run(n, k.run);
        ASSERT_GE(at, 0) << k.source << "\n" << c.listing();
        // The run ends with Return, or with Await and Return in an async generator, and the Jump
        // stands right before that. So it is the second or the third name from the end: in the
        // async run of six names, at + 3.
        const int jump = at + int(k.run.size()) - (k.run[k.run.size() - 2] == "Await" ? 3 : 2);
        ASSERT_EQ(n[size_t(jump)], "Jump") << k.source;
        // A next resumption lands behind the return path.
        EXPECT_EQ(target_of(c.e(), jump), offset_of(c.e(), at + int(k.run.size())))
            << k.source << "\n"
            << c.listing();
    }
}

TEST(Yield, ReturnResumptionRunsTheFinallyBlock) {
    const FunctionCase c("(function* () { try { yield 1; } finally { f(); } });");
    const Names n = c.names();
    const int y = find_run(n, {"YieldValue", "Jump"});
    ASSERT_GE(y, 0) << c.listing();
    // The return path leaves the try block for its finally code instead of returning at once.
    EXPECT_NE(n[size_t(y) + 2], "Return") << c.listing();
    EXPECT_GE(count(n, "EvaluateCall"), 2u) << c.listing();
}

TEST(Yield, DelegatingYieldDrivesTheInnerIterator) {
    struct Case {
        const char* source;
        Names next_path;
        Names return_path;
        Names throw_path;
    };
    const Case cases[] = {
        {"(function* (g) { yield* g; });",
         {"GetIteratorSync", "PushExceptionJumpTarget", "StoreConstant", "Jump",
          "PopExceptionJumpTarget", "IteratorCallNextMethod", "IteratorComplete",
          "PushExceptionJumpTarget", "Yield", "Jump"},
         {"PopExceptionJumpTarget", "IteratorReturn", "IteratorComplete", "Jump",
          "PopExceptionJumpTarget", "IteratorPop", "Return"},
         {"IteratorThrow", "Jump", "IteratorClose", "PopExceptionJumpTarget", "IteratorPop",
          "StoreConstant", "ThrowError", "IteratorPop", "Throw", "PopExceptionJumpTarget",
          "IteratorPop"}},
        {"(async function* (g) { yield* g; });",
         {"GetIteratorAsync", "PushExceptionJumpTarget", "StoreConstant", "Jump",
          "PopExceptionJumpTarget", "IteratorCallNextMethod", "Await", "IteratorComplete",
          "IteratorValue", "PushExceptionJumpTarget", "Yield", "Jump"},
         {"PopExceptionJumpTarget", "IteratorReturn", "Await", "IteratorComplete", "Jump", "Await",
          "PopExceptionJumpTarget", "IteratorPop", "Return"},
         {"IteratorThrow", "Jump", "AsyncIteratorClose", "VerifyIsObject", "Store",
          "PopExceptionJumpTarget", "IteratorPop", "StoreConstant", "ThrowError", "IteratorPop",
          "Throw", "PopExceptionJumpTarget", "IteratorPop"}},
    };
    for (const Case& k : cases) {
        const FunctionCase c(k.source);
        const Names n = c.names();
        const int next = find_run(n, k.next_path);
        const int ret = find_run(n, k.return_path);
        const int thr = find_run(n, k.throw_path);
        ASSERT_GE(next, 0) << k.source << "\n" << c.listing();
        // The three runs must follow each other without a gap. All offsets calculated below rest
        // on that, since they count instructions from the start of a run.
        ASSERT_EQ(ret, next + int(k.next_path.size())) << k.source << "\n" << c.listing();
        ASSERT_EQ(thr, ret + int(k.return_path.size())) << k.source << "\n" << c.listing();
        const Executable& e = c.e();
        // The fourth instruction is the Jump that enters the loop. Behind it is the loop head,
        // which removes the handler of the previous yield.
        const int first_jump = next + 3;
        const int loop = first_jump + 1;
        // The first value goes straight to next; a next resumption goes back to the loop head.
        EXPECT_EQ(target_of(e, first_jump), offset_of(e, loop + 1)) << c.listing();
        EXPECT_EQ(target_of(e, next + int(k.next_path.size()) - 1), offset_of(e, loop))
            << c.listing();
        // A thrown resumption reaches the throw path; a result of throw() is handled like one of
        // next.
        const int yield_target = next + int(k.next_path.size()) - 3;
        EXPECT_EQ(target_of(e, yield_target), offset_of(e, thr)) << c.listing();
        // The result of the inner throw() enters the loop behind the call of next, at the Await in
        // the async form and at IteratorComplete otherwise, and is then treated like any other
        // result.
        EXPECT_EQ(target_of(e, thr + 1), offset_of(e, loop + 2)) << c.listing();
        // A return() result that is not done is yielded again.
        const bool async = k.return_path.size() == 9;
        const int again = ret + (async ? 4 : 3);
        EXPECT_EQ(n[size_t(again)], "Jump");
        // The result goes back to be yielded, behind the test for done that was already made. The
        // async form re-enters one step further on, at IteratorValue, as its loop also contains an
        // Await.
        EXPECT_EQ(target_of(e, again), offset_of(e, loop + (async ? 4 : 3))) << c.listing();
        // The outer handler pops the iterator and rethrows; done leaves with its value.
        EXPECT_EQ(target_of(e, next + 1), offset_of(e, thr + int(k.throw_path.size()) - 4))
            << c.listing();
        // IteratorComplete carries the target for a finished inner iterator. It skips the error
        // pair and lands on the last two instructions, which clean up and leave the final value as
        // the result of the yield* expression.
        EXPECT_EQ(target_of(e, loop + (async ? 3 : 2)),
                  offset_of(e, thr + int(k.throw_path.size()) - 2))
            << c.listing();
        // If the inner iterator has no throw method, it is closed and this error is thrown, so the
        // caller's own exception is not the one that surfaces.
        EXPECT_TRUE(has_constant(c.c, "iterator does not have a throw method")) << k.source;
    }
}

}  // namespace
}  // namespace korva::bytecode
