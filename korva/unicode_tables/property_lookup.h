// Unicode property names looked up in the static tables: the property escapes
// of patterns name a General_Category, Script or Script_Extensions value, a
// binary property or a property of strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "korva/unicode_tables/unicode_data.h"

namespace korva::unicode_tables {

enum class PropertyLookupKind : uint8_t {
    GeneralCategory = 0,   // after gc= or General_Category=
    Script = 1,            // after sc= or Script=
    ScriptExtensions = 2,  // after scx= or Script_Extensions=
    LoneName = 3,          // no =
};

struct PropertyLookupResult {
    enum class Form : uint8_t { NotFound, Ranges, Strings };
    Form form = Form::NotFound;
    RangeTable ranges{nullptr, 0};
    StringTable strings{nullptr, 0};

    bool found() const { return form != Form::NotFound; }
};

// Exact, case-sensitive, byte-wise name matching; no loose matching.
PropertyLookupResult lookup_unicode_property(std::string_view name, PropertyLookupKind kind,
                                             bool unicode_sets);
std::optional<uint32_t> general_category_index(std::string_view name);
std::optional<uint32_t> script_index(std::string_view name);

// Whether one of the table's ranges holds the code point.
bool contains(const RangeTable& table, uint32_t cp);

}  // namespace korva::unicode_tables
