#pragma once
// Full, locale-independent case mapping of UTF-8 text (the simple
// mappings, the unconditional special casings and the Final_Sigma rule),
// with the character data of the generated tables (unicode_tables.h).
#include <cstdint>
#include <string>
#include <string_view>

namespace korva::unicode {

enum class CaseMapping : uint8_t { Lower, Upper };

std::string map_case(std::string_view utf8, CaseMapping mapping);

bool is_cased(uint32_t cp);
bool is_case_ignorable(uint32_t cp);

}  // namespace korva::unicode
