/*
 * Turns media text or tokens into a MediaQueryList. The input is grouped into blocks, stripped of
 * whitespace and split at commas, and parse_query reads each part first as a bare condition, then
 * as a media type with an optional condition. parse_condition and parse_in_parens call each other
 * to follow nesting. The small parsers move an index p past what they read, and a caller compares
 * it with the size to refuse leftovers. A part that fails becomes a query that matches nothing,
 * without touching its neighbours.
 */
#include <cmath>
#include <limits>

#include "vireolay/css_length/css_length.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/html/strings.h"
#include "vireolay/media_query/media_query.h"

namespace vireolay::media_query {
namespace {

using Values = std::vector<ComponentValue>;

using css_parser::is_delim;
using css_parser::value_at;

// True when no ")", "]" or "}" and no bad string or bad url occurs at any
// depth: the tokens of a ( ) group are balanced.
bool balanced(const Values& values) {
    for (const ComponentValue& v : values) {
        if (v.kind == css_kind::kRightParen || v.kind == css_kind::kRightBracket ||
            v.kind == css_kind::kRightBrace || v.kind == css_kind::kBadString ||
            v.kind == css_kind::kBadUrl) {
            return false;
        }
        if (!css_kind::is_token(v.kind) && !balanced(v.children)) return false;
    }
    return true;
}

// A value as read, before conversion. In "400px < width" the value comes before the name that
// decides its type, so conversion has to wait. The second field is set just for a ratio pair.
struct RawValue {
    ComponentValue first;
    std::optional<ComponentValue> second;
};

// A ratio pair of non-negative numbers around "/", or one number,
// dimension or identifier.
bool parse_feature_value(const Values& values, size_t& p, RawValue& out) {
    const ComponentValue& a = value_at(values, p);
    // The pair is tried first: read as a lone number, 16/9 would stop after 16 and leave /9
    // behind, and the caller would refuse the test. Here first is 16, second is 9 and p moves by
    // 3.
    if (a.kind == css_kind::kNumber && a.number >= 0 && is_delim(value_at(values, p + 1), '/') &&
        value_at(values, p + 2).kind == css_kind::kNumber && value_at(values, p + 2).number >= 0) {
        out.first = a;
        out.second = value_at(values, p + 2);
        p += 3;
        return true;
    }
    if (a.kind == css_kind::kNumber || a.kind == css_kind::kDimension ||
        a.kind == css_kind::kIdent) {
        out.first = a;
        out.second.reset();
        p += 1;
        return true;
    }
    return false;
}

// Gives 0 and leaves p alone when no comparison is found. The lookahead for "=" comes before the
// single sign is accepted, because "<=" arrives as two delimiters.
uint16_t parse_comparison(const Values& values, size_t& p) {
    const ComponentValue& v = value_at(values, p);
    if (is_delim(v, '=')) {
        p += 1;
        return comparison::kEqual;
    }
    if (is_delim(v, '<') || is_delim(v, '>')) {
        const bool less = is_delim(v, '<');
        if (is_delim(value_at(values, p + 1), '=')) {
            p += 2;
            return less ? comparison::kLessOrEqual : comparison::kGreaterOrEqual;
        }
        p += 1;
        return less ? comparison::kLess : comparison::kGreater;
    }
    return 0;
}

// Swaps the sides of a comparison, so that "600px < width" can be stored as width > 600. Equality
// reads the same both ways and is returned unchanged.
uint16_t mirrored(uint16_t op) {
    switch (op) {
        case comparison::kLess:
            return comparison::kGreater;
        case comparison::kGreater:
            return comparison::kLess;
        case comparison::kLessOrEqual:
            return comparison::kGreaterOrEqual;
        case comparison::kGreaterOrEqual:
            return comparison::kLessOrEqual;
        default:
            return op;
    }
}

// Turns a raw value into the plain float that eval_feature compares. A value whose type or unit
// does not suit the feature gives false and leaves "out" as it was.
bool convert_feature_value(const MediaFeatureDescriptor& d, const RawValue& raw,
                           const MediaParseContext& c, float& out) {
    const ComponentValue& v = raw.first;
    switch (d.value_type) {
        case names::kInteger:
            if (raw.second || v.kind != css_kind::kNumber || v.number_type != 0) return false;
            out = v.number;
            return true;
        case names::kLength: {
            if (raw.second) return false;
            CssLength length;
            if (!css_length::parse(length, v, css_length::kLength, {})) return false;
            css_length::PxContext px;
            // No element is in play, so em and ex are resolved against the host's default font
            // size; rem takes the context's root size and viewport units take the features' width
            // and height.
            const float font = style_host::default_font_size(c.host);
            px.font_size = font;
            px.ex_size = font;
            px.ch_size = 0;
            px.root_font_size = c.root_font_size;
            px.viewport_width = c.features.width;
            px.viewport_height = c.features.height;
            if (style_host::converts_points(c.host)) {
                px.host = c.host;
                px.pt_to_px = [](const void* h, float pt) {
                    return style_host::pt_to_px(static_cast<const StyleHost*>(h), pt);
                };
            }
            css_length::resolve_to_px(px, length);
            out = length.value;
            return true;
        }
        case names::kResolution: {
            if (raw.second) return false;
            if (v.kind == css_kind::kIdent && html::ascii_lower(v.text) == "infinite") {
                out = std::numeric_limits<float>::infinity();
                return true;
            }
            if (v.kind != css_kind::kDimension || v.number < 0) return false;
            const std::string unit = html::ascii_lower(v.text);
            if (unit == "dpi") {
                // All units are brought to dots per inch: 2dppx gives 192 and compares equal to
                // 192dpi, and 100dpcm gives 254.
                out = v.number;
            } else if (unit == "dpcm") {
                out = v.number * 2.54f;
            } else if (unit == "dppx" || unit == "x") {
                out = v.number * 96.0f;
            } else {
                return false;
            }
            return true;
        }
        case names::kRatio:
            if (v.kind != css_kind::kNumber || v.number < 0) return false;
            if (raw.second) {
                if (raw.second->kind != css_kind::kNumber || raw.second->number < 0) return false;
                // 16/9 gives about 1.778, comparable with width divided by height; a lone 2 means
                // the same as 2/1.
                out = v.number / raw.second->number;
            } else {
                out = v.number;
            }
            return true;
        case names::kKeyword: {
            if (raw.second || v.kind != css_kind::kIdent) return false;
            const StringId id = string_id::intern(*c.names, html::ascii_lower(v.text));
            for (StringId k : d.keywords) {
                if (k == id) {
                    out = static_cast<float>(id);
                    return true;
                }
            }
            return false;
        }
        default:
            return false;
    }
}

bool parse_in_parens(const ComponentValue& value, MediaConditionOperand& out,
                     const MediaParseContext& c);

// Reads "not X", or operands joined by "and" or by "or". True means that a condition was read up
// to p, not that the input is used up; the caller checks the rest. After false p may have moved,
// so each attempt starts with its own index.
bool parse_condition(const Values& values, size_t& p, bool allow_or, MediaCondition& out,
                     const MediaParseContext& c) {
    out = MediaCondition{};
    // "not" takes one operand and ends the condition: in "not (a) and (b)" p stops at "and", and
    // the caller refuses the leftover.
    if (css_parser::ident_text(value_at(values, p)) == "not") {
        MediaConditionOperand operand;
        if (!parse_in_parens(value_at(values, p + 1), operand, c)) return false;
        out.op = names::kNot;
        out.operands.push_back(std::move(operand));
        p += 2;
        return true;
    }
    MediaConditionOperand first;
    if (!parse_in_parens(value_at(values, p), first, c)) return false;
    out.op = names::kAnd;
    out.operands.push_back(std::move(first));
    ++p;
    // One level may not mix the two words. In "(a) and (b) or (c)" the loop stops at "or" and
    // returns true with p there, so the caller finds leftovers.
    bool seen_and = false, seen_or = false;
    for (;;) {
        const std::string word = css_parser::ident_text(value_at(values, p));
        if (word == "and" && !seen_or) {
            seen_and = true;
            out.op = names::kAnd;
        } else if (word == "or" && allow_or && !seen_and) {
            seen_or = true;
            out.op = names::kOr;
        } else {
            return true;
        }
        MediaConditionOperand next;
        if (!parse_in_parens(value_at(values, p + 1), next, c)) return false;
        out.operands.push_back(std::move(next));
        p += 2;
    }
}

// A feature name of a range form: an identifier other than "infinite" with
// a descriptor of kind range.
std::optional<MediaFeatureDescriptor> range_name(const ComponentValue& v, std::string& name) {
    if (v.kind != css_kind::kIdent) return std::nullopt;
    name = html::ascii_lower(v.text);
    if (name == "infinite") return std::nullopt;
    auto d = feature_descriptor(name);
    if (!d || d->kind != names::kRange) return std::nullopt;
    return d;
}

bool parse_feature_test(const Values& l, const MediaParseContext& c, MediaFeatureTest& test) {
    // A bare name asks whether the feature is anything but zero: (color) becomes color != 0.
    // Orientation is compared with the id of none, which is neither portrait nor landscape, so it
    // holds for both.
    if (l.size() == 1) {
        if (l[0].kind != css_kind::kIdent) return false;
        const std::string name = html::ascii_lower(l[0].text);
        if (!feature_descriptor(name)) return false;
        test.name = name;
        test.value1 = name == "orientation" ? static_cast<float>(names::kNone) : 0.0f;
        test.op1 = comparison::kNotEqual;
        return true;
    }
    if (l.size() >= 2 && l[0].kind == css_kind::kIdent && is_delim(l[1], ':')) {
        size_t p = 2;
        RawValue raw;
        if (!parse_feature_value(l, p, raw) || p != l.size()) return false;
        std::string name = html::ascii_lower(l[0].text);
        // The prefixes turn into range comparisons: "min-width: 600px" becomes width >= 600. The
        // size check keeps a bare "min-" from becoming an empty name, and a discrete feature such
        // as orientation takes no prefix.
        if (name.size() > 4 && (name.starts_with("min-") || name.starts_with("max-"))) {
            const bool is_min = name.starts_with("min-");
            name = name.substr(4);
            auto d = feature_descriptor(name);
            if (!d || d->kind != names::kRange) return false;
            if (!convert_feature_value(*d, raw, c, test.value1)) return false;
            test.op1 = is_min ? comparison::kGreaterOrEqual : comparison::kLessOrEqual;
        } else {
            auto d = feature_descriptor(name);
            if (!d || !convert_feature_value(*d, raw, c, test.value1)) return false;
            test.op1 = comparison::kEqual;
        }
        test.name = name;
        return true;
    }
    if (l.size() <= 2) return false;
    // name op value
    {
        // A failure here falls through instead of returning, because a leading identifier can also
        // be a value, as in "infinite > resolution".
        std::string name;
        size_t p = 1;
        RawValue raw;
        if (auto d = range_name(l[0], name)) {
            const uint16_t op = parse_comparison(l, p);
            if (op != 0 && parse_feature_value(l, p, raw) && p == l.size() &&
                convert_feature_value(*d, raw, c, test.value1)) {
                test.name = name;
                test.op1 = op;
                return true;
            }
        }
    }
    // value op name, and value op name op value
    size_t p = 0;
    RawValue first;
    if (!parse_feature_value(l, p, first)) return false;
    const uint16_t op1 = parse_comparison(l, p);
    if (op1 == 0) return false;
    std::string name;
    auto d = range_name(value_at(l, p), name);
    if (!d) return false;
    ++p;
    if (p == l.size()) {
        if (!convert_feature_value(*d, first, c, test.value1)) return false;
        test.name = name;
        // The name is stored on the left, so the operator is turned round; op2 stays 0, which
        // marks a single comparison.
        test.op1 = mirrored(op1);
        return true;
    }
    // Both signs must point the same way: "400px <= width < 700px" is taken, "400px < width >
    // 300px" is not, and "=" has no place in the double form.
    const bool less = op1 == comparison::kLess || op1 == comparison::kLessOrEqual;
    const bool greater = op1 == comparison::kGreater || op1 == comparison::kGreaterOrEqual;
    if (!less && !greater) return false;
    const uint16_t op2 = parse_comparison(l, p);
    const bool less2 = op2 == comparison::kLess || op2 == comparison::kLessOrEqual;
    const bool greater2 = op2 == comparison::kGreater || op2 == comparison::kGreaterOrEqual;
    if (!(less && less2) && !(greater && greater2)) return false;
    RawValue second;
    if (!parse_feature_value(l, p, second) || p != l.size()) return false;
    if (!convert_feature_value(*d, first, c, test.value1) ||
        !convert_feature_value(*d, second, c, test.value2)) {
        return false;
    }
    test.name = name;
    // op1 is not mirrored here, as eval_feature puts value1 on its left in the double form.
    test.op1 = op1;
    test.op2 = op2;
    return true;
}

bool parse_in_parens(const ComponentValue& value, MediaConditionOperand& out,
                     const MediaParseContext& c) {
    out = MediaConditionOperand{};
    if (value.kind == css_kind::kParenBlock) {
        const Values& l = value.children;
        {
            size_t p = 0;
            MediaCondition nested;
            // A nested condition is tried first and has to use up the whole group; otherwise the
            // attempt is dropped and the same tokens are read as a feature test.
            if (!l.empty() && parse_condition(l, p, true, nested, c) && p == l.size()) {
                out.kind = MediaConditionOperand::Kind::Condition;
                out.condition.push_back(std::move(nested));
                return true;
            }
        }
        if (l.empty()) {
            out.kind = MediaConditionOperand::Kind::GeneralEnclosed;
            return true;
        }
        MediaFeatureTest test;
        if (parse_feature_test(l, c, test)) {
            out.kind = MediaConditionOperand::Kind::Feature;
            out.test = std::move(test);
            return true;
        }
        // Well-formed but unrecognised contents are accepted and evaluate to Unknown, so "(foo: 1)
        // or (color)" can still match through color. Unbalanced contents make the whole query
        // fail.
        if (!balanced(l)) return false;
        out.kind = MediaConditionOperand::Kind::GeneralEnclosed;
        return true;
    }
    if (value.kind == css_kind::kFunction) {
        if (!balanced(value.children)) return false;
        out.kind = MediaConditionOperand::Kind::GeneralEnclosed;
        return true;
    }
    return false;
}

// The order of the table is the numbering: a word's index plus 1 is its type, so screen at index 2
// gives 3. A word not listed gives 0, which fits no device, and "not" in front of it then matches.
MediaType media_type_of(const std::string& word) {
    static constexpr std::string_view kTypes[] = {"all",      "print",      "screen",   "tty",
                                                  "tv",       "projection", "handheld", "braille",
                                                  "embossed", "aural",      "speech"};
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        if (kTypes[i] == word) return static_cast<MediaType>(i + 1);
    }
    return 0;
}

MediaQuery parse_query(const Values& part, const MediaParseContext& c) {
    // A default MediaQuery is "not all", which never matches. It is returned for every failure, so
    // a bad part keeps its place in the list.
    MediaQuery invalid;
    if (part.empty()) return invalid;
    {
        size_t p = 0;
        MediaCondition condition;
        // "not (color)" is read here, as a condition with its own "not", and leaves q.negated
        // false. "not print" fails here, because print is no group, and goes on to the form with a
        // type.
        if (parse_condition(part, p, true, condition, c) && p == part.size()) {
            MediaQuery q;
            q.condition.push_back(std::move(condition));
            q.media_type = 1;
            q.negated = false;
            return q;
        }
    }
    MediaQuery q;
    q.negated = false;
    size_t p = 0;
    const std::string first = css_parser::ident_text(value_at(part, 0));
    if (first == "only") {
        ++p;
    } else if (first == "not") {
        q.negated = true;
        ++p;
    }
    const ComponentValue& type = value_at(part, p);
    if (type.kind != css_kind::kIdent) return invalid;
    const std::string word = css_parser::ident_text(type);
    // These words cannot be media types; without the check they would pass as unknown types with
    // number 0.
    if (word == "only" || word == "not" || word == "and" || word == "or" || word == "layer") {
        return invalid;
    }
    q.media_type = media_type_of(word);
    ++p;
    if (p == part.size()) return q;
    if (css_parser::ident_text(value_at(part, p)) != "and") return invalid;
    ++p;
    MediaCondition condition;
    // "or" is not allowed after a type: in "screen and (color) or (width)" the condition ends at
    // "or" and the leftover makes the query invalid.
    if (!parse_condition(part, p, false, condition, c) || p != part.size()) return invalid;
    q.condition.push_back(std::move(condition));
    return q;
}

}  // namespace

std::optional<MediaFeatureDescriptor> feature_descriptor(std::string_view name) {
    struct Row {
        std::string_view name;
        StringId kind;
        StringId type;
    };
    static constexpr Row kRows[] = {
        {"color", names::kRange, names::kInteger},
        {"width", names::kRange, names::kLength},
        {"height", names::kRange, names::kLength},
        {"monochrome", names::kRange, names::kInteger},
        {"resolution", names::kRange, names::kResolution},
        {"orientation", names::kDiscrete, names::kKeyword},
        {"color-index", names::kRange, names::kInteger},
        {"device-width", names::kRange, names::kLength},
        {"aspect-ratio", names::kRange, names::kRatio},
        {"device-height", names::kRange, names::kLength},
        {"device-aspect-ratio", names::kRange, names::kRatio},
    };
    for (const Row& row : kRows) {
        if (row.name == name) {
            MediaFeatureDescriptor d{row.kind, row.type, {}};
            // Orientation is the one keyword feature in the table, so its words can be fixed here.
            if (row.type == names::kKeyword) d.keywords = {names::kPortrait, names::kLandscape};
            return d;
        }
    }
    return std::nullopt;
}

MediaQueryList parse_media_query_list(std::vector<ComponentValue> values,
                                      const MediaParseContext& context) {
    values = css_parser::consume_component_values(std::move(values));
    // The parsers count items and look at fixed offsets such as p + 1, so whitespace has to be
    // gone before they run.
    css_parser::remove_whitespace(values, true);
    MediaQueryList list;
    // Empty input gives an empty list, which list_matches accepts everywhere, unlike an invalid
    // query, which matches nothing.
    if (values.empty()) return list;
    for (const Values& part : css_parser::split_commas(values)) {
        list.queries.push_back(parse_query(part, context));
    }
    return list;
}

MediaQueryList parse_media_text(std::string_view text, const MediaParseContext& context) {
    return parse_media_query_list(css_parser::parse_component_values(text, 0), context);
}

}  // namespace vireolay::media_query
