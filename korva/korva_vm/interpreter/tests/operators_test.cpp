// The operators as the loop runs them: the in-loop Integer paths, the
// attempts on numbers and primitives, and the general executors with their
// conversions and errors, over hand-made instruction sequences.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "korva/big_integer/big_integer.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/interpreter/tests/code_builder.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_values.h"
#include "korva/korva_vm/object/proxy.h"
#include "korva/korva_vm/object/tests/object_fixture.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/env/reference.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/primitive_operators.h"

namespace korva {
namespace {

using I = bytecode::Instruction;
using testing_code::Code;

// Runs small hand-written instruction sequences on an agent with the interpreter installed. A test
// builds a Code, run installs it with its constants and starts a fresh Vm, and ok or thrown turns
// the outcome into something to compare. The Vm stays in the fixture afterwards, so a test can
// also look at the stack and registers the code left behind.
struct OperatorsTest : object_testing::ObjectFixture {
    OperatorsTest() { install_interpreter(agent); }

    // The u16 operand of a constant instruction is a position in this vector, so the order of
    // constants must match the operands written in the Code.
    uint32_t install(const Code& c, std::vector<Value> constants) {
        testing_code::CodeTables tables;
        tables.constants = std::move(constants);
        return testing_code::install_code(agent, c.bytes, std::move(tables));
    }

    // The values in stack are pushed in order before the code starts, so the first is slot 0 for
    // the instructions that name a slot. A new Vm replaces the previous one, which means that
    // stack checks must be made before the next run.
    ExecutionResult run(const Code& c, std::vector<Value> constants,
                        std::vector<Value> stack = {}) {
        uint32_t exe = install(c, std::move(constants));
        vm = Vm::create(agent);
        for (Value v : stack) vm.stack.push_back(v);
        return Vm::run(agent, vm, exe);
    }

    // left OP right through the plain instruction.
    ExecutionResult binary(I op, Value left, Value right) {
        // The left value goes through the result register and Load pushes it onto the stack; the
        // right value then stays in the result register. The operator takes its operands from
        // these two places, and Return hands back what it leaves in the register.
        Code c;
        c.op(I::StoreConstant).u16(0).op(I::Load).op(I::StoreConstant).u16(1).op(op).op(I::Return);
        return run(c, {left, right});
    }

    // A failure is reported but not fatal. If the code threw, the message of the error is printed
    // and the thrown value is what the caller gets.
    Value ok(const ExecutionResult& r) {
        EXPECT_EQ(r.kind, ExecutionResultKind::Return)
            << (r.kind == ExecutionResultKind::Throw ? thrown(r) : "");
        return r.value;
    }
    // Code that did not throw yields a marker text, so comparing with an expected message fails
    // with a readable difference.
    std::string thrown(const ExecutionResult& r) {
        if (r.kind != ExecutionResultKind::Throw) return "<no throw>";
        return error_message(agent, r.value);
    }
    double number(Value v) {
        EXPECT_TRUE(v.is_number());
        return Number::to_f64(agent, v);
    }
    Value big(int64_t v) { return BigInt::from_i64(agent, v); }
    // Gives x * 2^n, for values that an int64_t cannot hold: big_shift(1, 64) is
    // 18446744073709551616.
    Value big_shift(int64_t x, uint64_t n) {
        return BigInt::from_bigint(agent,
                                   big_integer::shl(big_integer::BigInteger::from_i64(x), n));
    }
    // A handle made from the tag and a fixed index, with no symbol created here. The tests use it
    // where being a Symbol is what counts: conversions that must throw, typeof and truthiness.
    Value symbol() { return Value::heap(Tag::Symbol, 1); }
    std::string big_text(Value v) { return BigInt::to_bigint(agent, v).to_string(); }

    // State of the latest run, kept for checks after it returns.
    Vm vm;
};

Value n(double d, Agent& agent) {
    return Number::from_f64(agent, d);
}

// A result has to be right in value, in sign and in representation. Integer reaches up to 2^53 -
// 1, so 9007199254740990 + 1 is an Integer while one more is not, and 3 ** 33 is one while 2 ** 60
// is not. Negative zero cannot be an Integer, hence false for -3 * 0 and -4 % 2. Shift counts use
// their low five bits: 32 acts as 0, and -1 acts as 31, so 1 << -1 is -2147483648.
TEST_F(OperatorsTest, NumberOperatorsKeepTheCanonicalForms) {
    const double inf = INFINITY;
    struct Case {
        I op;
        double left, right, expected;
        bool integer;  // the result is an Integer
    } cases[] = {
        {I::ApplyAdditionBinaryOperator, 9007199254740991.0, 1, 9007199254740992.0, false},
        {I::ApplyAdditionBinaryOperator, 9007199254740990.0, 1, 9007199254740991.0, true},
        {I::ApplyAdditionBinaryOperator, 0.5, 0.5, 1, true},
        {I::ApplyMultiplicationBinaryOperator, -3, 0, -0.0, false},
        {I::ApplyMultiplicationBinaryOperator, 0, 5, 0, true},
        {I::ApplyDivisionBinaryOperator, 0, -5, -0.0, false},
        {I::ApplyDivisionBinaryOperator, 5, 0, inf, false},
        {I::ApplyDivisionBinaryOperator, 8, 2, 4, true},
        {I::ApplyRemainderBinaryOperator, -7, 2, -1, true},
        {I::ApplyRemainderBinaryOperator, 7, -2, 1, true},
        {I::ApplyRemainderBinaryOperator, -4, 2, -0.0, false},
        {I::ApplyShiftLeftBinaryOperator, 1, 31, -2147483648.0, true},
        {I::ApplyShiftLeftBinaryOperator, 1, 32, 1, true},
        {I::ApplyShiftLeftBinaryOperator, 1, -1, -2147483648.0, true},
        {I::ApplyShiftRightZeroFillBinaryOperator, -1, 0, 4294967295.0, true},
        {I::ApplyShiftRightBinaryOperator, -1, 31, -1, true},
        {I::ApplyBitwiseORBinaryOperator, 4294967296.0, 0, 0, true},
        {I::ApplyBitwiseAndBinaryOperator, 1.5, 3, 1, true},
        {I::ApplyExponentialBinaryOperator, 2, 53, 9007199254740992.0, false},
        {I::ApplyExponentialBinaryOperator, 2, -1, 0.5, false},
        {I::ApplyExponentialBinaryOperator, 0, 0, 1, true},
        {I::ApplyExponentialBinaryOperator, NAN, 0, 1, true},
        {I::ApplyExponentialBinaryOperator, -0.0, -1, -inf, false},
        {I::ApplySubtractionBinaryOperator, 0.1, 0.3, 0.1 - 0.3, false},
        {I::ApplyExponentialBinaryOperator, 3, 33, 5559060566555523.0, true},
        {I::ApplyExponentialBinaryOperator, -3, 3, -27, true},
        {I::ApplyExponentialBinaryOperator, 2, 60, 1152921504606846976.0, false},
    };
    for (const Case& c : cases) {
        Value v = ok(binary(c.op, n(c.left, agent), n(c.right, agent)));
        double d = number(v);
        // Comparing doubles treats 0 and -0 as equal, so this check alone would accept 0 for -3 *
        // 0. The sign bit is compared separately for that reason.
        EXPECT_EQ(d, c.expected) << bytecode::instruction_name(c.op) << " " << c.left << ", "
                                 << c.right;
        EXPECT_EQ(std::signbit(d), std::signbit(c.expected)) << bytecode::instruction_name(c.op);
        EXPECT_EQ(v.tag() == Tag::Integer, c.integer)
            << bytecode::instruction_name(c.op) << " " << c.left;
    }
    // These two stand outside the table because NaN is unequal to itself and would fail the
    // comparison there. 1 ** Infinity is NaN in JavaScript, although the C library's pow returns 1
    // for it.
    for (auto [l, r] : {std::pair{-8.0, 1.0 / 3}, std::pair{1.0, inf}}) {
        Value v = ok(binary(I::ApplyExponentialBinaryOperator, n(l, agent), n(r, agent)));
        EXPECT_TRUE(std::isnan(number(v)));
    }
}

// One program chains the fused instructions and leaves their results on the stack. The first
// argument of operator_word is a slot and the second selects the operator: 0 adds and 3 divides.
TEST_F(OperatorsTest, FusedFormsComputeWhatTheirSequencesCompute) {
    // slots 8, 7, 0; x / 2 with the constant form, the index forms, the
    // push flag, and the move into a slot.
    const uint16_t divide = bytecode::operator_word(0, 3);
    const uint16_t divide_slot1 = bytecode::operator_word(1, 3);
    const uint16_t divide_slot2 = bytecode::operator_word(2, 3);
    Code c;
    c.op(I::GetValueFromIndex)
        .u16(0)
        .op(I::ApplyBinaryOperatorWithConstant)
        .u16(0)
        .u16(divide);  // 8 / 2
    c.op(I::Load);
    // Reads slot 1 directly, without loading it first: 7 / 2 is 3.5, which Load then pushes as
    // stack entry 4.
    c.op(I::ApplyBinaryOperatorToIndexWithConstant).u16(divide_slot1).u16(0);  // 7 / 2
    c.op(I::Load);
    // 0 / -5 pushed, then (-0) + 1 moved into slot 1.
    c.op(I::StoreConstant)
        .u16(1)
        .op(I::ApplyBinaryOperatorToIndexWithResult)
        .u16(uint16_t(divide_slot2 | 0x0800))
        .u16(0);
    // The register now holds 1 and the -0 lies on top of the stack. This instruction takes the
    // pushed value as its left operand, adds 1 and writes the sum to slot 1, over the 7 that was
    // read earlier. Moving it ahead of the division of slot 1 would change that quotient.
    c.op(I::StoreConstant)
        .u16(2)
        .op(I::ApplyBinaryOperatorAndMove)
        .u16(bytecode::operator_word(1, 0));
    c.op(I::Return);
    ok(run(c, {Value::integer(2), Value::integer(-5), Value::integer(1)},
           {Value::integer(8), Value::integer(7), Value::integer(0)}));
    // Five entries are the three starting slots and the two quotients pushed by Load. The -0 was
    // pushed as a sixth and has been taken off again. Fatal on failure, because entries 3 and 4
    // are read next.
    ASSERT_EQ(vm.stack.size(), 5u);
    // 8 / 2 is exact, so the quotient is expected as an Integer and not as a double that happens
    // to equal 4.
    EXPECT_EQ(vm.stack[3].tag(), Tag::Integer);
    EXPECT_EQ(vm.stack[3].signed_payload(), 4);
    EXPECT_EQ(number(vm.stack[4]), 3.5);
    EXPECT_EQ(vm.stack[1].tag(), Tag::Integer);
    EXPECT_EQ(vm.stack[1].signed_payload(), 1);
    // After the move the value lives in its slot, and nothing is left in the result register.
    EXPECT_FALSE(vm.result.has_value());
    // The pushed quotient was -0 before the move consumed it.
    Code z;
    // The program above cannot show the sign, since -0 + 1 and 0 + 1 are both 1. Here the same
    // division runs without the push flag, so the quotient stays in the result register and Return
    // delivers it with its sign.
    z.op(I::StoreConstant)
        .u16(0)
        .op(I::ApplyBinaryOperatorToIndexWithResult)
        .u16(divide)
        .u16(0)
        .op(I::Return);
    EXPECT_TRUE(std::signbit(number(ok(run(z, {Value::integer(-5)}, {Value::integer(0)})))));
    // The slow path of a fused form: a string register concatenates.
    Code s;
    // Slot 0 holds "a" and the constant is 1, so the addition has to leave the numeric path and
    // still give the answer of a plain +.
    s.op(I::ApplyBinaryOperatorToIndexWithConstant)
        .u16(bytecode::operator_word(0, 0))
        .u16(0)
        .op(I::Return);
    Value joined = ok(run(s, {Value::integer(1)}, {str("a")}));
    EXPECT_EQ(text(joined), "a1");
}

// Remainders and exact quotients of Integers on either side of 32 bits
// (a 32-bit build divides operands that fit 32 bits in 32 bits), through
// the plain remainder and the fused forms, which alone take a quotient as
// an Integer.
TEST_F(OperatorsTest, IntegerRemaindersAndQuotientsAcrossThirtyTwoBits) {
    // The rows sit around the 32-bit limits. -2147483648 / -1 is the quotient that does not fit a
    // signed 32-bit result, so it must come out as 2147483648. 2^53 - 1 modulo 2^32 - 1 is 2^21 -
    // 1 = 2097151, which needs the full width of the left operand. A zero divisor gives NaN or
    // Infinity, and 0 / -3 gives -0, none of which is an Integer.
    struct Case {
        I op;
        double left, right, expected;
        bool integer;  // the result is an Integer
    } cases[] = {
        {I::ApplyRemainderBinaryOperator, 4294967295.0, 10, 5, true},
        {I::ApplyRemainderBinaryOperator, 4294967296.0, 7, 4, true},
        {I::ApplyRemainderBinaryOperator, 2147483648.0, 2147483647.0, 1, true},
        {I::ApplyRemainderBinaryOperator, 7, 4294967296.0, 7, true},
        {I::ApplyRemainderBinaryOperator, 9007199254740991.0, 4294967295.0, 2097151, true},
        {I::ApplyRemainderBinaryOperator, -2147483648.0, 3, -2, true},
        {I::ApplyRemainderBinaryOperator, 5, -2147483648.0, 5, true},
        {I::ApplyRemainderBinaryOperator, 6, 0, NAN, false},
        {I::ApplyDivisionBinaryOperator, -2147483648.0, -1, 2147483648.0, true},
        {I::ApplyDivisionBinaryOperator, -2147483648.0, 2, -1073741824.0, true},
        {I::ApplyDivisionBinaryOperator, 2147483647.0, -1, -2147483647.0, true},
        {I::ApplyDivisionBinaryOperator, 4294967294.0, 2, 2147483647.0, true},
        {I::ApplyDivisionBinaryOperator, 4294967296.0, -4294967296.0, -1, true},
        {I::ApplyDivisionBinaryOperator, -6, 3, -2, true},
        {I::ApplyDivisionBinaryOperator, 7, -2, -3.5, false},
        {I::ApplyDivisionBinaryOperator, 0, -3, -0.0, false},
        {I::ApplyDivisionBinaryOperator, 3, 0, INFINITY, false},
    };
    for (const Case& c : cases) {
        // The fused forms number operators from addition, whose instruction code is 109. Division
        // is 112, so its kind is 112 - 109 = 3, the value the fused test above writes by hand.
        // This depends on the arithmetic instructions keeping consecutive codes in that order.
        const uint8_t kind = uint8_t(uint8_t(c.op) - 109);
        // slot 0 OP constant 0 through the fused form with a constant.
        Code fused;
        fused.op(I::GetValueFromIndex)
            .u16(0)
            .op(I::ApplyBinaryOperatorWithConstant)
            .u16(0)
            .u16(bytecode::operator_word(0, kind))
            .op(I::Return);
        // The right operand travels as constant 0 and the left one as slot 0.
        std::vector<Value> results = {ok(run(fused, {n(c.right, agent)}, {n(c.left, agent)}))};
        // A remainder also runs through the plain instruction, and both answers are held to the
        // same row.
        if (c.op == I::ApplyRemainderBinaryOperator)
            results.push_back(ok(binary(c.op, n(c.left, agent), n(c.right, agent))));
        for (Value v : results) {
            const double d = number(v);
            // NaN would fail the equality check, so it is tested on its own and the other checks
            // are skipped. The loop then goes on with the next result of the same row.
            if (std::isnan(c.expected)) {
                EXPECT_TRUE(std::isnan(d)) << c.left << ", " << c.right;
                continue;
            }
            EXPECT_EQ(d, c.expected)
                << bytecode::instruction_name(c.op) << " " << c.left << ", " << c.right;
            EXPECT_EQ(std::signbit(d), std::signbit(c.expected)) << c.left << ", " << c.right;
            EXPECT_EQ(v.tag() == Tag::Integer, c.integer) << c.left << ", " << c.right;
        }
    }
}

// If one operand is a string, the other is converted to text: null becomes "null" and 1n becomes
// "1" without its suffix. The number or BigInt stands on either side, so the order of the parts is
// checked too.
TEST_F(OperatorsTest, AdditionOfStringsAndPrimitives) {
    struct Case {
        Value left, right;
        std::string_view expected;
    } cases[] = {
        {str("a"), Value::integer(1), "a1"},          {Value::integer(1), str("a"), "1a"},
        {str("a"), Value::null(), "anull"},           {str("a"), big(1), "a1"},
        {str("abcdefgh"), str("ijk"), "abcdefghijk"}, {Value::boolean(true), str(""), "true"}};
    for (const Case& c : cases)
        EXPECT_EQ(text(ok(binary(I::ApplyAdditionBinaryOperator, c.left, c.right))), c.expected);
    // With a string on the left the Symbol is converted to text, and the error says so. The next
    // test adds a Symbol to a number and gets the message of the numeric conversion.
    EXPECT_EQ(thrown(binary(I::ApplyAdditionBinaryOperator, str("x"), symbol())),
              "Cannot turn Symbol into string");
    // Neither operand is a string, so both become numbers: null is 0 and undefined is NaN, and
    // their sum is NaN. In the same way true + 1 is 2.
    EXPECT_TRUE(std::isnan(
        number(ok(binary(I::ApplyAdditionBinaryOperator, Value::null(), Value::undefined())))));
    EXPECT_EQ(
        number(ok(binary(I::ApplyAdditionBinaryOperator, Value::boolean(true), Value::integer(1)))),
        2);
}

// Just the message is compared. The two exponent limits differ: 2n ** 4294967296n is refused for
// the exponent itself, while 2n ** 1048576n has an acceptable exponent but a result of 1,048,577
// bits, one more than a BigInt may have. The same size rule refuses 1n << 1048576n.
TEST_F(OperatorsTest, MixedTypesAndSymbolsThrow) {
    struct Case {
        I op;
        Value left, right;
        std::string_view message;
    } cases[] = {
        {I::ApplyAdditionBinaryOperator, big(1), Value::integer(1),
         "The left and right-hand sides do not have the same type."},
        {I::ApplySubtractionBinaryOperator, Value::integer(1), big(1),
         "The left and right-hand sides do not have the same type."},
        {I::ApplyAdditionBinaryOperator, Value::integer(1), symbol(),
         "cannot convert symbol to number"},
        {I::ApplyMultiplicationBinaryOperator, symbol(), Value::integer(1),
         "cannot convert symbol to number"},
        {I::ApplyShiftRightZeroFillBinaryOperator, big(1), big(0),
         "BigInts have no unsigned right shift, use >> instead"},
        {I::ApplyDivisionBinaryOperator, big(1), big(0), "Division by zero"},
        {I::ApplyRemainderBinaryOperator, big(1), big(0), "Division by zero"},
        {I::ApplyExponentialBinaryOperator, big(2), big(-1), "exponent must be positive"},
        {I::ApplyExponentialBinaryOperator, big(2), big(4294967296), "exponent over bounds"},
        {I::ApplyShiftLeftBinaryOperator, big(1), big(1048576), "BigInt is too large to allocate"},
        {I::ApplyShiftLeftBinaryOperator, big(5), big(4294967296),
         "BigInt is too large to allocate"},
        {I::ApplyExponentialBinaryOperator, big(2), big(1048576),
         "BigInt is too large to allocate"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(thrown(binary(c.op, c.left, c.right)), c.message)
            << bytecode::instruction_name(c.op);
}

JsResult<Value> log_left(Agent& agent, Value, std::span<Value>, Value);
JsResult<Value> log_right(Agent& agent, Value, std::span<Value>, Value);
// Shared by the tests that use log_left and log_right as valueOf or as a plain builtin, so a test
// that reads it clears it first.
std::string conversion_log;
// Records its call and answers the Number 1, while log_right answers the BigInt 2n. The two types
// are mixed on purpose: subtraction and addition reject the pair, but not before both conversions
// have run.
JsResult<Value> log_left(Agent&, Value, std::span<Value>, Value) {
    conversion_log += "l";
    return Value::integer(1);
}
JsResult<Value> log_right(Agent&, Value, std::span<Value>, Value) {
    conversion_log += "r";
    return Value::small_bigint(2);
}

// The order must be left then right for > and <= as well, which is easy to lose when they are
// computed as a less-than with swapped operands.
TEST_F(OperatorsTest, TheLeftOperandConvertsFirst) {
    Value l = object(), r = object();
    define(l, "valueOf", builtin(log_left));
    define(r, "valueOf", builtin(log_right));
    for (I op : {I::ApplySubtractionBinaryOperator, I::ApplyAdditionBinaryOperator, I::LessThan,
                 I::GreaterThan, I::LessThanEquals, I::GreaterThanEquals}) {
        conversion_log.clear();
        ExecutionResult result = binary(op, l, r);
        EXPECT_EQ(conversion_log, "lr") << bytecode::instruction_name(op);
        // Arithmetic refuses to mix Number and BigInt, while comparisons allow it. For the
        // comparisons the test asks for a Boolean and leaves its value to the relational tests.
        if (op == I::ApplySubtractionBinaryOperator || op == I::ApplyAdditionBinaryOperator) {
            // 1 and 2n meet after the conversions.
            EXPECT_EQ(thrown(result), "The left and right-hand sides do not have the same type.");
        } else {
            EXPECT_EQ(ok(result).tag(), Tag::Boolean);
        }
    }
    // An object's valueOf answer takes part: ({valueOf: 2n}) * 3n is 6n.
    EXPECT_EQ(big_text(ok(binary(I::ApplyMultiplicationBinaryOperator, r, big(3)))), "6");
}

// Division truncates toward zero, so -7n / 2n is -3n and the remainder keeps the sign of the left
// operand. A right shift rounds down instead: -5n >> 1n is -3n. A negative count shifts the other
// way, so 5n << -1n is 2n. Counts past 32 bits must still answer when the result is small: 5n >>
// 4294967296n is 0n, -5n gives -1n, and 0n shifted left stays 0n where 5n would be refused.
TEST_F(OperatorsTest, BigIntOperators) {
    struct Case {
        I op;
        Value left, right;
        std::string expected;
    } cases[] = {
        {I::ApplyDivisionBinaryOperator, big(7), big(2), "3"},
        {I::ApplyDivisionBinaryOperator, big(-7), big(2), "-3"},
        {I::ApplyRemainderBinaryOperator, big(-7), big(2), "-1"},
        {I::ApplyRemainderBinaryOperator, big(7), big(-2), "1"},
        {I::ApplyExponentialBinaryOperator, big(-2), big(3), "-8"},
        {I::ApplyExponentialBinaryOperator, big(0), big(0), "1"},
        {I::ApplyExponentialBinaryOperator, big(1), big(4294967295), "1"},
        {I::ApplyExponentialBinaryOperator, big(2), big(64), "18446744073709551616"},
        {I::ApplyShiftRightBinaryOperator, big(-5), big(1), "-3"},
        {I::ApplyShiftLeftBinaryOperator, big(5), big(-1), "2"},
        {I::ApplyShiftRightBinaryOperator, big(-1), big(100), "-1"},
        {I::ApplyShiftRightBinaryOperator, big(5), big(4294967296), "0"},
        {I::ApplyShiftRightBinaryOperator, big(-5), big(4294967296), "-1"},
        {I::ApplyShiftRightBinaryOperator, big(5), big(4294967295), "0"},
        {I::ApplyShiftRightBinaryOperator, big(-5), big(4294967295), "-1"},
        {I::ApplyShiftLeftBinaryOperator, big(0), big(4294967296), "0"},
        {I::ApplyShiftLeftBinaryOperator, big(5), big(-4294967296), "0"},
        {I::ApplyBitwiseAndBinaryOperator, big(-1), big(255), "255"},
        {I::ApplyBitwiseORBinaryOperator, big(-256), big(255), "-1"},
        {I::ApplyBitwiseXORBinaryOperator, big(-1), big(0), "-1"},
        {I::ApplyBitwiseAndBinaryOperator, big_shift(1, 64), big_shift(-1, 64),
         "18446744073709551616"},
        {I::ApplyMultiplicationBinaryOperator, big(int64_t(1) << 40), big(int64_t(1) << 40),
         "1208925819614629174706176"},
        {I::ApplySubtractionBinaryOperator, big_shift(1, 55), big(1), "36028797018963967"},
    };
    for (const Case& c : cases) {
        Value v = ok(binary(c.op, c.left, c.right));
        // Fatal on failure, because the next check reads the value as a BigInt.
        ASSERT_TRUE(v.is_bigint()) << bytecode::instruction_name(c.op);
        EXPECT_EQ(big_text(v), c.expected)
            << bytecode::instruction_name(c.op) << " " << big_text(c.left);
    }
    // 2^55 - 1 is inline; -2^55 - 1 is not.
    EXPECT_EQ(ok(binary(I::ApplySubtractionBinaryOperator, big_shift(1, 55), big(1))).tag(),
              Tag::SmallBigInt);
    EXPECT_EQ(ok(binary(I::ApplySubtractionBinaryOperator, big_shift(-1, 55), big(1))).tag(),
              Tag::BigInt);
    // The size limit: 1n << 1048575n has 1,048,576 bits and is allowed; a sum
    // one bit longer is refused.
    Value top = ok(binary(I::ApplyShiftLeftBinaryOperator, big(1), big(1048575)));
    // The single set bit is at position 1048575, which makes the length 1,048,576. Doubling it
    // moves that bit up by one and goes over the limit, while adding 1 fills the lowest bit and
    // keeps the length.
    EXPECT_EQ(bigint_bit_length(agent, top), 1048576u);
    EXPECT_EQ(thrown(binary(I::ApplyAdditionBinaryOperator, top, top)),
              "BigInt is too large to allocate");
    EXPECT_TRUE(ok(binary(I::ApplyAdditionBinaryOperator, top, big(1))).is_bigint());
    // 2n ** 1048575n is the same number as top, so the exponent path has to accept exactly what
    // the shift path accepts.
    EXPECT_TRUE(ok(binary(I::ApplyExponentialBinaryOperator, big(2), big(1048575))).is_bigint());
}

// The program has no exit of its own, so the test ends because the interrupt is noticed. If long
// multiplications stopped asking the host, it would hang and not fail.
TEST_F(OperatorsTest, ALoopOfHugeMultiplicationsStopsOnAnInterrupt) {
    // x * x of a 40,000-bit value charges more than one poll's units, so
    // every multiplication asks the host.
    struct Host {
        // Counts the calls and asks for a stop from the third one on.
        static bool interrupt(void* data) { return ++*static_cast<int*>(data) >= 3; }
    };
    // The hook gets this counter by address, so it must outlive the run.
    int polls = 0;
    agent.host_hooks.data = &polls;
    agent.host_hooks.interrupt_requested = &Host::interrupt;
    Value x = big_shift(3, 40000);
    Code c;
    // Offset of the first instruction, taken before anything is emitted, as the target of the jump
    // back.
    uint32_t top = c.here();
    // Load pushes one copy of x and the multiplication takes it off again, so the stack does not
    // grow from round to round. The product stays in the register and is overwritten when the loop
    // starts over.
    c.op(I::StoreConstant)
        .u16(0)
        .op(I::Load)
        .op(I::StoreConstant)
        .u16(0)
        .op(I::ApplyMultiplicationBinaryOperator);
    c.op(I::Jump).u32(top);
    ExecutionResult r = run(c, {x});
    EXPECT_EQ(thrown(r), "Script terminated: interrupted");
    // Two polls let the loop go on and the third stops it. A different count would mean that some
    // multiplication did not poll once, or that the loop ran on after the request.
    EXPECT_EQ(polls, 3);
}

// Each row gives the answers of == and ===. 9007199254740993n against 9007199254740992 must be
// unequal, so the BigInt may not be rounded to a double first: 2^53 + 1 would become 2^53 and
// match. A string beside a BigInt is read as a BigInt, and one that cannot be, such as "x" or
// "1.5", makes the answer false without an error. null equals undefined loosely but neither 0 nor
// false.
TEST_F(OperatorsTest, EqualityOfEveryKind) {
    struct Case {
        Value left, right;
        bool loose, strict;
    } cases[] = {
        {str("1"), big(1), true, false},
        {big(1), str("x"), false, false},
        {big(1), str("1.5"), false, false},
        {big(1), str("1"), true, false},
        {Value::null(), Value::undefined(), true, false},
        {Value::null(), Value::integer(0), false, false},
        {Value::null(), Value::boolean(false), false, false},
        {str("1"), Value::integer(1), true, false},
        {str("0x10"), Value::integer(16), true, false},
        {str(""), Value::integer(0), true, false},
        {Value::boolean(true), str("1"), true, false},
        {n(NAN, agent), n(NAN, agent), false, false},
        {Value::integer(0), n(-0.0, agent), true, true},
        {big(1), Value::integer(1), true, false},
        {big(0), n(-0.0, agent), true, false},
        {big(1), n(1.5, agent), false, false},
        {big(1), n(INFINITY, agent), false, false},
        {BigInt::from_i64(agent, 9007199254740993), n(9007199254740992.0, agent), false, false},
        {big_shift(1, 55), n(36028797018963968.0, agent), true, false},
        {str("abcdefgh"), str("abcdefgh"), true, true},
        {object(), object(), false, false},
        {Value::undefined(), Value::undefined(), true, true},
        {Value::undefined(), str(""), false, false},
        {n(NAN, agent), Value::null(), false, false},
        {big(0), Value::undefined(), false, false},
        {object(), Value::null(), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ok(binary(I::IsLooselyEqual, c.left, c.right)).as_boolean(), c.loose)
            << debug_value(agent, c.left) << " == " << debug_value(agent, c.right);
        EXPECT_EQ(ok(binary(I::IsStrictlyEqual, c.left, c.right)).as_boolean(), c.strict)
            << debug_value(agent, c.left) << " === " << debug_value(agent, c.right);
    }
    // An object against a primitive converts the object: [valueOf 1] == 1.
    Value one = object();
    define(one, "valueOf", builtin(log_left));
    EXPECT_TRUE(ok(binary(I::IsLooselyEqual, one, Value::integer(1))).as_boolean());
    // Against undefined or null nothing converts: they equal only each other.
    conversion_log.clear();
    // The object still has its logging valueOf, so an unwanted conversion shows in the log even if
    // the answer happened to be false.
    for (Value other : {Value::null(), Value::undefined()}) {
        EXPECT_FALSE(ok(binary(I::IsLooselyEqual, one, other)).as_boolean());
        EXPECT_FALSE(ok(binary(I::IsLooselyEqual, other, one)).as_boolean());
    }
    EXPECT_EQ(conversion_log, "");
}

// Two strings compare by code units, so "10" < "9" and "B" < "a" hold, while a string beside a
// number is converted: 1 < "2" is numeric. If either side becomes NaN, or a string cannot be read
// as a BigInt, the answer is false for < and for >= alike. That is why >= cannot be computed as
// the negation of <.
TEST_F(OperatorsTest, RelationalComparisons) {
    struct Case {
        I op;
        Value left, right;
        bool expected;
    } cases[] = {
        {I::LessThan, Value::integer(1), Value::integer(2), true},
        {I::LessThan, n(1.5, agent), Value::integer(2), true},
        {I::LessThan, str("a"), str("b"), true},
        {I::LessThan, str("B"), str("a"), true},
        {I::LessThan, str("10"), str("9"), true},
        {I::LessThan, Value::integer(1), str("2"), true},
        {I::LessThan, n(NAN, agent), Value::integer(1), false},
        {I::GreaterThanEquals, n(NAN, agent), Value::integer(1), false},
        {I::LessThanEquals, Value::integer(1), n(NAN, agent), false},
        {I::GreaterThan, Value::undefined(), Value::integer(0), false},
        {I::LessThan, big(1), Value::integer(2), true},
        {I::LessThan, str("x"), big(1), false},
        {I::GreaterThanEquals, big(1), str("x"), false},
        {I::GreaterThanEquals, str("x"), Value::integer(1), false},
        {I::LessThanEquals, Value::undefined(), Value::null(), false},
        {I::LessThan, big(1), str("2"), true},
        {I::LessThan, n(-0.0, agent), Value::integer(0), false},
        {I::LessThanEquals, n(-0.0, agent), Value::integer(0), true},
        {I::GreaterThan, Value::integer(9007199254740991), Value::integer(9007199254740990), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ok(binary(c.op, c.left, c.right)).as_boolean(), c.expected)
            << bytecode::instruction_name(c.op) << " " << debug_value(agent, c.left) << ", "
            << debug_value(agent, c.right);
    EXPECT_EQ(thrown(binary(I::LessThan, symbol(), Value::integer(1))),
              "cannot convert symbol to number");
}

// op applied to the result register holding `value`.
TEST_F(OperatorsTest, UnaryOperatorsStepsAndTypeTests) {
    auto unary = [&](I op, Value v) {
        Code c;
        c.op(I::StoreConstant).u16(0).op(op).op(I::Return);
        return run(c, {v});
    };
    // Negating 0 gives -0, which has no Integer form; negating -0 goes back to the Integer 0.
    Value minus_zero = ok(unary(I::UnaryMinus, Value::integer(0)));
    EXPECT_TRUE(std::signbit(number(minus_zero)));
    EXPECT_EQ(ok(unary(I::UnaryMinus, n(-0.0, agent))).tag(), Tag::Integer);
    EXPECT_EQ(number(ok(unary(I::UnaryMinus, str("5")))), -5);
    // The inline BigInt range is not symmetric: it ends at 2^55 - 1 but includes -2^55. Negating
    // 2^55 therefore turns a heap value into one that must be stored inline.
    EXPECT_EQ(big_text(ok(unary(I::UnaryMinus, big_shift(1, 55)))), "-36028797018963968");
    EXPECT_EQ(ok(unary(I::UnaryMinus, big_shift(1, 55))).tag(), Tag::SmallBigInt);
    // The operand is first wrapped to a signed 32-bit integer, and NaN and Infinity become 0.
    // 2147483648 wraps to -2147483648, whose complement is 2147483647; 4294967296 wraps to 0 and
    // gives -1; 1e20 leaves 1661992960 and gives -1661992961.
    struct Not {
        double in, out;
    } nots[] = {{5, -6},
                {-1, 0},
                {NAN, -1},
                {INFINITY, -1},
                {2147483648.0, 2147483647},
                {4294967296.0, -1},
                {1e20, -1661992961}};
    for (Not c : nots) EXPECT_EQ(number(ok(unary(I::BitwiseNot, n(c.in, agent)))), c.out) << c.in;
    EXPECT_EQ(big_text(ok(unary(I::BitwiseNot, big(5)))), "-6");
    EXPECT_EQ(big_text(ok(unary(I::BitwiseNot, big_shift(1, 64)))), "-18446744073709551617");
    EXPECT_EQ(thrown(unary(I::BitwiseNot, symbol())), "cannot convert symbol to number");
    // Increment and Decrement leave the Integer range through the Number path.
    Value up = ok(unary(I::Increment, Value::integer(9007199254740991)));
    EXPECT_NE(up.tag(), Tag::Integer);
    EXPECT_EQ(number(up), 9007199254740992.0);
    EXPECT_EQ(number(ok(unary(I::Decrement, Value::integer(-9007199254740991)))),
              -9007199254740992.0);
    EXPECT_EQ(big_text(ok(unary(I::Increment, big(1)))), "2");
    EXPECT_EQ(big_text(ok(unary(I::Increment, big_shift(1, 64)))), "18446744073709551617");
    // Conversions.
    EXPECT_EQ(big_text(ok(unary(I::ToNumeric, big(5)))), "5");
    // ToNumeric lets a BigInt through unchanged, as the line above shows, but ToNumber has to
    // refuse it.
    EXPECT_EQ(thrown(unary(I::ToNumber, big(5))), "cannot convert bigint to number");
    EXPECT_TRUE(std::isnan(number(ok(unary(I::ToNumber, Value::undefined())))));
    EXPECT_EQ(thrown(unary(I::ToObject, Value::null())),
              "Argument cannot be converted into an object");
    EXPECT_EQ(thrown(unary(I::ToStringSubstitution, symbol())), "Cannot turn Symbol into string");
    EXPECT_EQ(text(ok(unary(I::ToStringOperand, n(1.5, agent)))), "1.5");
    // typeof and the tests of null and undefined.
    struct Type {
        Value v;
        std::string_view name;
    } types[] = {{Value::undefined(), "undefined"},
                 {Value::null(), "object"},
                 {Value::boolean(false), "boolean"},
                 {str("s"), "string"},
                 {symbol(), "symbol"},
                 {n(1.5, agent), "number"},
                 {big(1), "bigint"},
                 {object(), "object"},
                 {builtin(log_left), "function"}};
    for (const Type& t : types) EXPECT_EQ(text(ok(unary(I::Typeof, t.v))), t.name);
    // A proxy is a function when its target is; it constructs when its target does.
    Value around_function = create_proxy(agent, builtin(log_left, true), object());
    Value around_object = create_proxy(agent, object(), object());
    EXPECT_EQ(text(ok(unary(I::Typeof, around_function))), "function");
    EXPECT_EQ(text(ok(unary(I::Typeof, around_object))), "object");
    EXPECT_TRUE(ok(unary(I::IsConstructor, around_function)).as_boolean());
    EXPECT_FALSE(ok(unary(I::IsConstructor, around_object)).as_boolean());
    // The field negated is the answer expected from !, so true marks a falsy value. The string "0"
    // is truthy although it converts to the number 0.
    struct Truth {
        Value v;
        bool negated;
    } truths[] = {
        {Value::integer(0), true}, {str(""), true},   {n(NAN, agent), true}, {big(0), true},
        {Value::null(), true},     {object(), false}, {str("0"), false},     {symbol(), false}};
    for (const Truth& t : truths)
        EXPECT_EQ(ok(unary(I::LogicalNot, t.v)).as_boolean(), t.negated) << debug_value(agent, t.v);
    EXPECT_TRUE(ok(unary(I::IsNullOrUndefined, Value::undefined())).as_boolean());
    // The three tests must stay apart: undefined passes IsNullOrUndefined and IsUndefined but not
    // IsNull.
    EXPECT_FALSE(ok(unary(I::IsNull, Value::undefined())).as_boolean());
    EXPECT_TRUE(ok(unary(I::IsUndefined, Value::undefined())).as_boolean());
    EXPECT_TRUE(ok(unary(I::IsConstructor, builtin(log_left, true))).as_boolean());
    EXPECT_FALSE(ok(unary(I::IsConstructor, builtin(log_left))).as_boolean());
}

TEST_F(OperatorsTest, RegisterStepsConvertFirst) {
    Code c;
    // IncrementIndex turns the "7" in slot 0 into 8. StepIndex packs slot 1 and a flag into one
    // operand: it writes 6 over the "5" and leaves the value from before the step in the result
    // register.
    c.op(I::IncrementIndex)
        .u16(0)
        .op(I::StepIndex)
        .u16(uint16_t(1 | bytecode::kStepResultOld))
        .op(I::Return);
    Value old_value = ok(run(c, {}, {str("7"), str("5")}));
    EXPECT_EQ(number(vm.stack[0]), 8);
    EXPECT_EQ(number(vm.stack[1]), 6);
    EXPECT_EQ(old_value.tag(), Tag::Integer);  // the old value as a Number, not the String
    EXPECT_EQ(number(old_value), 5);
    Code b;
    b.op(I::IncrementIndex).u16(0).op(I::Return);
    // The comma operator finishes the run before the slot is read. Passing the two as separate
    // arguments would not fix that order.
    EXPECT_EQ(big_text((ok(run(b, {}, {big(9)})), vm.stack[0])), "10");
    EXPECT_EQ(thrown(run(b, {}, {symbol()})), "cannot convert symbol to number");
    // The conversion throws before anything is written back, so the slot keeps its operand.
    EXPECT_EQ(vm.stack[0].tag(), Tag::Symbol);  // unchanged
}

TEST_F(OperatorsTest, ConcatenationInLineAndOutOfLineAgree) {
    // Parts of 4096 and 4097 bytes in all; the first fits the in-line path,
    // the second takes the general one. Both equal the text made at once.
    for (uint32_t total : {4096u, 4097u}) {
        // The halves are 2048 + 2048 and 2048 + 2049 bytes, of different letters, so swapped or
        // cut parts change the text.
        std::string a(total / 2, 'x'), b(total - total / 2, 'y');
        Code c;
        // Here LoadConstant pushes straight onto the stack. ConcatStrings takes as many entries as
        // its operand says, first pushed first, and leaves the joined string in the result
        // register.
        c.op(I::LoadConstant)
            .u16(0)
            .op(I::LoadConstant)
            .u16(1)
            .op(I::ConcatStrings)
            .u16(2)
            .op(I::Return);
        Value joined = ok(run(c, {str(a), str(b)}));
        // Handles are compared and not text: the joined string has to be the very one that str
        // gives for the whole text. A result with equal characters under another handle would
        // fail.
        EXPECT_TRUE(joined.same_handle(str(a + b))) << total;
        EXPECT_TRUE(vm.stack.empty());
    }
    // A lone lead surrogate meets a lone trail surrogate: one character.
    Code pair;
    // The first part ends in U+D83D and the second starts with U+DE00, stored as three bytes
    // apiece. Joined they must become the four bytes of U+1F600, so plain appending of bytes is
    // not enough here. The literal is split before "b" because b is a hex digit and would
    // otherwise be read as part of the \x80 escape.
    pair.op(I::LoadConstant)
        .u16(0)
        .op(I::LoadConstant)
        .u16(1)
        .op(I::ConcatStrings)
        .u16(2)
        .op(I::Return);
    Value joined = ok(run(pair, {str("a\xED\xA0\xBD"), str("\xED\xB8\x80"
                                                           "b")}));
    EXPECT_EQ(text(joined),
              "a\xF0\x9F\x98\x80"
              "b");
    Code none;
    // With a count of 0 nothing is taken from the stack, which is empty here, and the result is
    // still a string value.
    none.op(I::ConcatStrings).u16(0).op(I::Return);
    EXPECT_TRUE(ok(run(none, {})).bits_equal(Value::empty_string()));
}

TEST_F(OperatorsTest, ThrownCompileTimeErrors) {
    Code c;
    // The message reaches ThrowError through the result register, where StoreConstant has just put
    // it.
    c.op(I::StoreConstant).u16(0).op(I::ThrowError).u16(0xFFFF);
    ExecutionResult r = run(c, {str("bad target")});
    EXPECT_EQ(thrown(r), "bad target");
    // The message alone does not show the type of error, so the kind is read from the error's
    // record on the heap.
    EXPECT_EQ(agent.heap.errors[HeapIndex<ErrorKind>{r.value.heap_index()}].kind,
              ExceptionType::SyntaxError);
    Code v;
    // The register holds 1, which is not an object. The operand of VerifyIsObject names the
    // constant with the message, so text and tested value come from different places.
    v.op(I::StoreConstant).u16(1).op(I::VerifyIsObject).u16(0).op(I::Return);
    EXPECT_EQ(thrown(run(v, {str("not an object"), Value::integer(1)})), "not an object");
}

// The attempts take raw instruction codes and return an optional: a value if they could answer,
// nothing if the general executor has to take over. Declining is not an error, so a caller must
// test the result before using it.
TEST_F(OperatorsTest, PrimitiveFastPathsAnswerOrDecline) {
    // Answered without conversions.
    EXPECT_TRUE(try_relational_or_addition(agent, 155, str("1"), Value::integer(2))->as_boolean());
    // The answer is dereferenced directly, since declining here would itself be a failure of the
    // test.
    EXPECT_TRUE(try_relational_or_addition(agent, 139, str("b"), str("a"))->as_boolean());
    EXPECT_EQ(try_numeric_operator(agent, 115, Value::integer(1), n(3, agent))->signed_payload(),
              8);
    EXPECT_EQ(text(*try_string_addition(agent, str("a"), Value::boolean(true))), "atrue");
    // Declined: objects, Symbols, BigInt shifts, sums without a string.
    EXPECT_FALSE(try_relational_or_addition(agent, 155, object(), Value::integer(2)));
    EXPECT_FALSE(try_relational_or_addition(agent, 155, symbol(), Value::integer(2)));
    EXPECT_FALSE(try_string_addition(agent, str("a"), symbol()));
    EXPECT_FALSE(try_string_addition(agent, Value::integer(1), Value::boolean(true)));
    EXPECT_FALSE(try_numeric_operator(agent, 115, big(1), big(3)));
    EXPECT_FALSE(try_numeric_operator(agent, 110, Value::integer(1), Value::integer(3)));
    // The whole number attempt: two numbers, then the primitive paths.
    EXPECT_EQ(try_number_binary_operator(agent, 109, Value::integer(1), Value::integer(2))
                  ->signed_payload(),
              3);
    // 0.1 + 0.2 is not exactly 0.3, so the expected value is computed the same way in C++. The tag
    // shows that this double is not kept inline.
    Value sum = *try_number_binary_operator(agent, 109, n(0.1, agent), n(0.2, agent));
    EXPECT_EQ(sum.tag(), Tag::Number);
    EXPECT_EQ(number(sum), 0.1 + 0.2);
    // 0 * -1 is -0, which an Integer cannot express, so the attempt must not multiply the two
    // payloads and stop there.
    EXPECT_TRUE(std::signbit(
        number(*try_number_binary_operator(agent, 111, Value::integer(0), Value::integer(-1)))));
    Value nan = *try_number_binary_operator(agent, 112, Value::integer(0), Value::integer(0));
    EXPECT_TRUE(std::isnan(number(nan)));
    EXPECT_NE(nan.tag(), Tag::Number);  // the canonical NaN is inline
    // 2^53 + 0 is a whole number but lies one past the Integer range, so it has to stay a double.
    EXPECT_EQ(
        try_number_binary_operator(agent, 109, n(9007199254740992.0, agent), Value::integer(0))
            ->tag(),
        Tag::SmallF64);
    EXPECT_EQ(text(*try_number_binary_operator(agent, 109, str("a"), Value::integer(1))), "a1");
}

// Bit 0 of the flags selects decrement: 2 | 1 takes 5 down to 4 and keeps 4. With no flag set the
// property is still raised to 6, but no value is kept.
TEST_F(OperatorsTest, StepValueWithCacheWritesThroughTheKeptReference) {
    // o.a++ with o.a = "5": the property becomes 6 and the value kept is the
    // old numeric value 5 (flag bit 2); o.a-- keeping the new value (bit 1).
    struct Case {
        // A kept value of -1 is a marker for no value; the loop below then expects undefined.
        uint16_t flags;
        double stored, kept;
    } cases[] = {{4, 6, 5}, {2 | 1, 4, 4}, {0, 6, -1}};
    for (const Case& c : cases) {
        Value o = object();
        // The property holds a string so that the step has to convert it. Keeping the old value
        // must then give the number 5, not the text.
        define(o, "a", str("5"));
        Code code;
        // The constant plays the part of the property's value as already read into the result
        // register. The instruction steps that value and writes it back through the reference.
        code.op(I::StoreConstant)
            .u16(0)
            .op(I::StepValueWithCache)
            .u16(0)
            .u16(c.flags)
            .op(I::Return);
        // Installed directly and not through run, because this instruction also needs a cache
        // entry, and the reference has to be set between creating the Vm and starting it.
        testing_code::CodeTables tables;
        tables.constants = {str("5")};
        tables.caches = {0};
        uint32_t exe = testing_code::install_code(agent, code.bytes, std::move(tables));
        vm = Vm::create(agent);
        // No instruction in this code creates a reference, so the test supplies the one that the
        // step writes through.
        vm.reference = Reference::property(o, key("a"), true);
        ExecutionResult r = Vm::run(agent, vm, exe);
        ASSERT_EQ(r.kind, ExecutionResultKind::Return) << thrown(r);
        // Read from the object's storage, where its single property a is entry 0, so the check
        // does not depend on property lookup.
        std::span<Value> stored =
            agent.heap.elements.get(OrdinaryObject::values_vector(agent, o.heap_index()));
        EXPECT_EQ(number(stored[0]), c.stored) << c.flags;
        if (c.kept >= 0) {
            EXPECT_EQ(number(r.value), c.kept) << c.flags;
        } else {
            EXPECT_TRUE(r.value.is_undefined());
        }
        EXPECT_TRUE(vm.stack.empty());
        // The step uses up the reference; one left behind could be picked up by a later
        // instruction.
        EXPECT_FALSE(vm.reference.has_value());
    }
}

// Properties take offsets in the order they are defined, a at 0 and b at 1. The call answers false
// when it cannot write, and the value must then be untouched.
TEST_F(OperatorsTest, CachedPropertyWritesAtAnOffset) {
    Value o = object();
    define(o, "a", Value::integer(1));
    define(o, key("b"), Value::integer(2), false);
    EXPECT_TRUE(try_set_property_at_offset(agent, o, 0, Value::integer(10)));
    EXPECT_FALSE(try_set_property_at_offset(agent, o, 1, Value::integer(20)));  // not writable
    EXPECT_FALSE(try_set_property_at_offset(agent, o, 2, Value::integer(30)));  // past the storage
    // A string is not an object with property storage, so the attempt has to decline before it
    // looks at the offset.
    EXPECT_FALSE(try_set_property_at_offset(agent, str("abcdefgh"), 0, Value::integer(1)));
    ElementsVector values = OrdinaryObject::values_vector(agent, o.heap_index());
    // Fetched after the attempts, so the span shows the final storage. A size of 2 also proves
    // that the write at offset 2 did not extend it.
    std::span<Value> stored = agent.heap.elements.get(values);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].signed_payload(), 10);
    EXPECT_EQ(stored[1].signed_payload(), 2);
}

}  // namespace
}  // namespace korva
