#pragma once
// Token-kind groups shared by the grammar.
#include "korva/js_parser/lexer/kind.h"

namespace korva::js_parser {

// The contextual words, `async` through `static`.
constexpr bool is_contextual(Kind k) {
    return k >= Kind::Async && k <= Kind::Static;
}
// Words that never name a binding: `break` through `with`, `true`, `false`, `null`.
constexpr bool is_reserved_word(Kind k) {
    return (k >= Kind::Break && k <= Kind::With) || k == Kind::True || k == Kind::False ||
           k == Kind::Null;
}
// Tokens after which `yield` or `await` outside their context are operators.
// `in` and `instanceof` are binary operators and never begin an operand, so
// `await instanceof F` and `yield in o` use the words as names.
constexpr bool begins_operand_after_yield_or_await(Kind k) {
    if (k == Kind::In || k == Kind::Instanceof) return false;
    return k == Kind::Ident || is_keyword_kind(k) || is_numeric_kind(k) || k == Kind::Str ||
           k == Kind::RegExp;
}
// Names, keywords and contextual words: valid property names.
constexpr bool is_word(Kind k) {
    return k == Kind::Ident || is_keyword_kind(k);
}

}  // namespace korva::js_parser
