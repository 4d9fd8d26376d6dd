#pragma once
// Values of numeric literal tokens, computed when the parser builds the
// literal node.
#include <cstdint>
#include <optional>
#include <string_view>

#include "korva/big_integer/big_integer.h"
#include "korva/js_allocator/arena.h"
#include "korva/js_parser/lexer/kind.h"

namespace korva::js_parser {

enum class NumberBase : uint8_t { Float = 0, Decimal = 1, Binary = 2, Octal = 3, Hex = 4 };

struct NumberValue {
    double value = 0;
    NumberBase base = NumberBase::Float;
};

// The value of a Decimal, Float, Binary, Octal, Hex or exponent token from
// its source text. Nothing when a float text cannot be converted (only after
// a lexer error, such as `1e` without exponent digits): the parser reports
// "invalid float".
std::optional<NumberValue> parse_number_value(std::string_view text, Kind kind,
                                              bool has_numeric_separator);

// The value of a BigInt token as decimal digits: the source slice where the
// token is already decimal without separators, otherwise a text registered
// in the arena. The conversion of a binary, octal or hex literal asks `stop`
// between its steps and gives none once it answered yes.
std::optional<Atom> parse_bigint_value(std::string_view text, Kind kind, bool has_numeric_separator,
                                       Arena& arena, big_integer::StopCheck stop = {});

// Conversions of validated digit strings (at least one digit). Each gives the
// correctly rounded double (round to nearest, ties to even).
double parse_decimal_digits(std::string_view digits);
double parse_binary_digits(std::string_view digits);
double parse_binary_digits_with_separators(std::string_view digits);
double parse_octal_digits(std::string_view digits);
double parse_octal_digits_with_separators(std::string_view digits);
double parse_hex_digits(std::string_view digits);
double parse_hex_digits_with_separators(std::string_view digits);

}  // namespace korva::js_parser
