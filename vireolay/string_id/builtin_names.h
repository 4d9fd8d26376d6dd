#pragma once

#include <string_view>

namespace vireolay::string_id {

// The 381 built-in names, comma-separated, in the order of their ids.
extern const std::string_view kBuiltinNameList;

// The built-in names after the empty name and "*", in the order of their ids.
extern const std::string_view kLaterBuiltinNameList;

}  // namespace vireolay::string_id
