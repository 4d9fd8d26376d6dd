/*
 * Works out whether an @supports condition holds, by recursive descent over grouped component
 * values. eval_supports reads the `not`, `and` and `or` level and hands each operand to
 * eval_supports_in_parens, which calls back for a nested condition or else tries a declaration.
 * The return value tells whether the grammar was met and `result` carries the answer, so `result`
 * means nothing after a false return.
 */
#include "vireolay/css_parser/values.h"
#include "vireolay/html/strings.h"
#include "vireolay/stylesheet/stylesheet.h"

namespace vireolay::stylesheet {
namespace {

using css_parser::skip_whitespace;
using css_parser::value_at;

}  // namespace

std::string next_word(const std::vector<ComponentValue>& values, size_t& cursor) {
    skip_whitespace(values, cursor);
    const ComponentValue& v = value_at(values, cursor);
    if (v.kind != css_kind::kIdent) return {};
    return html::ascii_lower(v.text);
}

bool eval_supports(const std::vector<ComponentValue>& values, size_t& cursor, bool& result,
                   SheetParseContext& context) {
    // `not(` without a space is a function token, not this word, so `not(display: flex)` goes on
    // to the function case and yields false.
    if (next_word(values, cursor) == "not") {
        ++cursor;
        skip_whitespace(values, cursor);
        bool operand = false;
        if (!eval_supports_in_parens(value_at(values, cursor), operand, context)) return false;
        ++cursor;
        result = !operand;
        return true;
    }
    skip_whitespace(values, cursor);
    if (!eval_supports_in_parens(value_at(values, cursor), result, context)) return false;
    ++cursor;
    size_t look = cursor;
    const std::string keyword = next_word(values, look);
    if (keyword != "and" && keyword != "or") return true;
    for (;;) {
        look = cursor;
        // A different keyword ends the condition with the cursor left before it: `(a) and (b) or
        // (c)` stops short of `or`, and the caller must check for leftover values.
        if (next_word(values, look) != keyword) return true;
        cursor = look + 1;
        skip_whitespace(values, cursor);
        bool operand = false;
        if (!eval_supports_in_parens(value_at(values, cursor), operand, context)) return false;
        ++cursor;
        result = keyword == "and" ? (result && operand) : (result || operand);
    }
}

bool eval_supports_in_parens(const ComponentValue& value, bool& result,
                             SheetParseContext& context) {
    if (value.kind == css_kind::kParenBlock) {
        const std::vector<ComponentValue>& inner = value.children;
        {
            size_t cursor = 0;
            bool nested = false;
            if (eval_supports(inner, cursor, nested, context)) {
                skip_whitespace(inner, cursor);
                if (cursor >= inner.size()) {
                    result = nested;
                    return true;
                }
            }
        }
        for (const ComponentValue& v : inner) {
            if (v.kind == css_kind::kSemicolon) {
                result = false;
                return true;
            }
        }
        // A declaration counts as supported when parsing it leaves something in this scratch
        // store.
        DeclarationStore store;
        css_parser::parse_declarations(store, context.environment, inner, "");
        result = !store.declarations.empty();
        return true;
    }
    if (value.kind == css_kind::kFunction) {
        result = false;
        return true;
    }
    return false;
}

}  // namespace vireolay::stylesheet
