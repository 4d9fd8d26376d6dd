// The JSON text parser: one pass over the WTF-8 bytes, no recursion. Open
// non-empty containers are frames on an explicit stack; array elements
// gather on one shared value stack and become an Array at the closing
// bracket; objects are made at their opening brace and filled member by
// member. Nothing here runs script or collects, so the values it holds in
// plain vectors need no roots.
#include <cstring>
#include <string>
#include <vector>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/json_object.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/data_properties.h"
#include "korva/korva_vm/object/property_key_conversion.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"
#include "korva/wtf8/text_buffer.h"

namespace korva {

namespace {

// TAB, LF, CR and SPACE: bits 0, 1, 4 and 23 of the byte minus 9.
inline bool is_json_space(uint8_t c) {
    // A byte below 9 wraps to a huge unsigned value, so the `d < 32` test rejects it and also
    // keeps the shift count in range. SPACE gives 32 - 9 = 23, the top set bit of the mask.
    const uint32_t d = uint32_t(c) - 9;
    return d < 32 && ((0x00800013u >> d) & 1);
}

inline bool is_digit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// Accepts both letter cases. Returns -1 for a byte that is no hex digit, so callers must test the
// sign before using the result as a nibble.
int hex_value(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One open non-empty container. `is_array` decides which of the other fields mean anything; the
// unused ones hold zero or an empty key.
struct Frame {
    bool is_array;
    uint32_t first_element;  // arrays: where their elements start on the value stack
    uint32_t object;         // objects: the ordinary object being filled
    PropertyKey key;         // objects: the member whose value is read
};

// A string's text: a slice of the input, or the buffer that holds its
// escapes decoded.
struct StringPiece {
    // With `escaped` set, `start` is unused and `length` counts bytes of `scratch_`. Such a piece
    // is good only until the next parse_string() call that meets an escape, since that call clears
    // the buffer.
    uint32_t start = 0;
    uint32_t length = 0;
    bool escaped = false;
};

// Holds the state of one parse: a byte position that only moves forward, the stack of open
// containers, and the shared element stack. The helper methods read from `p_` and leave it just
// past what they accepted, or on the offending byte when they fail.
class Parser {
  public:
    // Keeps a pointer into `text` and makes no copy, so the bytes must outlive the parser.
    Parser(Agent& agent, std::string_view text)
        : agent_(agent),
          text_(reinterpret_cast<const uint8_t*>(text.data())),
          length_(uint32_t(text.size())) {
        object_prototype_ = agent.heap.realms[RealmIndex{current_realm(agent)}].object_prototype;
    }

    // The outer loop reads the start of a value; the inner loop hands a finished value to its
    // container. Opening a non-empty container uses `continue` to read its first value, and a
    // comma uses `break` to read the next. In `[1,[2]]` the inner array starts at element 1, is
    // built from the 2 alone, then replaces it on the stack as the second element of the outer
    // array.
    std::expected<Value, JsonParseError> parse() {
        for (;;) {
            // A value.
            skip_space();
            if (at_end()) return unexpected_token();
            Value value;
            const uint8_t c = text_[p_];
            if (c == '[') {
                ++p_;
                skip_space();
                // An empty array is finished on the spot and gets no frame, so it doesn't count
                // towards the depth limit. If the text ends here instead, a frame is pushed and
                // the next round reports the end of input.
                if (!at_end() && text_[p_] == ']') {
                    ++p_;
                    value = create_array_from_list(agent_, {});
                } else {
                    // Tested before the push: 5,000 containers may be open at once, and opening
                    // one more non-empty container fails.
                    if (frames_.size() >= kJsonMaxDepth) return too_deep();
                    frames_.push_back(Frame{true, uint32_t(values_.size()), 0, PropertyKey{}});
                    continue;
                }
            } else if (c == '{') {
                ++p_;
                const uint32_t object = create_empty_object(agent_, object_prototype_);
                skip_space();
                if (!at_end() && text_[p_] == '}') {
                    ++p_;
                    value = OrdinaryObject::value_of(object);
                } else {
                    if (frames_.size() >= kJsonMaxDepth) return too_deep();
                    // The first name is read before the frame is pushed, so an object's frame
                    // holds a valid key from the start. member_name() also consumes the colon,
                    // which leaves the position ready for the value.
                    KORVA_TRY(key, member_name());
                    frames_.push_back(Frame{false, 0, object, *key});
                    continue;
                }
            } else if (c == '"') {
                KORVA_TRY(s, parse_string());
                // The string value is made at once because the piece may lie in `scratch_`, which
                // a later string can overwrite.
                value = string_value(*s);
            } else if (c == '-' || is_digit(c)) {
                KORVA_TRY(n, parse_number());
                value = *n;
            } else if (c == 't') {
                // literal() returns an error or nothing, so a filled optional means failure here.
                if (auto e = literal("true")) return std::unexpected(std::move(*e));
                value = Value::boolean(true);
            } else if (c == 'f') {
                if (auto e = literal("false")) return std::unexpected(std::move(*e));
                value = Value::boolean(false);
            } else if (c == 'n') {
                if (auto e = literal("null")) return std::unexpected(std::move(*e));
                value = Value::null();
            } else {
                return unexpected_token();
            }

            // The value is complete: hand it to the open containers.
            for (;;) {
                // With no open container this is the top-level value, and only whitespace may
                // follow it. `1 2` fails at position 2.
                if (frames_.empty()) {
                    skip_space();
                    if (!at_end())
                        return fail_with(
                            "Unexpected non-whitespace character after JSON at position " +
                            std::to_string(utf16_position(p_)));
                    return value;
                }
                // The reference stays valid because nothing in this loop pushes a frame, and
                // member_name() doesn't touch `frames_`. It must not be used after a pop_back().
                Frame& top = frames_.back();
                if (top.is_array) {
                    values_.push_back(value);
                    skip_space();
                    if (at_end()) return unexpected_token();
                    if (text_[p_] == ',') {
                        ++p_;
                        // The outer loop now demands a value, so a trailing comma as in `[1,]` is
                        // rejected there when it meets the bracket.
                        break;
                    }
                    if (text_[p_] != ']') return unexpected_token();
                    ++p_;
                    const uint32_t first = top.first_element;
                    // The elements from `first` up belong to this array; those below belong to
                    // enclosing arrays that are still open. The span points into `values_`, so the
                    // array has to be created before the stack is cut back.
                    value = create_array_from_list(
                        agent_,
                        std::span<const Value>(values_.data() + first, values_.size() - first));
                    values_.resize(first);
                    frames_.pop_back();
                    // The finished array is now the value to hand on, either to the next enclosing
                    // container or out as the result.
                    continue;
                }
                // The member is stored before the next name overwrites `top.key`.
                define_member(top.object, top.key, value);
                skip_space();
                if (at_end()) return unexpected_token();
                if (text_[p_] == ',') {
                    ++p_;
                    skip_space();
                    // A name is required after a comma, so `{"a":1,}` fails on the closing brace
                    // at position 7.
                    KORVA_TRY(key, member_name());
                    // The frame is reused for all members of the object; only its key changes.
                    frames_.back().key = *key;
                    break;
                }
                if (text_[p_] != '}') return unexpected_token();
                ++p_;
                // Read from the frame before pop_back() destroys it. The loop then hands the
                // object to its parent, as with a closed array.
                value = OrdinaryObject::value_of(top.object);
                frames_.pop_back();
            }
        }
    }

  private:
    bool at_end() const { return p_ >= length_; }
    void skip_space() {
        while (p_ < length_ && is_json_space(text_[p_])) ++p_;
    }

    std::unexpected<JsonParseError> fail_with(
        std::string message, ExceptionType type = ExceptionType::SyntaxError) const {
        return std::unexpected(JsonParseError{type, std::move(message)});
    }

    std::unexpected<JsonParseError> too_deep() const {
        return fail_with(
            "JSON text is nested deeper than " + std::to_string(kJsonMaxDepth) + " levels",
            ExceptionType::RangeError);
    }

    // The UTF-16 length of the text before byte `at`.
    uint32_t utf16_position(uint32_t at) const {
        // Continuation bytes add nothing, a four-byte sequence counts as the two units of a
        // surrogate pair, and other lead bytes count one. The scan starts from the beginning of
        // the text each time, but only error messages ask for it.
        uint32_t units = 0;
        for (uint32_t i = 0; i < at && i < length_; ++i) {
            const uint8_t b = text_[i];
            if (b >= 0x80 && b <= 0xBF) continue;
            units += b >= 0xF0 ? 2 : 1;
        }
        return units;
    }

    // The error for the byte at the position (or for the end of the text).
    std::unexpected<JsonParseError> unexpected_token() const {
        if (at_end()) return fail_with("Unexpected end of JSON input");
        const uint8_t lead = text_[p_];
        // The lead byte gives the length of the character, so the message shows it whole and not
        // just its first byte.
        uint32_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Clamped so that a sequence cut off by the end of the text isn't read past it. The
        // surrogate test below relies on this: `n` is still 3 only when the following bytes exist.
        if (n > length_ - p_) n = length_ - p_;
        std::string character(reinterpret_cast<const char*>(text_ + p_), n);
        // A lone surrogate (ED A0..BF xx) shows as U+FFFD.
        if (n == 3 && lead == 0xED && text_[p_ + 1] >= 0xA0) character = "\xEF\xBF\xBD";
        return fail_with("Unexpected token '" + character + "' in JSON at position " +
                         std::to_string(utf16_position(p_)));
    }

    std::unexpected<JsonParseError> bad_escape() const {
        if (at_end()) return fail_with("Unexpected end of JSON input");
        return fail_with("Bad escaped character in JSON at position " +
                         std::to_string(utf16_position(p_)));
    }

    // true, false or null, byte by byte.
    std::optional<JsonParseError> literal(std::string_view word) {
        // Stops on the first byte that differs, so `trve` reports the `v` at position 2 and `nul`
        // reports the end of input. What follows the word is left to the caller, which rejects the
        // `x` in `truex`.
        for (char expected : word) {
            if (at_end() || text_[p_] != uint8_t(expected)) return unexpected_token().error();
            ++p_;
        }
        return std::nullopt;
    }

    // The caller guarantees a minus sign or a digit at the position. The grammar is checked here
    // byte by byte, and the conversion to a double comes only after that.
    std::expected<Value, JsonParseError> parse_number() {
        bool negative = false;
        if (text_[p_] == '-') {
            negative = true;
            ++p_;
            if (at_end() || !is_digit(text_[p_])) return unexpected_token();
        }
        const uint32_t integer_start = p_;
        // A leading zero ends the integer part. In `01` the number is 0, and the caller then
        // rejects the `1` as an unexpected byte.
        if (text_[p_] == '0') {
            ++p_;
        } else {
            while (p_ < length_ && is_digit(text_[p_])) ++p_;
        }
        const uint32_t integer_digits = p_ - integer_start;
        bool plain = true;
        if (p_ < length_ && text_[p_] == '.') {
            plain = false;
            ++p_;
            if (at_end() || !is_digit(text_[p_])) return unexpected_token();
            while (p_ < length_ && is_digit(text_[p_])) ++p_;
        }
        if (p_ < length_ && (text_[p_] == 'e' || text_[p_] == 'E')) {
            plain = false;
            ++p_;
            if (p_ < length_ && (text_[p_] == '+' || text_[p_] == '-')) ++p_;
            // At least one digit must follow the exponent mark and its optional sign, so `1e` and
            // `1e+` fail.
            if (at_end() || !is_digit(text_[p_])) return unexpected_token();
            while (p_ < length_ && is_digit(text_[p_])) ++p_;
        }
        double number;
        // Fifteen digits reach at most 999,999,999,999,999, below 2^53, so both the integer sum
        // and its conversion to double are exact. Longer integers, fractions and exponents take
        // the general conversion.
        if (plain && integer_digits <= 15) {
            int64_t n = 0;
            for (uint32_t i = integer_start; i < p_; ++i) n = n * 10 + (text_[i] - '0');
            number = double(n);
        } else {
            number = parse_decimal_double(std::string_view(
                reinterpret_cast<const char*>(text_ + integer_start), p_ - integer_start));
        }
        // The sign is applied to the double and not to the integer, so `-0` gives negative zero.
        return Number::from_f64(agent_, negative ? -number : number);
    }

    // Appends one UTF-16 code unit, joining a trail surrogate with a lead
    // surrogate that ends the buffer.
    void append_unit(uint32_t unit) {
        if (unit >= 0xDC00 && unit <= 0xDFFF && scratch_.size() >= 3) {
            const size_t n = scratch_.size();
            const uint8_t* tail = reinterpret_cast<const uint8_t*>(scratch_.data()) + n - 3;
            // ED followed by A0..AF encodes a lead surrogate, D800..DBFF; B0..BF would be a trail.
            // ED is never a continuation byte, so a match here is a whole character and not the
            // end of a longer one.
            if (tail[0] == 0xED && tail[1] >= 0xA0 && tail[1] <= 0xAF) {
                const uint32_t lead =
                    0xD000 | ((uint32_t(tail[1]) & 0x3F) << 6) | (uint32_t(tail[2]) & 0x3F);
                const uint32_t cp = 0x10000 + ((lead - 0xD800) << 10) + (unit - 0xDC00);
                scratch_.resize(n - 3);
                append_code_point(cp);
                return;
            }
        }
        // A surrogate without a partner is kept, encoded as an ordinary three-byte sequence.
        append_code_point(unit);
    }
    // Encodes in one to four bytes and does not refuse surrogates, which append_unit() relies on.
    void append_code_point(uint32_t cp) {
        if (cp < 0x80) {
            scratch_.push_back(char(cp));
        } else if (cp < 0x800) {
            scratch_.push_back(char(0xC0 | (cp >> 6)));
            scratch_.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            scratch_.push_back(char(0xE0 | (cp >> 12)));
            scratch_.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            scratch_.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            scratch_.push_back(char(0xF0 | (cp >> 18)));
            scratch_.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            scratch_.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            scratch_.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    // Appends a run of the input, joining a trail surrogate at its start
    // with a lead surrogate that ends the buffer.
    void append_run(uint32_t from, uint32_t to) {
        if (from == to) return;
        if (to - from >= 3 && text_[from] == 0xED && text_[from + 1] >= 0xB0) {
            const uint32_t unit = 0xD000 | ((uint32_t(text_[from + 1]) & 0x3F) << 6) |
                                  (uint32_t(text_[from + 2]) & 0x3F);
            append_unit(unit);
            from += 3;
        }
        scratch_.append(reinterpret_cast<const char*>(text_ + from), to - from);
    }

    // The position is on the opening quotation mark.
    std::expected<StringPiece, JsonParseError> parse_string() {
        // The first loop looks for the closing quote and returns a slice of the input if it meets
        // no backslash, so a plain string costs no decoding. At the first backslash the text so
        // far goes to `scratch_` and the second loop decodes the rest. On success the position is
        // just past the closing quote.
        ++p_;
        const uint32_t start = p_;
        for (;;) {
            if (at_end()) return unexpected_token();
            const uint8_t c = text_[p_];
            if (c == '"') {
                ++p_;
                return StringPiece{start, p_ - 1 - start, false};
            }
            // Bytes below 0x20 must be written as escapes inside a string. Bytes from 0x80 up pass
            // through unchanged.
            if (c < 0x20) return control_character();
            if (c == '\\') break;
            ++p_;
        }
        scratch_.clear();
        scratch_.reserve(p_ - start + 16);
        scratch_.append(reinterpret_cast<const char*>(text_ + start), p_ - start);
        for (;;) {
            // At a backslash.
            ++p_;
            if (at_end()) return unexpected_token();
            const uint8_t e = text_[p_];
            switch (e) {
                case '"':
                    scratch_.push_back('"');
                    break;
                case '\\':
                    scratch_.push_back('\\');
                    break;
                case '/':
                    scratch_.push_back('/');
                    break;
                case 'b':
                    scratch_.push_back('\b');
                    break;
                case 'f':
                    scratch_.push_back('\f');
                    break;
                case 'n':
                    scratch_.push_back('\n');
                    break;
                case 'r':
                    scratch_.push_back('\r');
                    break;
                case 't':
                    scratch_.push_back('\t');
                    break;
                case 'u': {
                    uint32_t unit = 0;
                    for (int i = 0; i < 4; ++i) {
                        ++p_;
                        if (at_end()) return unexpected_token();
                        const int h = hex_value(text_[p_]);
                        if (h < 0) return bad_escape();
                        unit = (unit << 4) | uint32_t(h);
                    }
                    append_unit(unit);
                    break;
                }
                default:
                    return bad_escape();
            }
            ++p_;
            // The plain text up to the next quote or backslash is appended in one piece. The run
            // is empty between adjacent escapes, so the two halves of an escaped pair meet in the
            // buffer and are joined.
            const uint32_t run = p_;
            for (;;) {
                if (at_end()) return unexpected_token();
                const uint8_t c = text_[p_];
                if (c == '"' || c == '\\') break;
                if (c < 0x20) return control_character();
                ++p_;
            }
            append_run(run, p_);
            // Otherwise the position is on another backslash, which is where the loop expects to
            // start.
            if (text_[p_] == '"') {
                ++p_;
                return StringPiece{0, uint32_t(scratch_.size()), true};
            }
        }
    }

    std::unexpected<JsonParseError> control_character() const {
        return fail_with("Bad control character in string literal in JSON at position " +
                         std::to_string(utf16_position(p_)));
    }

    // The view points into the input or into `scratch_`, so it must be used before another string
    // is parsed.
    std::string_view piece_text(const StringPiece& s) const {
        if (s.escaped) return std::string_view(scratch_.data(), s.length);
        return std::string_view(reinterpret_cast<const char*>(text_ + s.start), s.length);
    }

    Value string_value(const StringPiece& s) { return String::from_str(agent_, piece_text(s)); }

    // A member name and the colon after it.
    std::expected<PropertyKey, JsonParseError> member_name() {
        // Also catches a missing name and the end of the text, since each place that needs a name
        // comes straight here after skipping space.
        if (at_end() || text_[p_] != '"') return unexpected_token();
        KORVA_TRY(s, parse_string());
        const std::string_view text = piece_text(*s);
        PropertyKey key;
        // The key is made before the value is read, because an escaped string in that value would
        // overwrite the text in `scratch_`. Names that parse as integer keys are stored as such;
        // the others become string keys.
        if (std::optional<PropertyKey> integer = parse_integer_key(text))
            key = *integer;
        else
            key = PropertyKey{String::from_str(agent_, text)};
        skip_space();
        if (at_end() || text_[p_] != ':') return unexpected_token();
        ++p_;
        return key;
    }

    // CreateDataProperty on the parser's own object: a repeated name
    // replaces the value in place, a new one is appended.
    void define_member(uint32_t object, PropertyKey key, Value value) {
        const Value owner = OrdinaryObject::value_of(object);
        // In `{"a":1,"b":2,"a":3}` the second `a` overwrites the slot of the first, so the order
        // stays a, b and `a` ends up as 3.
        if (std::optional<uint32_t> slot = OrdinaryObject::find_property(agent_, object, key)) {
            std::optional<PropertyStorageAccess> storage = PropertyStorage::get_mut(agent_, object);
            // A slot was just found, so the object must have storage; its absence means a broken
            // heap and not bad input.
            if (!storage) panic("a JSON member without storage");
            storage->values[*slot] = value;
            return;
        }
        // The direct append is tried first. When it reports failure, the general property
        // definition takes over, and a refusal there is treated as an internal error, not as a
        // SyntaxError.
        if (PropertyStorage::push(agent_, object, owner, key, value, ElementDescriptor{})) return;
        if (!ordinary_create_data_property(agent_, owner, key, value))
            panic("a JSON member could not be defined");
    }

    Agent& agent_;
    const uint8_t* text_;
    uint32_t length_;
    // The next unread byte; it never exceeds `length_`.
    uint32_t p_ = 0;
    Value object_prototype_;
    // Open containers, innermost last. Its size is the current nesting depth.
    std::vector<Frame> frames_;
    // Elements of all open arrays, each array's own after those of the arrays around it.
    std::vector<Value> values_;
    // Decoded text of the latest string with escapes. Kept as a member so that its capacity can be
    // reused.
    std::string scratch_;
};

}  // namespace

// Each call gets a fresh parser, so a failed parse leaves no position or stack behind for the next
// one.
std::expected<Value, JsonParseError> parse_json_text(Agent& agent, std::string_view text) {
    Parser parser(agent, text);
    return parser.parse();
}

}  // namespace korva
