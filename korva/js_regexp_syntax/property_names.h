#pragma once
// The Unicode property names and values that `\p{...}` and `\P{...}` admit,
// each table sorted in byte order (generated into property_names.cpp).
#include <algorithm>
#include <array>
#include <string_view>

namespace korva::js_regexp_syntax {

// General_Category values with their aliases (after gc=, General_Category= or alone).
extern const std::array<std::string_view, 80> kGeneralCategoryValues;
// Script values with their aliases (after sc=, Script=, scx= or Script_Extensions=).
extern const std::array<std::string_view, 346> kScriptValues;
// Binary properties with their aliases (alone).
extern const std::array<std::string_view, 98> kBinaryProperties;
// Properties of strings (alone, only with the `v` flag).
extern const std::array<std::string_view, 7> kStringProperties;

// Exact, case-sensitive lookup.
template <size_t N>
bool contains_name(const std::array<std::string_view, N>& table, std::string_view name) {
  return std::binary_search(table.begin(), table.end(), name);
}

// Whether `name=value` names a property value: General_Category and gc take
// General_Category values, Script, sc, Script_Extensions and scx take scripts.
bool is_valid_property_value(std::string_view name, std::string_view value);

}  // namespace korva::js_regexp_syntax
