#pragma once

#include <array>
#include <string_view>

#include "vireolay/string_id/string_table.h"

namespace vireolay::string_id {

// The built-in names in the order of their ids, the empty name and "*"
// among them.
extern const std::array<std::string_view, names::kBuiltinCount> kBuiltinNames;

}  // namespace vireolay::string_id
