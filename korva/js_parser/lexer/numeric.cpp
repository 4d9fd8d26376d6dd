// Numeric literal tokens: extent, kind and malformations. Values are
// computed later, when the parser builds the literal (number_value.cpp).
#include "korva/js_diagnostics/diagnostics.h"
#include "korva/js_parser/lexer/escape.h"
#include "korva/js_parser/lexer/lexer.h"

namespace korva::js_parser {
namespace {

constexpr bool is_digit(uint8_t b) {
    return b >= '0' && b <= '9';
}

// Both overloads answer false at the end of the text, so callers may probe the next byte without a
// bounds check of their own, and neither moves the cursor.
bool next_is(const Lexer& lx, bool (*pred)(uint8_t)) {
    return !lx.source.at_end() && pred(lx.source.peek_byte());
}
bool next_is(const Lexer& lx, char c) {
    return !lx.source.at_end() && lx.source.peek_byte() == static_cast<uint8_t>(c);
}

constexpr bool is_digit_fn(uint8_t b) {
    return is_digit(b);
}
constexpr bool is_binary(uint8_t b) {
    return b == '0' || b == '1';
}
constexpr bool is_octal(uint8_t b) {
    return b >= '0' && b <= '7';
}
constexpr bool is_hex(uint8_t b) {
    return hex_value(b) >= 0;
}

// Digits after the first one, a single `_` allowed between two digits. A
// misplaced `_` is reported at the character after it; the answer is false.
bool digit_run(Lexer& lx, bool (*is_run_digit)(uint8_t)) {
    for (;;) {
        if (next_is(lx, is_run_digit)) {
            ++lx.source.offset;
        } else if (next_is(lx, '_')) {
            ++lx.source.offset;
            // The flag goes up before the digit test, so it is also set when the run fails. The
            // digit after the `_` is only tested here; the next round takes it.
            lx.token.has_numeric_separator = true;
            if (!next_is(lx, is_run_digit)) {
                lx.unexpected_character();
                return false;
            }
        } else {
            return true;
        }
    }
}

void decimal_run(Lexer& lx) {
    // The answer is dropped: after a reported `_` the decimal paths still go on to their suffix
    // and end checks, whereas radix gives up with Eof.
    digit_run(lx, is_digit_fn);
}

// A digit run that must begin with a digit.
void decimal_digits(Lexer& lx) {
    if (!next_is(lx, is_digit_fn)) {
        lx.unexpected_character();
        return;
    }
    ++lx.source.offset;
    decimal_run(lx);
}

// After `e`/`E`.
Kind exponent(Lexer& lx) {
    Kind kind = Kind::PositiveExponential;
    if (next_is(lx, '-')) {
        ++lx.source.offset;
        kind = Kind::NegativeExponential;
    } else if (next_is(lx, '+')) {
        ++lx.source.offset;
    }
    decimal_digits(lx);
    return kind;
}

bool next_is_exponent(const Lexer& lx) {
    return next_is(lx, 'e') || next_is(lx, 'E');
}

// After the `.`: optional fraction digits, then an optional exponent.
Kind fraction(Lexer& lx) {
    if (next_is(lx, is_digit_fn)) decimal_digits(lx);
    if (next_is_exponent(lx)) {
        ++lx.source.offset;
        // The exponent's own kind is dropped, since a literal with a dot is Float either way:
        // `1.5e-3` is Float, `1e-3` NegativeExponential.
        exponent(lx);
    }
    return Kind::Float;
}

// Letters, digits, `$`, `_` or an ID_Start character directly after a
// literal make it malformed; lexing ends there.
Kind end_check(Lexer& lx, Kind kind) {
    if (lx.source.at_end()) return kind;
    uint32_t size;
    const char32_t c = lx.source.decode_at(lx.source.offset, &size);
    // A digit counts here but not in the loop below. In `0b12` the run stops before `2`, which is
    // reported by itself; in `3in` the range covers `in`, without the `3`.
    if (c < 0x80 ? !is_ascii_id_continue(c) : !unicode_id_start(c)) return kind;
    const uint32_t start = lx.source.offset;
    lx.source.offset += size;
    for (;;) {
        const char32_t n = lx.source.decode_at(lx.source.offset, &size);
        if (n == kEndOfText || !(n < 0x80 ? is_ascii_id_start(n) : unicode_id_start(n))) break;
        lx.source.offset += size;
    }
    lx.error(diagnostics::invalid_number_end({start, lx.source.offset}));
    lx.jump_to_end();
    return Kind::Eof;
}

Kind radix(Lexer& lx, Kind kind, bool (*is_radix_digit)(uint8_t)) {
    ++lx.source.offset;  // the prefix letter
    if (!next_is(lx, is_radix_digit)) {
        lx.unexpected_character();
        lx.jump_to_end();
        return Kind::Eof;
    }
    ++lx.source.offset;
    if (!digit_run(lx, is_radix_digit)) {
        lx.jump_to_end();
        return Kind::Eof;
    }
    if (next_is(lx, 'n')) {
        ++lx.source.offset;
        // The sum needs Kind to keep the BigInt form of Binary, Octal and Hex exactly six places
        // after the plain form; reordering that enum would break it silently.
        kind = static_cast<Kind>(static_cast<uint8_t>(kind) + 6);
    }
    return end_check(lx, kind);
}

}  // namespace

Kind Lexer::numeric(bool starts_with_zero) {
    ++source.offset;
    if (!starts_with_zero) {
        decimal_run(*this);
        Kind kind = Kind::Decimal;
        // The three suffixes of a literal with a nonzero first digit exclude each other, so the
        // `n` of `1.5n` is left for end_check to report.
        if (next_is(*this, '.')) {
            ++source.offset;
            kind = fraction(*this);
        } else if (next_is_exponent(*this)) {
            ++source.offset;
            kind = exponent(*this);
        } else if (next_is(*this, 'n')) {
            ++source.offset;
            kind = Kind::DecimalBigInt;
        }
        return end_check(*this, kind);
    }
    // peek_byte does not check bounds, so a lone `0` at the end of the text must return before the
    // switch.
    if (source.at_end()) return Kind::Decimal;
    switch (source.peek_byte()) {
        case 'b':
        case 'B':
            return radix(*this, Kind::Binary, is_binary);
        case 'o':
        case 'O':
            return radix(*this, Kind::Octal, is_octal);
        case 'x':
        case 'X':
            return radix(*this, Kind::Hex, is_hex);
        case 'e':
        case 'E':
            ++source.offset;
            return end_check(*this, exponent(*this));
        case '.':
            ++source.offset;
            return end_check(*this, fraction(*this));
        case 'n':
            ++source.offset;
            return end_check(*this, Kind::DecimalBigInt);
        default:
            break;
    }
    // Also reached by `0_1`: no separator may follow a leading zero, and end_check reports the
    // `_`.
    if (!next_is(*this, is_digit_fn)) return end_check(*this, Kind::Decimal);
    // Legacy `017` (octal) or `089` (decimal) without separators.
    Kind kind = Kind::Octal;
    while (next_is(*this, is_digit_fn)) {
        // One 8 or 9 anywhere makes the whole literal decimal: `017` stays Octal, `0189` turns
        // Decimal at the `8`.
        if (source.peek_byte() >= '8') kind = Kind::Decimal;
        ++source.offset;
    }
    // Only the decimal form takes a fraction or exponent. `089.5` is one Float, while `017.5` ends
    // as Octal before the dot, which is left for the next token.
    if (kind == Kind::Decimal) {
        if (next_is(*this, '.')) {
            ++source.offset;
            kind = fraction(*this);
        } else if (next_is_exponent(*this)) {
            ++source.offset;
            kind = exponent(*this);
        }
    }
    return end_check(*this, kind);
}

Kind Lexer::numeric_dot() {
    ++source.offset;  // `.`
    decimal_digits(*this);
    if (next_is_exponent(*this)) {
        ++source.offset;
        exponent(*this);
    }
    return end_check(*this, Kind::Float);
}

}  // namespace korva::js_parser
