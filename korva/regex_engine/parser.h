// The compile entry of the regular-expression engine: pattern text and RegExp
// flag byte in, compiled program or error text out.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "korva/regex_engine/ir.h"
#include "korva/regex_engine/program.h"

namespace korva::regex_engine {

// Bits of a RegExp record's flag byte.
enum RegExpFlagBits : uint8_t {
    kFlagGlobal = 0x01,
    kFlagIgnoreCase = 0x02,
    kFlagMultiline = 0x04,
    kFlagDotAll = 0x08,
    kFlagUnicode = 0x10,
    kFlagSticky = 0x20,
    kFlagHasIndices = 0x40,
    kFlagUnicodeSets = 0x80,
};

inline constexpr uint32_t kMaxNestingDepth = 256;

// The engine's flag record for a flag byte: only i, m, s, u and v count; v
// implies unicode.
RegexFlags regex_flags_from_byte(uint8_t flag_byte) noexcept;

// A cheap estimate of the nesting of groups and brackets, computed byte by
// byte without parsing; never fails.
uint32_t regexp_nesting_depth(const uint8_t* bytes, size_t length) noexcept;

// Parses a pattern (WTF-8) into its intermediate form: the parsed pattern
// followed by Goal, lookbehind contents reversed, optimised when `optimise`.
std::expected<RegexIr, std::string> regex_parse_to_ir(std::string_view pattern, uint8_t flag_byte,
                                                      bool optimise) noexcept;

// Compiles a pattern under a RegExp flag byte.
std::expected<RegexProgram, std::string> regex_parse_pattern(const uint8_t* bytes, size_t length,
                                                             uint8_t flag_byte) noexcept;
inline std::expected<RegexProgram, std::string> regex_parse_pattern(std::string_view pattern,
                                                                    uint8_t flag_byte) noexcept {
    return regex_parse_pattern(reinterpret_cast<const uint8_t*>(pattern.data()), pattern.size(),
                               flag_byte);
}

}  // namespace korva::regex_engine
