#pragma once
// SameValue and SameValueNonNumber: strings by content, numbers by value
// with NaN equal to NaN and +0 apart from -0, BigInts by value, everything
// else by identity.
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

bool same_value(const Agent& agent, Value x, Value y);
bool same_value_non_number(const Agent& agent, Value x, Value y);
// SameValue of two numbers (tags 7..9 in any combination).
bool number_same_value(const Agent& agent, Value x, Value y);

}  // namespace korva
