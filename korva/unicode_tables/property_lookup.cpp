/*
 * Resolves the names in a pattern's property escapes to static tables. General_Category and Script
 * names are binary-searched in sorted name lists, which yields an index into the matching table
 * array; binary and string properties are scanned one by one. A name that matches nothing gives
 * NotFound, which is distinct from a found table with no ranges. Results point into the static
 * tables and own nothing.
 */
#include "korva/unicode_tables/property_lookup.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace korva::unicode_tables {

namespace {

// Name lists are sorted by length, then byte-wise.
bool name_less(const PropertyName& entry, std::string_view name) {
    if (entry.length != name.size()) return entry.length < name.size();
    // Both lengths are equal here, so one byte count fits both names.
    return std::memcmp(entry.name, name.data(), name.size()) < 0;
}

std::optional<uint32_t> find_name(std::span<const PropertyName> names, std::string_view name) {
    auto it = std::lower_bound(names.begin(), names.end(), name, name_less);
    // lower_bound gives the first entry not less than the name, which may be a different name or
    // the end, so equality is checked separately.
    if (it == names.end() || it->length != name.size() ||
        std::memcmp(it->name, name.data(), name.size()) != 0) {
        return std::nullopt;
    }
    return it->index;
}

PropertyLookupResult ranges_result(const RangeTable& table) {
    PropertyLookupResult result;
    result.form = PropertyLookupResult::Form::Ranges;
    result.ranges = table;
    return result;
}

// A property without a short name has a null alias, which must not reach the string comparison.
bool equals(const char* text, std::string_view name) {
    return text != nullptr && name == text;
}

}  // namespace

std::optional<uint32_t> general_category_index(std::string_view name) {
    return find_name({kGeneralCategoryNames, kGeneralCategoryNameCount}, name);
}

std::optional<uint32_t> script_index(std::string_view name) {
    return find_name({kScriptNames, kScriptNameCount}, name);
}

// upper_bound finds the first range starting after cp, so only the range before it can hold cp.
// With 41-5A and 61-61, 5B lands on the second range and fails against 5A. An empty table returns
// before anything is dereferenced.
bool contains(const RangeTable& table, uint32_t cp) {
    const UnicodeRange* end = table.ranges + table.count;
    const UnicodeRange* it = std::upper_bound(
        table.ranges, end, cp, [](uint32_t c, const UnicodeRange& r) { return c < r.first; });
    return it != table.ranges && cp <= (it - 1)->last;
}

PropertyLookupResult lookup_unicode_property(std::string_view name, PropertyLookupKind kind,
                                             bool unicode_sets) {
    switch (kind) {
        case PropertyLookupKind::Script:
        case PropertyLookupKind::ScriptExtensions: {
            auto index = script_index(name);
            // Katakana_Or_Hiragana is a value of the Script property that no code
            // point has (and no Script_Extensions list names): a valid, empty set.
            if (!index && (name == "Hrkt" || name == "Katakana_Or_Hiragana"))
                return ranges_result(RangeTable{nullptr, 0});
            if (!index) return {};
            return ranges_result(kind == PropertyLookupKind::Script
                                     ? kScriptTables[*index]
                                     : kScriptExtensionTables[*index]);
        }
        // A lone name is tried as a binary property, then as a property of strings if unicode_sets
        // is on, then as a General_Category value. Script names are not tried.
        case PropertyLookupKind::LoneName:
            for (const BinaryProperty& p : kBinaryProperties) {
                if (equals(p.name, name) || equals(p.alias, name)) return ranges_result(p.table);
            }
            if (unicode_sets) {
                for (const StringProperty& p : kStringProperties) {
                    if (equals(p.name, name)) {
                        PropertyLookupResult result;
                        result.form = PropertyLookupResult::Form::Strings;
                        result.strings = p.table;
                        return result;
                    }
                }
            }
            [[fallthrough]];
        case PropertyLookupKind::GeneralCategory: {
            auto index = general_category_index(name);
            if (!index) return {};
            return ranges_result(kGeneralCategoryTables[*index]);
        }
    }
    return {};
}

}  // namespace korva::unicode_tables
