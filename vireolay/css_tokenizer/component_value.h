#pragma once

// One record for CSS tokens and for the component values (functions and
// blocks) grouped from them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vireolay {

// Values of ComponentValue::kind. Zero or more is a single code point token
// (whitespace, punctuation, delims); -99 or more is a token; less is a
// function or a block.
namespace css_kind {
inline constexpr int32_t kWhitespace = 32;
inline constexpr int32_t kLeftParen = 40;
inline constexpr int32_t kRightParen = 41;
inline constexpr int32_t kComma = 44;
inline constexpr int32_t kColon = 58;
inline constexpr int32_t kSemicolon = 59;
inline constexpr int32_t kLeftBracket = 91;
inline constexpr int32_t kRightBracket = 93;
inline constexpr int32_t kLeftBrace = 123;
inline constexpr int32_t kRightBrace = 125;
inline constexpr int32_t kEnd = -1;
inline constexpr int32_t kCdc = -8;
inline constexpr int32_t kCdo = -9;
inline constexpr int32_t kDimension = -10;
inline constexpr int32_t kPercentage = -11;
inline constexpr int32_t kNumber = -12;
inline constexpr int32_t kBadUrl = -13;
inline constexpr int32_t kUrl = -14;
inline constexpr int32_t kBadString = -15;
inline constexpr int32_t kString = -16;
inline constexpr int32_t kHash = -17;
inline constexpr int32_t kAtKeyword = -18;
inline constexpr int32_t kFunctionToken = -19;
inline constexpr int32_t kIdent = -20;
inline constexpr int32_t kFunction = -100;
inline constexpr int32_t kParenBlock = -140;
inline constexpr int32_t kBracketBlock = -191;
inline constexpr int32_t kBraceBlock = -223;

constexpr bool is_token(int32_t kind) {
    return kind >= -99;
}
// The block kind of an opening "(", "[" or "{".
constexpr int32_t block_of(int32_t opening) {
    return -(100 + opening);
}
// The opening code point of a block kind.
constexpr int32_t opening_of(int32_t block) {
    return -block - 100;
}
// The kind that closes what "(", "[", "{" or a function token opens.
constexpr int32_t closing_of(int32_t opening) {
    return opening == kLeftBracket ? kRightBracket
           : opening == kLeftBrace ? kRightBrace
                                   : kRightParen;
}
}  // namespace css_kind

struct ComponentValue {
    std::string text;                      // value of ident, function, at-keyword, hash,
                                           // string and url tokens; unit of a dimension;
                                           // name of a function value
    std::vector<ComponentValue> children;  // arguments of a function, contents of a block
    std::string repr;                      // exact source text of a token
    float number = 0;                      // number, percentage and dimension tokens
    uint8_t number_type = 0;               // 1: written with a fraction or an exponent
    int32_t kind = 0;
    uint8_t hash_is_id = 0;  // hash tokens: the name would start an identifier

    ComponentValue() = default;
    // A copy keeps the fields that belong to the kind and zeroes the others.
    ComponentValue(const ComponentValue& other);
    ComponentValue& operator=(const ComponentValue& other);
    ComponentValue(ComponentValue&&) noexcept = default;
    ComponentValue& operator=(ComponentValue&&) noexcept = default;
};

namespace css_tokenizer {

// The CSS text that reads back as the token `value` (kind, text, number):
// what a token that the system creates carries as its `repr`, so that it
// serialises like a token that was read.
std::string token_repr(const ComponentValue& value);

// A token that the system creates, with its `repr` filled in by token_repr.
// `number_type` 1 marks a number that has a fraction or an exponent.
ComponentValue make_token(int32_t kind, std::string text, float number = 0,
                          uint8_t number_type = 0);

}  // namespace css_tokenizer
}  // namespace vireolay
