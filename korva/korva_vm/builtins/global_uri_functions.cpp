// encodeURI, encodeURIComponent, decodeURI, decodeURIComponent, escape and
// unescape.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/escape_characters.h"
#include "korva/korva_vm/builtins/global_object.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/wtf8/text_buffer.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Reads a missing argument as undefined, so a call without arguments converts undefined and works
// on the text "undefined".
Value argument(std::span<Value> arguments, size_t i) {
    return i < arguments.size() ? arguments[i] : Value::undefined();
}

// The table is built at compile time and covers the full byte range. Entries from 128 up stay
// false, so the bytes of a multi-byte character are always percent-encoded.
bool is_uri_component_unescaped(uint8_t byte) {
    static constexpr std::array<bool, 256> kTable = [] {
        std::array<bool, 256> t{};
        // Both range tests rely on unsigned wraparound: a byte below '0' or 'A' wraps to a large
        // number and fails the one comparison. Masking with 0xDF folds lower case onto upper, so
        // 'g' (0x67) becomes 0x47, 6 above 'A' and within 25.
        for (uint32_t b = 0; b < 128; ++b)
            t[b] = uint8_t(b - '0') <= 9 || uint8_t((b & 0xDF) - 'A') <= 25;
        for (char c : std::string_view("!'()*-._~")) t[uint8_t(c)] = true;
        return t;
    }();
    return kTable[byte];
}

// Matters only when decoding with UriSet::Uri: an escape that spells one of these characters stays
// escaped, since decoding it would turn data into a delimiter.
bool is_uri_reserved(uint8_t byte) {
    return byte < 0x80 &&
           std::string_view("#$&+,/:;=?@").find(char(byte)) != std::string_view::npos;
}

// The value of an ASCII hexadecimal digit, or -1.
int hex_value(uint8_t c) {
    if (uint8_t(c - '0') <= 9) return c - '0';
    // Folding the case turns 'f' (0x66) into 0x46, 5 above 'A', which gives 15. 'G' is 6 above 'A'
    // and falls through to -1.
    const uint8_t upper = c & 0xDF;
    if (uint8_t(upper - 'A') <= 5) return upper - 'A' + 10;
    return -1;
}

// The byte length of the WTF-8 sequence that starts with `lead`.
uint32_t sequence_length(uint8_t lead) {
    // Expects a lead byte. A continuation byte such as 0x82 would answer 2, so callers must step
    // from one sequence start to the next.
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Whether the text from byte `at` holds at least `units` UTF-16 code units.
bool has_code_units(std::string_view text, size_t at, uint32_t units) {
    uint32_t counted = 0;
    while (counted < units && at < text.size()) {
        const uint32_t n = sequence_length(uint8_t(text[at]));
        // A four-byte sequence is a surrogate pair in UTF-16 and counts twice. No sequence has
        // fewer bytes than units, so a true answer also promises at least `units` bytes, which the
        // byte indexing in decode_uri_text depends on.
        counted += n == 4 ? 2 : 1;
        at += n;
    }
    return counted >= units;
}

// Whether a lone surrogate (ED A0..BF xx) occurs in WTF-8 text.
bool has_lone_surrogate(std::string_view text) {
    // A proper pair is a single four-byte sequence in WTF-8, so a surrogate in three-byte form is
    // unpaired. 0xED is never a continuation byte, which lets the scan go byte by byte without
    // tracking sequence starts.
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (uint8_t(text[i]) == 0xED && uint8_t(text[i + 1]) >= 0xA0) return true;
    return false;
}

void push_escaped_byte(std::string& out, uint8_t byte) {
    out.push_back('%');
    push_hex_digit(out, byte >> 4);
    push_hex_digit(out, byte & 0xF);
}

// The code point of one UTF-8 encoding of `n` bytes (2..4), or none for an
// overlong form, a surrogate, a value past U+10FFFF or a byte that is no
// continuation byte.
std::optional<uint32_t> decode_utf8(const uint8_t* b, uint32_t n) {
    // The smallest code point that needs n bytes, indexed by n. C0 80 decodes to 0, which is below
    // 0x80, and is refused as overlong.
    static constexpr uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The shifted mask keeps the payload bits of the lead byte, 0x0F for three bytes. E2 82 AC
    // goes from 2 to 0x82 to 0x20AC.
    uint32_t cp = b[0] & (0x7F >> n);
    for (uint32_t i = 1; i < n; ++i) {
        if ((b[i] & 0xC0) != 0x80) return std::nullopt;
        cp = cp << 6 | (b[i] & 0x3F);
    }
    if (cp < kMinimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    return cp;
}

// The string of a coded text: the argument itself when nothing changed.
Value coded_result(Agent& agent, Value original, CodedText&& coded) {
    // The flag has to be tested before the text is used: the coders leave the text empty when they
    // report no change.
    if (coded.unchanged) return original;
    return String::from_str(agent, coded.text);
}

// ToString may run script and fail, and that error is passed on as it is. An error of the text
// form becomes a URIError here.
JsResult<Value> encode(Agent& agent, std::span<Value> arguments, UriSet set) {
    KORVA_TRY(s, to_string(agent, argument(arguments, 0)));
    std::expected<CodedText, std::string_view> coded;
    {
        // The view points into the string's storage, so collection is barred while it is read. The
        // block ends before the throw or the new string allocates; only owned text or a literal
        // message leaves it.
        NoGc scope(agent);
        StringText text(scope, *s);
        coded = encode_uri_text(text.view(), set);
    }
    if (!coded)
        return fail(
            throw_exception_with_static_message(agent, ExceptionType::URIError, coded.error()));
    return coded_result(agent, *s, std::move(*coded));
}

// Builds a new string on every success, because decode_uri_text has no way to report that nothing
// changed.
JsResult<Value> decode(Agent& agent, std::span<Value> arguments, UriSet set) {
    KORVA_TRY(s, to_string(agent, argument(arguments, 0)));
    std::expected<std::string, std::string_view> decoded;
    {
        NoGc scope(agent);
        StringText text(scope, *s);
        decoded = decode_uri_text(text.view(), set);
    }
    if (!decoded)
        return fail(
            throw_exception_with_static_message(agent, ExceptionType::URIError, decoded.error()));
    return String::from_str(agent, *decoded);
}

// escape and unescape: ToString, then the text form.
JsResult<Value> recode(Agent& agent, std::span<Value> arguments,
                       CodedText (*code)(std::string_view)) {
    KORVA_TRY(s, to_string(agent, argument(arguments, 0)));
    CodedText coded;
    {
        // The same narrow no-collection block as in encode. The coder has no failure answer, so no
        // URIError arises on this path.
        NoGc scope(agent);
        StringText text(scope, *s);
        coded = code(text.view());
    }
    return coded_result(agent, *s, std::move(coded));
}

}  // namespace

std::expected<CodedText, std::string_view> encode_uri_text(std::string_view text, UriSet set) {
    const auto passes = [set](uint8_t b) {
        return set == UriSet::Uri ? is_uri_unescaped_or_reserved(b) : is_uri_component_unescaped(b);
    };
    // Text in which every byte passes is reported as unchanged without building any output.
    size_t first = 0;
    while (first < text.size() && passes(uint8_t(text[first]))) ++first;
    if (first == text.size()) return CodedText{{}, true};
    if (has_lone_surrogate(text.substr(first)))
        return std::unexpected(std::string_view("ill-formed Unicode string"));
    CodedText out;
    // A guess, not a bound: each escaped byte takes three, so the text may still grow past this.
    out.text.reserve(text.size() + text.size() / 4);
    out.text.append(text.substr(0, first));
    // Escaping byte by byte is enough because WTF-8 without lone surrogates is plain UTF-8, the
    // encoding that URI escapes spell.
    for (size_t i = first; i < text.size(); ++i) {
        const uint8_t b = uint8_t(text[i]);
        if (passes(b))
            out.text.push_back(char(b));
        else
            push_escaped_byte(out.text, b);
    }
    return out;
}

std::expected<std::string, std::string_view> decode_uri_text(std::string_view text, UriSet set) {
    using Failure = std::unexpected<std::string_view>;
    std::string out;
    out.reserve(text.size());
    const auto byte = [&](size_t i) { return uint8_t(text[i]); };
    // The byte spelt by the two hex digits at `at` (the caller has checked
    // that two code units are there), or -1.
    const auto hex_pair = [&](size_t at) {
        const int high = hex_value(byte(at));
        if (high < 0) return -1;
        const int low = hex_value(byte(at + 1));
        return low < 0 ? -1 : high << 4 | low;
    };
    size_t k = 0;
    while (k < text.size()) {
        const uint8_t c = byte(k);
        if (c != '%') {
            // Copying a whole sequence keeps k on a sequence start, as has_code_units requires.
            const size_t n = sequence_length(c);
            out.append(text.substr(k, n));
            k += n;
            continue;
        }
        if (!has_code_units(text, k + 1, 2)) return Failure("invalid escape character found");
        const int first = hex_pair(k + 1);
        if (first < 0) return Failure("invalid hexadecimal digit found");
        const uint8_t b = uint8_t(first);
        // Counts the leading one bits of b. The complement moves to the top byte, and the filled
        // low bits keep the operand from being zero, for which the builtin is undefined. 0xE2
        // inverts to 0x1D and gives 3, its sequence length; an ASCII byte gives 0.
        const uint32_t n = uint32_t(__builtin_clz(uint32_t(uint8_t(~b)) << 24 | 0xFFFFFFu));
        if (n == 0) {
            // decodeURI keeps %23 as three characters, while decodeURIComponent turns it into '#'.
            // Copying the source text preserves the case of its digits.
            if (set == UriSet::Uri && is_uri_reserved(b))
                out.append(text.substr(k, 3));
            else
                out.push_back(char(b));
            k += 3;
            continue;
        }
        // One leading bit marks a continuation byte, which cannot start a sequence. Above 0xF7 the
        // count is 5 or more and would overrun the four octets.
        if (n == 1 || b > 0xF7) return Failure("invalid escaped character found");
        // Each octet is spelt with three characters. A final %E2%82 has 6 units where 9 are needed
        // and fails here; past this test the reads in the loop stay inside the text.
        if (!has_code_units(text, k, 3 * n))
            return Failure("non-terminated escape character found");
        uint8_t octets[4] = {b, 0, 0, 0};
        size_t at = k + 3;
        for (uint32_t j = 1; j < n; ++j) {
            if (byte(at) != '%') return Failure("escape characters must be preceded with a % sign");
            const int next = hex_pair(at + 1);
            if (next < 0) return Failure("invalid hexadecimal digit found");
            octets[j] = uint8_t(next);
            at += 3;
        }
        // Only the validity of the code point counts: the octets already are its UTF-8 form and
        // are appended as they stand.
        const auto cp = decode_utf8(octets, n);
        if (!cp) return Failure("invalid UTF-8 encoding found");
        out.append(reinterpret_cast<const char*>(octets), n);
        k = at;
    }
    return out;
}

CodedText escape_text(std::string_view text) {
    size_t first = 0;
    while (first < text.size() && is_escape_unescaped(uint8_t(text[first]))) ++first;
    if (first == text.size()) return CodedText{{}, true};
    CodedText out;
    out.text.reserve(text.size() + text.size() / 4);
    out.text.append(text.substr(0, first));
    // Works on UTF-16 units, not code points: U+00E4 gives %E4 and U+20AC gives %u20AC.
    const auto push_unit = [&](uint32_t unit) {
        if (unit < 0x80 && is_escape_unescaped(uint8_t(unit))) {
            out.text.push_back(char(unit));
        } else if (unit < 0x100) {
            push_escaped_byte(out.text, uint8_t(unit));
        } else {
            out.text.append("%u");
            for (int shift = 12; shift >= 0; shift -= 4)
                push_hex_digit(out.text, uint8_t((unit >> shift) & 0xF));
        }
    };
    size_t i = first;
    while (i < text.size()) {
        const uint8_t lead = uint8_t(text[i]);
        const uint32_t n = sequence_length(lead);
        // Keeps the continuation reads below inside the text.
        if (i + n > text.size()) panic("escape: a truncated WTF-8 sequence");
        uint32_t cp = n == 1 ? lead : lead & (0x7F >> n);
        for (uint32_t j = 1; j < n; ++j) cp = cp << 6 | (uint8_t(text[i + j]) & 0x3F);
        // Splits a supplementary code point into its two halves. U+1F600 leaves 0xF600 after the
        // subtraction, which gives 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            push_unit(0xD800 + ((cp - 0x10000) >> 10));
            push_unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            push_unit(cp);
        }
        i += n;
    }
    return out;
}

CodedText unescape_text(std::string_view text) {
    const size_t n = text.size();
    // The caller has checked that `count` bytes follow. At most four digits are read, so a real
    // value stays within 16 bits and cannot be mistaken for -1.
    const auto hex_run = [&](size_t at, size_t count) -> int32_t {
        int32_t v = 0;
        for (size_t j = 0; j < count; ++j) {
            const int h = hex_value(uint8_t(text[at + j]));
            if (h < 0) return -1;
            v = v << 4 | h;
        }
        return v;
    };
    wtf8::TextBuffer buffer;
    bool changed = false;
    size_t copied = 0;  // the end of the text already in the buffer
    // After a failed escape the search resumes one byte on, so "%%41" becomes "%A". After a good
    // one it resumes behind the escape, so decoded output is not decoded again.
    for (size_t d = text.find('%'); d != std::string_view::npos; d = text.find('%', d)) {
        int32_t unit = -1;
        size_t length = 0;
        // A %u form that is too short falls to the second branch, where 'u' is no hex digit, and
        // so stays as text.
        if (d + 5 < n && text[d + 1] == 'u') {
            unit = hex_run(d + 2, 4);
            length = 6;
        } else if (d + 2 < n) {
            unit = hex_run(d + 1, 2);
            length = 3;
        }
        if (unit < 0) {
            ++d;
            continue;
        }
        // The buffer is made at the first real escape; text without one costs no allocation.
        if (!changed) buffer = wtf8::TextBuffer::with_capacity(uint32_t(n));
        changed = true;
        buffer.push_text(text.substr(copied, d - copied));
        uint8_t bytes[4];
        const uint32_t written = wtf8::encode_code_point(uint32_t(unit), bytes);
        buffer.push_text(bytes, written);
        d += length;
        copied = d;
    }
    if (!changed) return CodedText{{}, true};
    buffer.push_text(text.substr(copied));
    return CodedText{std::string(buffer.view()), false};
}

// The URI entry points differ only in direction and in the set they pass; the receiver and the new
// target are ignored.
JsResult<Value> global_encode_uri(Agent& agent, Value, std::span<Value> arguments, Value) {
    return encode(agent, arguments, UriSet::Uri);
}
JsResult<Value> global_encode_uri_component(Agent& agent, Value, std::span<Value> arguments,
                                            Value) {
    return encode(agent, arguments, UriSet::Component);
}
JsResult<Value> global_decode_uri(Agent& agent, Value, std::span<Value> arguments, Value) {
    return decode(agent, arguments, UriSet::Uri);
}
JsResult<Value> global_decode_uri_component(Agent& agent, Value, std::span<Value> arguments,
                                            Value) {
    return decode(agent, arguments, UriSet::Component);
}

JsResult<Value> global_escape(Agent& agent, Value, std::span<Value> arguments, Value) {
    return recode(agent, arguments, escape_text);
}

JsResult<Value> global_unescape(Agent& agent, Value, std::span<Value> arguments, Value) {
    return recode(agent, arguments, unescape_text);
}

}  // namespace korva
