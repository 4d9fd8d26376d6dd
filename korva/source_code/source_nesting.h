#pragma once
// A cheap estimate, made before parsing, of how deep the parser's recursion
// will go on a text: one forward pass over the bytes that counts brackets,
// operators and the keywords that open nested grammar, without tokenising.
#include <cstdint>
#include <string_view>

namespace korva::source_code {

// Texts whose estimated depth exceeds this are refused unparsed.
inline constexpr uint32_t kMaxNestingDepth = 3000;

// The estimated depth, counted until it first exceeds `kMaxNestingDepth`
// (the scan stops there, so the answer is at most kMaxNestingDepth + 1).
uint32_t estimated_nesting_depth(std::string_view text);

}  // namespace korva::source_code
