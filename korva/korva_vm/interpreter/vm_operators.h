#pragma once
// The operators of the interpreter: the full binary, relational, equality,
// unary and conversion operations that the loop's fast paths hand on, and
// the BigInt operators. The executors that may run script (ToPrimitive,
// ToNumeric, ToString of objects) park the Vm around the conversion and keep
// the waiting operand in a scoped root.
#include <cstdint>
#include <optional>
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/interpreter/vm_values.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;
struct Vm;

// The eleven BigInt operators other than addition (opcodes 110..120) on two
// BigInts, within the 2^20-bit limit; the large ones charge their work
// against the termination poll.
JsResult<Value> bigint_binary_operator(Agent& agent, uint8_t opcode, Value left, Value right);
// BigInt addition with the size limit.
JsResult<Value> bigint_add(Agent& agent, Value left, Value right);

// `left + right` and the other binary operators (110..120) with every
// conversion; `vm` is parked while a conversion may run script.
JsResult<Value> apply_addition(Agent& agent, Vm& vm, Value left, Value right);
JsResult<Value> apply_numeric_binary_operator(Agent& agent, Vm& vm, uint8_t opcode, Value left,
                                              Value right);
// The relational instructions: IsLessThan with the left operand converted
// first, under the instruction's relation.
JsResult<bool> apply_relational(Agent& agent, Vm& vm, Relation relation, Value left, Value right);
// ToNumeric with the Vm parked for objects.
JsResult<Value> to_numeric_parked(Agent& agent, Vm& vm, Value value);

// IsLooselyEqual; objects are converted with ToPrimitive (the Vm parked).
JsResult<bool> is_loosely_equal(Agent& agent, Vm& vm, Value x, Value y);

// -x and ~x of a Number or BigInt.
Value numeric_unary_minus(Agent& agent, Value numeric);
JsResult<Value> numeric_bitwise_not(Agent& agent, Value numeric);
// ±1 of a Number or BigInt (no size limit).
Value numeric_step(Agent& agent, Value numeric, bool decrement);

// The typeof string of a value.
Value typeof_operator(Agent& agent, Value value);
// TypeError "right-hand side of 'in' should be an object, got " + typeof.
JsError in_requires_object_error(Agent& agent, Value value);
// IsConstructor of a value.
bool is_constructor(Agent& agent, Value value);

// The joined text of strings, the deepest first; with `allow_long` false a
// result above 4096 bytes is refused (none), otherwise the length and heap
// limits give their errors.
std::optional<JsResult<Value>> concat_strings(Agent& agent, std::span<const Value> parts,
                                              bool allow_long);
// ToString of an operand of `+` (objects: ToPrimitive without hint) or of a
// template substitution (objects: ToString).
JsResult<Value> to_string_operand(Agent& agent, Vm& vm, Value value, bool substitution);

}  // namespace korva
