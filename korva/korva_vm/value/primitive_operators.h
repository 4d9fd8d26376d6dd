#pragma once
// Binary operators on primitive operands that need no conversion with side
// effects: each answers the value, or none when the general operator (with
// ToPrimitive, ToNumeric and their errors) must run instead. None of them
// throws, runs script or collects garbage.
#include <cstdint>
#include <optional>

#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// The longest concatenation the no-collection paths build.
inline constexpr uint32_t kInlineConcatBytes = 4096;

// Relational opcodes (139, 140, 155, 156) of two primitives other than
// Symbols, and addition (109) through `try_string_addition`.
std::optional<Value> try_relational_or_addition(Agent& agent, uint8_t opcode, Value left,
                                                Value right);
// Remainder, shifts and bitwise operators (113, 115..120) of two numbers.
std::optional<Value> try_numeric_operator(Agent& agent, uint8_t opcode, Value left, Value right);
// A string and a string or a primitive other than a Symbol: the
// concatenation in operand order, when it is at most 4096 bytes.
std::optional<Value> try_string_addition(Agent& agent, Value left, Value right);

// The arithmetic and relational instructions' attempt on two numbers (the
// operators in doubles, comparisons with NaN false), falling back to the
// primitive paths above for other operands.
std::optional<Value> try_number_binary_operator(Agent& agent, uint8_t opcode, Value left,
                                                Value right);

// A cached property write: the value over the existing property value at
// `position` of an ordinary object's storage. Answers false (break) when the
// slot is past the storage, empty, or not a plain writable data property,
// and for every other object kind; the caller then takes the full write.
bool try_set_property_at_offset(Agent& agent, Value object, uint32_t position, Value value);

}  // namespace korva
