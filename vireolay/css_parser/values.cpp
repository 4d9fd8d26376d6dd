/*
 * Searches, cleans, splits and writes out trees of component values. Tokens are the leaves;
 * functions and blocks hold children, which whitespace removal, the search for var() and
 * serialization walk by recursion. Only remove_whitespace changes the list it is given; the other
 * functions that produce text or groups return copies.
 */
#include "vireolay/css_parser/values.h"

#include <string_view>

#include "vireolay/base/invariant.h"
#include "vireolay/html/strings.h"

namespace vireolay::css_parser {
namespace {

// Lists up to this length are edited in place; longer ones are rebuilt.
constexpr size_t kInPlaceLimit = 50;

// Kind 0 stands for a missing neighbour and equals none of the delims that keeps_space looks for.
int32_t kind_at(const std::vector<ComponentValue>& values, size_t i) {
    return i < values.size() ? values[i].kind : 0;
}

// Without the space, "< =" would be written back as "<=".
bool keeps_space(int32_t before, int32_t after) {
    return (before == '<' || before == '>') && after == '=';
}

void append_value(std::string& out, const ComponentValue& value, bool separate);

void append_values(std::string& out, const std::vector<ComponentValue>& values, size_t count,
                   bool separate) {
    // Marks where this list's text begins, so the last pop_back removes only a space added here.
    // An empty list adds none, and the "(" before it survives.
    const size_t start = out.size();
    for (size_t i = 0; i < count; ++i) {
        append_value(out, values[i], separate);
        if (separate) out.push_back(' ');
    }
    if (separate && out.size() > start) out.pop_back();
}

// `separate` is passed down to the children: a function f holding a, a comma and b gives "f(a ,
// b)" with it and "f(a,b)" without.
void append_value(std::string& out, const ComponentValue& value, bool separate) {
    if (css_kind::is_token(value.kind)) {
        out.append(value.repr);
        return;
    }
    if (value.kind == css_kind::kFunction) {
        out.append(value.text);
        out.push_back('(');
        append_values(out, value.children, value.children.size(), separate);
        out.push_back(')');
        return;
    }
    const int32_t opening = css_kind::opening_of(value.kind);
    out.push_back(static_cast<char>(opening));
    append_values(out, value.children, value.children.size(), separate);
    out.push_back(opening == '(' ? ')' : opening == '[' ? ']' : '}');
}

}  // namespace

// Constant initialisation makes it usable from the initialisers of other globals, and its static
// lifetime lets value_at return a reference to it.
constinit const ComponentValue kNoValue{};

void skip_whitespace(std::span<const ComponentValue> values, size_t& p) {
    while (p < values.size() && values[p].kind == css_kind::kWhitespace) ++p;
}

std::string ident_text(const ComponentValue& value) {
    if (value.kind != css_kind::kIdent) return {};
    if (value.text.starts_with("--")) return value.text;
    return html::ascii_lower(value.text);
}

void remove_whitespace(std::vector<ComponentValue>& values, bool keep_comparison_spaces) {
    for (ComponentValue& value : values) {
        if (!css_kind::is_token(value.kind))
            remove_whitespace(value.children, keep_comparison_spaces);
    }
    auto removable = [&](const std::vector<ComponentValue>& list, size_t i) {
        if (list[i].kind != css_kind::kWhitespace) return false;
        const int32_t before = i == 0 ? 0 : list[i - 1].kind;
        return !(keep_comparison_spaces && keeps_space(before, kind_at(list, i + 1)));
    };
    // Each erase shifts the tail, which costs little in a short list but grows with the square of
    // the length; the other path moves each kept value into a second list.
    if (values.size() <= kInPlaceLimit) {
        // Each removal closes its gap at once: later tokens see what remains.
        for (size_t i = 0; i < values.size();) {
            if (removable(values, i)) {
                values.erase(values.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                // The index advances only when nothing was erased, because an erase brings the
                // next value to the same place.
                ++i;
            }
        }
        return;
    }
    // Longer lists: choose against the list as it was, then move once.
    std::vector<uint8_t> keep(values.size());
    for (size_t i = 0; i < values.size(); ++i) keep[i] = removable(values, i) ? 0 : 1;
    std::vector<ComponentValue> kept;
    kept.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        if (keep[i]) kept.push_back(std::move(values[i]));
    }
    values = std::move(kept);
}

bool contains_var(const std::vector<ComponentValue>& values) {
    for (const ComponentValue& value : values) {
        if (css_kind::is_token(value.kind)) continue;
        if (value.kind == css_kind::kFunction &&
            html::equals_ignoring_ascii_case(value.text, "var"))
            return true;
        if (contains_var(value.children)) return true;
    }
    return false;
}

std::string serialize_component_values(const std::vector<ComponentValue>& values, int32_t count,
                                       bool separate) {
    size_t n = values.size();
    // The count covers top-level values only; a function or block among them is written whole. A
    // count of 0 gives an empty string.
    if (count != -1) {
        if (count < 0 || static_cast<size_t>(count) > values.size()) {
            invariant_failed("css_parser::serialize_component_values: count past the list");
        }
        n = static_cast<size_t>(count);
    }
    std::string out;
    append_values(out, values, n, separate);
    return out;
}

std::string serialize_component_value(const ComponentValue& value, bool separate) {
    std::string out;
    append_value(out, value, separate);
    return out;
}

}  // namespace vireolay::css_parser

namespace vireolay::css_parser {

std::vector<std::vector<ComponentValue>> split_commas(const std::vector<ComponentValue>& values) {
    // Starting with one group keeps back() valid and gives an empty input one empty group. "a,,b"
    // gives three, the middle one empty.
    std::vector<std::vector<ComponentValue>> groups(1);
    for (const ComponentValue& value : values) {
        if (value.kind == css_kind::kComma) {
            groups.emplace_back();
        } else {
            groups.back().push_back(value);
        }
    }
    return groups;
}

std::optional<std::string> url_value(const ComponentValue& value) {
    if (value.kind == css_kind::kUrl) return html::trim(value.text, html::kWhitespace);
    if (value.kind != css_kind::kFunction) return std::nullopt;
    const std::string name = html::ascii_lower(value.text);
    if (name != "url" && name != "src") return std::nullopt;
    // The single argument found so far; a second one that is not whitespace rules the value out.
    const ComponentValue* only = nullptr;
    for (const ComponentValue& c : value.children) {
        if (c.kind == css_kind::kWhitespace) continue;
        if (only != nullptr) return std::nullopt;
        only = &c;
    }
    // An unquoted argument is refused here: src("a.png") gives a.png, src(a) gives nothing.
    if (only == nullptr || only->kind != css_kind::kString) return std::nullopt;
    return html::trim(only->text, html::kWhitespace);
}

}  // namespace vireolay::css_parser
