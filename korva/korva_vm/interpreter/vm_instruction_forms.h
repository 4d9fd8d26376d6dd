#pragma once
// The grouped instructions: which opcodes form each group and what an
// opcode of a group selects (its relation, the sense of its jump, where its
// operands come from). The dispatch loop's fast paths and the executors'
// full rules both decode the opcodes here, so that each group's members and
// meaning are written once.
#include <cstdint>

#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/interpreter/vm_values.h"

namespace korva {

// The range of opcodes from `first` to `last`, both included.
constexpr bool opcode_between(uint8_t op, bytecode::Instruction first, bytecode::Instruction last) {
    return op >= uint8_t(first) && op <= uint8_t(last);
}

// LessThan, LessThanEquals, GreaterThan and GreaterThanEquals: the stack
// top (left) to the result (right).
constexpr bool is_relational_operator(uint8_t op) {
    return op == uint8_t(bytecode::Instruction::LessThan) ||
           op == uint8_t(bytecode::Instruction::LessThanEquals) ||
           op == uint8_t(bytecode::Instruction::GreaterThan) ||
           op == uint8_t(bytecode::Instruction::GreaterThanEquals);
}
constexpr Relation relational_operator(uint8_t op) {
    return op == uint8_t(bytecode::Instruction::LessThan)         ? Relation::Less
           : op == uint8_t(bytecode::Instruction::LessThanEquals) ? Relation::LessEquals
           : op == uint8_t(bytecode::Instruction::GreaterThan)    ? Relation::Greater
                                                                  : Relation::GreaterEquals;
}

// JumpIfNotLessThan .. JumpIfGreaterThanEquals: the stack top (left) and
// the result (right) are compared; the jump is taken when the relation's
// outcome equals `jumps_when`.
struct RelationJump {
    Relation relation;
    bool jumps_when;
};
constexpr bool is_relation_jump(uint8_t op) {
    return opcode_between(op, bytecode::Instruction::JumpIfNotLessThan,
                          bytecode::Instruction::JumpIfGreaterThanEquals);
}
constexpr RelationJump relation_jump(uint8_t op) {
    const uint32_t k = uint32_t(op - uint8_t(bytecode::Instruction::JumpIfNotLessThan));
    return RelationJump{Relation(k & 3), k >= 4};
}

// JumpIfNotStrictlyEqual .. JumpIfLooselyEqual: the stack top and the
// result are compared strictly or loosely; the jump is taken when their
// equality equals `jumps_when_equal`.
struct EqualityJump {
    bool loose;
    bool jumps_when_equal;
};
constexpr bool is_equality_jump(uint8_t op) {
    return opcode_between(op, bytecode::Instruction::JumpIfNotStrictlyEqual,
                          bytecode::Instruction::JumpIfLooselyEqual);
}
constexpr EqualityJump equality_jump(uint8_t op) {
    return EqualityJump{op >= uint8_t(bytecode::Instruction::JumpIfNotLooselyEqual),
                        op == uint8_t(bytecode::Instruction::JumpIfStrictlyEqual) ||
                            op == uint8_t(bytecode::Instruction::JumpIfLooselyEqual)};
}

// The relational forms of JumpIfIndex…: a slot (left) and a constant or a
// second slot (right); the target is the four bytes after the two slot
// words.
struct IndexRelationJump {
    Relation relation;
    bool jumps_when;
    bool right_is_slot;
};
constexpr bool is_index_relation_jump(uint8_t op) {
    return opcode_between(op, bytecode::Instruction::JumpIfIndexNotLessThanConstant,
                          bytecode::Instruction::JumpIfIndexNotGreaterThanEqualsIndex) ||
           opcode_between(op, bytecode::Instruction::JumpIfIndexLessThanConstant,
                          bytecode::Instruction::JumpIfIndexGreaterThanEqualsIndex);
}
constexpr IndexRelationJump index_relation_jump(uint8_t op) {
    const bool positive = op >= uint8_t(bytecode::Instruction::JumpIfIndexLessThanConstant);
    const uint32_t k =
        uint32_t(op - uint8_t(positive ? bytecode::Instruction::JumpIfIndexLessThanConstant
                                       : bytecode::Instruction::JumpIfIndexNotLessThanConstant));
    return IndexRelationJump{Relation(k >> 1), positive, (k & 1) != 0};
}

// IncrementIndexJumpIf… and DecrementIndexJumpIf…: the counter slot steps,
// then the jump is taken when its new value holds the relation to the
// limit, a constant or a second slot (a decrement's inclusive bound only a
// constant).
struct CountedJump {
    bool decrement;
    Relation relation;
    bool limit_is_slot;
};
constexpr bool is_counted_jump(uint8_t op) {
    return opcode_between(op, bytecode::Instruction::IncrementIndexJumpIfLessThanConstant,
                          bytecode::Instruction::DecrementIndexJumpIfGreaterThanEqualsConstant);
}
constexpr CountedJump counted_jump(uint8_t op) {
    const uint32_t k =
        uint32_t(op - uint8_t(bytecode::Instruction::IncrementIndexJumpIfLessThanConstant));
    return CountedJump{k >= 4, Relation(k >> 1), (k & 1) != 0};
}

// The test of JumpIfResultComparesWithConstant, by its first operand:
// 0..7 a relation of the result to the constant (4..7 jump when it does
// not hold), 8 and 9 strict equality to it (9 jumps when unequal), 10 and
// 11 the typeof code of the operand against the constant (11 jumps when
// they differ), 12 and 13 loose equality to the constant, undefined or null:
// whether the result is undefined or null (13 jumps when it is neither).
enum class ResultTest : uint8_t { Relation, StrictlyEqual, TypeofCode, Nullish };
struct ResultComparison {
    ResultTest test;
    Relation relation;
    bool jumps_when;
};
constexpr ResultComparison result_comparison(uint16_t kind) {
    if (kind < 8) return ResultComparison{ResultTest::Relation, Relation(kind & 3), kind < 4};
    if (kind < 10) return ResultComparison{ResultTest::StrictlyEqual, Relation::Less, kind == 8};
    if (kind < 12) return ResultComparison{ResultTest::TypeofCode, Relation::Less, kind == 10};
    return ResultComparison{ResultTest::Nullish, Relation::Less, kind == 12};
}

}  // namespace korva
