#pragma once
// The checker's parsing functions over the shared state. Each yields a node,
// nothing (std::nullopt, the reader back where it was unless said otherwise)
// or the diagnostic that ends the check.
#include <expected>
#include <optional>

#include "korva/js_diagnostics/diagnostic.h"
#include "korva/js_regexp_syntax/pattern.h"
#include "korva/js_regexp_syntax/reader.h"
#include "korva/propagate/propagate.h"

namespace korva::js_regexp_syntax {

template <class T>
using Parsed = std::expected<std::optional<T>, JsDiagnostic>;

// The span of whichever node a Term or ClassElement holds, boxed or not.
template <class Variant>
Span span_of_node(const Variant& node) {
    return std::visit(
        [](const auto& n) -> Span {
            if constexpr (requires { n->span; })
                return n->span;
            else
                return n.span;
        },
        node);
}

// The end of a check its poll stopped, at the reader's place.
std::unexpected<JsDiagnostic> stopped(const PatternParserState& state);

// Counts the capturing groups and collects the group names into the state.
std::expected<void, JsDiagnostic> scan_capturing_groups(PatternParserState& state);

std::expected<Disjunction, JsDiagnostic> parse_disjunction(PatternParserState& state);
Parsed<uint64_t> read_decimal_digits(PatternParserState& state);

// After a backslash outside a class (`backslash` is its offset).
Parsed<Term> parse_atom_escape(PatternParserState& state, uint32_t backslash);
Parsed<Character> parse_character_escape(PatternParserState& state, uint32_t backslash);
Parsed<uint32_t> parse_unicode_escape(PatternParserState& state, bool strict);
std::optional<CharacterClassEscape> parse_class_escape_kind(PatternParserState& state,
                                                            uint32_t backslash);

struct ParsedGroupName {
    std::string_view written;
    std::string decoded;
};
// At `<`: the name up to and including `>`.
Parsed<ParsedGroupName> parse_group_name(PatternParserState& state);

Parsed<CharacterClass> parse_character_class(PatternParserState& state);
// After the backslash; only in Unicode mode.
Parsed<UnicodePropertyEscape> parse_property_escape(PatternParserState& state, uint32_t backslash);
// Whether `name=value` names a property value: General_Category and gc take
// General_Category values, Script, sc, Script_Extensions and scx take scripts.
bool is_valid_property_value(std::string_view name, std::string_view value);

}  // namespace korva::js_regexp_syntax
