// Case-variant expansion: every character equal to a code point under the
// pattern's case-insensitive comparison.
#pragma once

#include <cstdint>
#include <vector>

namespace korva::regex_engine {

// c and every code point that the pattern's fold function (simple case
// folding with the Unicode flag, the canonical uppercase without it) maps to
// the same value as c; sorted, without repeats. Without icase just c.
std::vector<uint32_t> unfold(uint32_t c, bool icase, bool unicode) noexcept;

}  // namespace korva::regex_engine
