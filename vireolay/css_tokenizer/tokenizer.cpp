/*
 * Cuts CSS text into tokens by moving one byte position forward through it. next_token skips
 * comments, reads one code point and branches on it; a branch that needs the whole token sets the
 * position back to its start and hands over to a consume method. Value text stays a range of the
 * source until an escape, an undecodable byte or a gap rules that out, and then moves to the
 * shared escaped_ buffer. A Token holds offsets only, so its texts must be read through texts()
 * before that buffer is cleared. next does this for callers that want a ComponentValue.
 */
#include "vireolay/css_tokenizer/tokenizer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "vireolay/css_tokenizer/utf8.h"
#include "vireolay/html/strings.h"

namespace vireolay::css_tokenizer {
namespace {

using utf8::decode_at;
using utf8::Decoded;
using utf8::kEof;
using utf8::kReplacement;
// A using declaration cannot rename a function, so the shorter name is a constant function
// pointer.
constexpr auto append_utf8 = utf8::append;

constexpr bool is_digit(uint32_t c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_hex(uint32_t c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// The caller must have checked is_hex: whatever is neither a digit nor a to f is taken as A to F.
// For 'F' this gives 70 - 65 + 10 = 15.
uint32_t hex_value(uint32_t c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}
constexpr bool is_letter(uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// kEof is ruled out by name, so the end of the text neither starts nor continues a name. U+FFFD
// passes, which lets undecodable bytes be part of names.
constexpr bool is_name_start(uint32_t c) {
    return is_letter(c) || c == '_' || (c >= 0x80 && c != kEof);
}
constexpr bool is_name(uint32_t c) {
    return is_name_start(c) || is_digit(c) || c == '-';
}
// CR and form feed are missing because preprocessing has already turned them into line feeds; text
// that skipped that step gives them as single-character tokens.
constexpr bool is_whitespace(uint32_t c) {
    return c == '\t' || c == '\n' || c == ' ';
}
constexpr bool is_non_printable(uint32_t c) {
    return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}
// ASCII name code points, by byte.
constexpr auto kAsciiNameBytes = [] {
    std::array<bool, 256> table{};
    for (uint32_t c = 0; c < 0x80; ++c) table[c] = is_name(c);
    return table;
}();

// kEof as the second code point passes: a backslash at the very end is an escape, and
// consume_escape turns it into U+FFFD.
bool valid_escape(uint32_t first, uint32_t second) {
    return first == '\\' && second != '\n';
}
// Looks at three code points without consuming them; the third matters only when a '-' is followed
// by a backslash. "-7" fails because a digit cannot start a name, while "--" passes whatever comes
// next.
bool starts_identifier(uint32_t a, uint32_t b, uint32_t c) {
    if (a == '-') return is_name_start(b) || b == '-' || valid_escape(b, c);
    if (is_name_start(a)) return true;
    return a == '\\' && valid_escape(a, b);
}

// The value of a number from its parts, in double precision, then as f32.
float number_value(bool negative, std::string_view integer, std::string_view fraction,
                   bool exponent_negative, std::string_view exponent) {
    // A longer exponent than this gives zero or infinity in any case.
    int64_t exp = 0;
    for (char d : exponent) {
        exp = exp * 10 + (d - '0');
        // Leaving here also keeps a long run of digits from overflowing: exp never gets past
        // 10000009.
        if (exp > 1000000) break;
    }
    if (exponent_negative) exp = -exp;
    // Few digits and no exponent: the digits as an integer and one division
    // by an exact power of ten give the correctly rounded double directly.
    if (exponent.empty() && integer.size() + fraction.size() <= 15 && fraction.size() <= 15) {
        // Fifteen digits stay below 2^53, so the integer converts to double exactly, as do these
        // powers. That leaves the division as the one rounding step: "1.5" becomes 15 / 10.
        static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        int64_t digits = 0;
        for (char d : integer) digits = digits * 10 + (d - '0');
        for (char d : fraction) digits = digits * 10 + (d - '0');
        double value = static_cast<double>(digits) / kPowers[fraction.size()];
        // The sign is applied to the double because an integer zero has none; "-0" has to give
        // negative zero.
        if (negative) value = -value;
        // At most 15 digits keep the value below 1e15, well inside the float range, so the limits
        // checked on the long path are not needed here.
        return static_cast<float>(value);
    }
    // The text is rebuilt without its sign and with the capped exponent: an empty integer part,
    // fraction "5" and exponent 3 give "0.5e3".
    std::string text(integer.empty() ? "0" : integer);
    if (!fraction.empty()) {
        text.push_back('.');
        text.append(fraction);
    }
    text.push_back('e');
    text.append(std::to_string(exp));
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    // from_chars reports both directions with the same error and leaves value unchanged, so the
    // result has to be worked out from the digits.
    if (ec == std::errc::result_out_of_range) {
        // Overflow or underflow: tell them apart by the decimal magnitude.
        const size_t int_zeros = integer.find_first_not_of('0');
        int64_t magnitude = 0;
        if (int_zeros != std::string_view::npos) {
            magnitude = static_cast<int64_t>(integer.size() - int_zeros);
        } else {
            const size_t frac_zeros = fraction.find_first_not_of('0');
            magnitude = -static_cast<int64_t>(frac_zeros == std::string_view::npos ? fraction.size()
                                                                                   : frac_zeros);
        }
        // For "1e400" the magnitude is 1, and 1 + 400 is positive: infinity. For "1e-400" it is 1
        // - 400, negative: zero. Zeros right after the point count downwards, so "0.001" starts
        // from -2.
        value = magnitude + exp > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (negative) value = -value;
    // Converting a double outside the float range is undefined in C++, so such values become
    // infinity before the cast.
    if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace

// The code point `ahead` code points on (at most 2), or kEof.
uint32_t Tokenizer::peek_decoding(int ahead) const {
    size_t p = pos_;
    for (int i = 0;; ++i) {
        const Decoded d = decode_at(text_, p);
        // A length of 0 means the end of the text, so looking further ahead than that still gives
        // kEof.
        if (i == ahead || d.length == 0) return d.cp;
        p += d.length;
    }
}

// Most style text is ASCII: while the bytes up to the one asked for are,
// it is read directly.
inline uint32_t Tokenizer::peek(int ahead) const {
    const size_t p = pos_ + static_cast<size_t>(ahead);
    if (p < text_.size()) {
        const char* b = text_.data() + pos_;
        uint8_t bytes = 0;
        // The bytes before the wanted one matter too: a multi-byte character there would make byte
        // offsets and code point counts differ. With a two-byte letter followed by '-', peek(1)
        // has to find the '-' at byte 2, not byte 1.
        for (int i = 0; i <= ahead; ++i) bytes |= static_cast<uint8_t>(b[i]);
        if (bytes < 0x80) return static_cast<uint8_t>(b[ahead]);
    }
    return peek_decoding(ahead);
}

// At the end of the text the decoded length is 0, so the position stays put and each further call
// gives kEof again. The consume loops rely on this to stop.
uint32_t Tokenizer::consume_decoding() {
    const Decoded d = decode_at(text_, pos_);
    pos_ += d.length;
    return d.cp;
}

inline uint32_t Tokenizer::consume() {
    if (pos_ < text_.size() && static_cast<uint8_t>(text_[pos_]) < 0x80) {
        return static_cast<uint8_t>(text_[pos_++]);
    }
    return consume_decoding();
}

void Tokenizer::skip_digits() {
    while (pos_ < text_.size() && is_digit(static_cast<uint8_t>(text_[pos_]))) ++pos_;
}

void Tokenizer::skip_comments() {
    while (pos_ + 1 < text_.size() && text_[pos_] == '/' && text_[pos_ + 1] == '*') {
        const size_t close = text_.find("*/", pos_ + 2);
        pos_ = close == std::string_view::npos ? text_.size() : close + 2;
    }
}

// Expects the backslash to be consumed already and valid_escape to have held. A code point that is
// not a hex digit stands for itself.
uint32_t Tokenizer::consume_escape() {
    const uint32_t c = consume();
    if (is_hex(c)) {
        uint32_t value = hex_value(c);
        // Five more digits after the first make six at most, so value stays within 0xFFFFFF. "\41"
        // gives 4 * 16 + 1 = 65, the letter A.
        for (int i = 0; i < 5 && is_hex(peek(0)); ++i) value = value * 16 + hex_value(consume());
        // Only one whitespace character ends the escape; a second one is left in the text.
        if (is_whitespace(peek(0))) consume();
        if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
            return kReplacement;
        }
        return value;
    }
    if (c == kEof) return kReplacement;
    return c;
}

// Adds source bytes [from, to) to the value text, without copying as long as they join up with
// what is already there. Once the text is in the buffer it must stay the last thing in it, since
// later pieces go on at the buffer's end and only text_size grows.
void Tokenizer::append_source(Token& out, size_t from, size_t to) {
    if (from == to) return;
    if (!out.text_escaped) {
        if (out.text_size == 0) {
            // The casts lose nothing because the constructor limits the text to offsets that fit
            // 32 bits.
            out.text_at = static_cast<uint32_t>(from);
            out.text_size = static_cast<uint32_t>(to - from);
            return;
        }
        if (out.text_at + out.text_size == from) {
            out.text_size += static_cast<uint32_t>(to - from);
            return;
        }
        // Not adjacent to what came before (an escaped newline was skipped):
        // the text is put together in the buffer.
        append_code_point(out, kEof);
    }
    escaped_.append(text_.substr(from, to - from));
    out.text_size += static_cast<uint32_t>(to - from);
}

// Appends `cp` to the token's text, moving the text into the escaped-text
// buffer first; kEof only moves it.
void Tokenizer::append_code_point(Token& out, uint32_t cp) {
    if (!out.text_escaped) {
        // The buffer may still hold the texts of earlier tokens, so this one starts at its current
        // end. From here on text_at is an offset into escaped_, not into the source.
        const size_t at = escaped_.size();
        escaped_.append(text_.substr(out.text_at, out.text_size));
        out.text_at = static_cast<uint32_t>(at);
        out.text_escaped = 1;
    }
    if (cp == kEof) return;
    const size_t before = escaped_.size();
    append_utf8(escaped_, cp);
    out.text_size += static_cast<uint32_t>(escaped_.size() - before);
}

// Takes name code points and escapes until something else comes. It does not check how the name
// begins, so callers that need an identifier test starts_identifier first; a hash does not, which
// is how "#123" gets its text.
void Tokenizer::consume_name(Token& out) {
    while (true) {
        // A run of name code points that stand for themselves is taken at once.
        const size_t from = pos_;
        size_t end = pos_;
        while (true) {
            while (end < text_.size() && kAsciiNameBytes[static_cast<uint8_t>(text_[end])]) ++end;
            if (end >= text_.size() || static_cast<uint8_t>(text_[end]) < 0x80) break;
            const Decoded d = decode_at(text_, end);
            // A real U+FFFD in the source is three bytes long, so a length of 1 marks a byte that
            // did not decode. It cannot be taken over as it stands, and the run ends before it.
            if (d.cp == kReplacement && d.length == 1) break;
            end += d.length;
        }
        append_source(out, from, end);
        pos_ = end;
        const uint32_t c = peek(0);
        // The run above took each name code point that decodes, so one found here must be an
        // undecodable byte.
        if (is_name(c)) {
            // A byte that does not decode: U+FFFD in its place.
            pos_ += 1;
            append_code_point(out, kReplacement);
        } else if (c == '\\' && valid_escape(c, peek(1))) {
            consume();
            append_code_point(out, consume_escape());
        } else {
            return;
        }
    }
}

// Expects the position to be at a sign, digit or point that next_token has found to start a
// number. The parts are cut out as views and turned into a value once the number's end is known.
void Tokenizer::consume_numeric(Token& out) {
    bool negative = false;
    if (peek(0) == '+' || peek(0) == '-') negative = consume() == '-';
    const size_t int_from = pos_;
    skip_digits();
    const std::string_view integer = text_.substr(int_from, pos_ - int_from);
    std::string_view fraction;
    std::string_view exponent;
    bool exponent_negative = false;
    uint8_t type = 0;
    // A point counts only with a digit after it: "3." is the number 3 and a separate '.'.
    if (peek(0) == '.' && is_digit(peek(1))) {
        consume();
        const size_t from = pos_;
        skip_digits();
        fraction = text_.substr(from, pos_ - from);
        type = 1;
    }
    const uint32_t e = peek(0);
    const uint32_t e1 = peek(1);
    // Without a digit after the e, or after its sign, this is no exponent. The e of "1e+" is then
    // read as a unit by the identifier check below, and the '+' is left for the next token.
    if ((e == 'e' || e == 'E') &&
        (is_digit(e1) || ((e1 == '+' || e1 == '-') && is_digit(peek(2))))) {
        consume();
        if (e1 == '+' || e1 == '-') exponent_negative = consume() == '-';
        const size_t from = pos_;
        skip_digits();
        exponent = text_.substr(from, pos_ - from);
        type = 1;
    }
    out.number = number_value(negative, integer, fraction, exponent_negative, exponent);
    // Must come after the exponent, or "1e3" would become a 1 with the unit e3.
    if (starts_identifier(peek(0), peek(1), peek(2))) {
        out.kind = css_kind::kDimension;
        out.number_type = type;
        consume_name(out);
    } else if (peek(0) == '%') {
        // number_type is not set for percentages, so "1.5e2%" keeps the 0 from next_token.
        consume();
        out.kind = css_kind::kPercentage;
    } else {
        out.kind = css_kind::kNumber;
        out.number_type = type;
    }
}

void Tokenizer::consume_ident_like(Token& out) {
    consume_name(out);
    if (peek(0) != '(') {
        out.kind = css_kind::kIdent;
        return;
    }
    consume();
    // Compares the value text, not the source bytes, so a name spelled with escapes counts too:
    // "\75rl(" reads as url(.
    if (html::equals_ignoring_ascii_case(texts().text(out), "url")) {
        bool skipped = false;
        while (is_whitespace(peek(0))) {
            consume();
            skipped = true;
        }
        // A quoted argument is left to be read as a string token. Whitespace here is one byte per
        // character, so the step back lands on the last one, and those before it stay in the
        // function token's repr.
        if (peek(0) == '"' || peek(0) == '\'') {
            // Leave one whitespace character for a token of its own.
            if (skipped) --pos_;
            out.kind = css_kind::kFunctionToken;
            return;
        }
        // The text still holds the name; without this the url's contents would be added after it.
        out.clear_text();
        consume_url(out);
        return;
    }
    out.kind = css_kind::kFunctionToken;
}

// Reads from the first character after the parenthesis and leading whitespace. The end of the
// input closes the token just as ')' does, so an unfinished url is not a bad one.
void Tokenizer::consume_url(Token& out) {
    out.kind = css_kind::kUrl;
    while (true) {
        const size_t from = pos_;
        const uint32_t c = consume();
        if (c == ')' || c == kEof) return;
        // Whitespace may only stand before the end. In "url(a b)" the b after it is neither ')'
        // nor kEof, so control falls through to the bad url below.
        if (is_whitespace(c)) {
            while (is_whitespace(peek(0))) consume();
            if (peek(0) == ')') {
                consume();
                return;
            }
            if (peek(0) == kEof) return;
        } else if (c == '\\' && valid_escape(c, peek(0))) {
            append_code_point(out, consume_escape());
            continue;
        } else if (c != '"' && c != '\'' && c != '(' && c != '\\' && !is_non_printable(c)) {
            if (c == kReplacement && pos_ - from == 1) {
                append_code_point(out, kReplacement);
            } else {
                append_source(out, from, pos_);
            }
            continue;
        }
        // Reached by inner whitespace, a quote, '(', a control character or a backslash before a
        // line feed. The rest up to ')' is skipped so that it does not turn into tokens, and the
        // text collected so far is dropped.
        consume_bad_url_remnants();
        out.kind = css_kind::kBadUrl;
        out.clear_text();
        return;
    }
}

void Tokenizer::consume_bad_url_remnants() {
    while (true) {
        const uint32_t c = consume();
        if (c == ')' || c == kEof) return;
        // Skips escapes as a unit, so that the parenthesis in "\)" does not end the bad url.
        if (valid_escape(c, peek(0))) consume_escape();
    }
}

// The opening quote is already consumed, and ending is that same character, so the other kind of
// quote is ordinary text. A string cut off by the end of the input stays a string token.
void Tokenizer::consume_string(uint32_t ending, Token& out) {
    out.kind = css_kind::kString;
    while (true) {
        // A run of bytes that stand for themselves is taken at once.
        const size_t from = pos_;
        size_t end = pos_;
        while (end < text_.size()) {
            const auto b = static_cast<uint8_t>(text_[end]);
            if (b == ending || b == '\n' || b == '\\' || b >= 0x80) break;
            ++end;
        }
        if (end != from) {
            append_source(out, from, end);
            pos_ = end;
        }
        const size_t at = pos_;
        const uint32_t c = consume();
        if (c == ending || c == kEof) return;
        if (c == '\n') {
            --pos_;  // the line feed starts the next token
            out.kind = css_kind::kBadString;
            out.clear_text();
            return;
        }
        if (c == '\\') {
            const uint32_t n = peek(0);
            // A backslash at the end of the input adds nothing; the next round meets kEof and
            // returns.
            if (n == kEof) continue;
            if (n == '\n') {
                // An escaped line feed is dropped from the text. The next bytes no longer adjoin
                // the earlier ones, which makes append_source move the text to the buffer.
                consume();
                continue;
            }
            append_code_point(out, consume_escape());
            continue;
        }
        if (c == kReplacement && pos_ - at == 1) {
            append_code_point(out, kReplacement);
        } else {
            append_source(out, at, pos_);
        }
    }
}

// Only a view is kept, so the caller's text must outlive the tokenizer and its TokenText. The
// limit keeps each offset, the end included, within a uint32_t.
Tokenizer::Tokenizer(std::string_view text)
    : text_(text.substr(0,
                        std::min<size_t>(text.size(), std::numeric_limits<uint32_t>::max() - 1))) {}

bool Tokenizer::next_token(Token& out) {
    // Cleared field by field: a whole-record copy from a temporary on the
    // stack stalls on the temporary's partly written bytes.
    out.kind = 0;
    out.start = out.end = out.text_at = out.text_size = 0;
    out.span = 1;
    out.number = 0;
    out.number_type = out.hash_is_id = out.text_escaped = 0;
    // Most tokens follow no comment: the call is made only before one.
    if (pos_ + 1 < text_.size() && text_[pos_] == '/' && text_[pos_ + 1] == '*') skip_comments();
    // Set after comments are skipped, so that they are in no token's repr. The branches below that
    // return to start_ read the token again from its first byte.
    start_ = pos_;
    const uint32_t c = consume();
    switch (c) {
        case kEof:
            out.kind = css_kind::kEnd;
            out.start = out.end = static_cast<uint32_t>(pos_);
            return false;
        case '\t':
        case '\n':
        case ' ':
            while (pos_ < text_.size() && is_whitespace(static_cast<uint8_t>(text_[pos_]))) ++pos_;
            out.kind = css_kind::kWhitespace;
            break;
        case '"':
        case '\'':
            consume_string(c, out);
            break;
        case '#':
            if (is_name(peek(0)) || valid_escape(peek(0), peek(1))) {
                out.kind = css_kind::kHash;
                // Has to be worked out before consume_name moves past the code points it looks at.
                // "#abc" gets 1, "#123" gets 0.
                out.hash_is_id = starts_identifier(peek(0), peek(1), peek(2)) ? 1 : 0;
                consume_name(out);
            } else {
                out.kind = '#';
            }
            break;
        case '+':
        case '.':
            if (is_digit(peek(0)) || (c == '+' && peek(0) == '.' && is_digit(peek(1)))) {
                pos_ = start_;
                consume_numeric(out);
            } else {
                out.kind = static_cast<int32_t>(c);
            }
            break;
        case '-':
            // The order of these tests matters: "--" also starts an identifier, so "-->" has to be
            // tried first, while "--custom" goes on to the name branch.
            if (is_digit(peek(0)) || (peek(0) == '.' && is_digit(peek(1)))) {
                pos_ = start_;
                consume_numeric(out);
            } else if (peek(0) == '-' && peek(1) == '>') {
                consume();
                consume();
                out.kind = css_kind::kCdc;
            } else if (starts_identifier(c, peek(0), peek(1))) {
                pos_ = start_;
                consume_ident_like(out);
            } else {
                out.kind = '-';
            }
            break;
        case '<':
            // All three code points are checked before one is consumed, so "<!-" gives three
            // separate tokens.
            if (peek(0) == '!' && peek(1) == '-' && peek(2) == '-') {
                consume();
                consume();
                consume();
                out.kind = css_kind::kCdo;
            } else {
                out.kind = '<';
            }
            break;
        case '@':
            if (starts_identifier(peek(0), peek(1), peek(2))) {
                out.kind = css_kind::kAtKeyword;
                // The '@' is already consumed, so the value text is the bare name while the repr
                // still includes the sign.
                consume_name(out);
            } else {
                out.kind = '@';
            }
            break;
        case '\\':
            // A backslash at the end of the input also goes this way and gives an identifier
            // holding U+FFFD.
            if (peek(0) != '\n') {
                pos_ = start_;
                consume_ident_like(out);
            } else {
                out.kind = '\\';
            }
            break;
        default:
            if (is_digit(c)) {
                pos_ = start_;
                consume_numeric(out);
            } else if (is_name_start(c)) {
                pos_ = start_;
                consume_ident_like(out);
            } else {
                // A character without a token kind of its own uses its code point as the kind.
                // Code points from 0x80 up were taken as name starts above, so this one is ASCII.
                out.kind = static_cast<int32_t>(c);
            }
            break;
    }
    out.start = static_cast<uint32_t>(start_);
    out.end = static_cast<uint32_t>(pos_);
    return true;
}

// Resets out even when it returns false. It also empties the escaped-text buffer, so records with
// escaped text from earlier next_token calls on the same tokenizer must have been read by then.
bool Tokenizer::next(ComponentValue& out) {
    out = ComponentValue{};
    escaped_.clear();
    Token token;
    if (!next_token(token)) return false;
    const TokenText texts = this->texts();
    out.kind = token.kind;
    out.text.assign(texts.text(token));
    out.repr.assign(texts.repr(token));
    out.number = token.number;
    out.number_type = token.number_type;
    out.hash_is_id = token.hash_is_id;
    return true;
}

std::vector<ComponentValue> tokenize(std::string_view text) {
    std::vector<ComponentValue> tokens;
    // Style text averages a few bytes per token; one estimate saves most of
    // the regrowth.
    tokens.reserve(text.size() / 4 + 1);
    Tokenizer tokenizer(text);
    // One value serves the whole loop: it is moved from after each token, and next starts by
    // assigning a fresh one.
    ComponentValue token;
    while (tokenizer.next(token)) tokens.push_back(std::move(token));
    return tokens;
}

}  // namespace vireolay::css_tokenizer
