/*
 * Scans WTF-8 text for surrogates encoded as ED A0..BF xx and either reports them, replaces them
 * or prints them as escapes. The two helpers is_encoded_surrogate and surrogate_unit recognise and
 * decode one such sequence for the public functions. LossyText first looks for the end of the
 * valid prefix and builds a string only when that prefix is not the whole text.
 */
#include "korva/wtf8/wtf8_text.h"

#include <cstdio>
#include <cstring>

#include "platform/utf8/utf8.h"

namespace korva::wtf8 {

namespace {

// The length test comes first, so a sequence cut off at the end of the text is not a surrogate and
// no byte past the end is read.
bool is_encoded_surrogate(std::string_view t, size_t i) {
    return i + 2 < t.size() && uint8_t(t[i]) == 0xED && uint8_t(t[i + 1]) >= 0xA0 &&
           uint8_t(t[i + 1]) <= 0xBF && (uint8_t(t[i + 2]) & 0xC0) == 0x80;
}

// ED B0 80 gives 0xD800 | (0x10 << 6) | 0 = 0xDC00. Needs all three bytes to be present.
uint16_t surrogate_unit(std::string_view t, size_t i) {
    return uint16_t(0xD800 | ((uint8_t(t[i + 1]) & 0x1F) << 6) | (uint8_t(t[i + 2]) & 0x3F));
}

// The offset of the first byte that does not begin a well-formed UTF-8
// sequence, or the text's length.
size_t first_invalid(std::string_view t) {
    size_t i = 0;
    while (i < t.size()) {
        // ASCII eight bytes at a time.
        while (i + 8 <= t.size()) {
            uint64_t word;
            std::memcpy(&word, t.data() + i, 8);
            // A set top bit means a non-ASCII byte somewhere in the word; the code below then goes
            // on one character at a time from the same offset.
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= t.size()) break;
        if (uint8_t(t[i]) < 0x80) {
            ++i;
            continue;
        }
        const platform::utf8::Decoded d = platform::utf8::decode(t, i);
        if (d.status != platform::utf8::DecodeStatus::kOk) return i;
        i += d.length;
    }
    return i;
}

}  // namespace

// The steps trust the lead bytes and check nothing else, so `start` should lie on a sequence
// boundary for the steps to stay aligned.
std::optional<EncodedSurrogate> find_encoded_surrogate(std::string_view text, uint32_t start) {
    size_t i = start;
    while (i < text.size()) {
        const uint8_t b = uint8_t(text[i]);
        if (b < 0x80) {
            i += 1;
        } else if (b < 0xE0) {
            // Stray continuation bytes (0x80..0xBF) land here too and also step by two.
            i += 2;
        } else if (b == 0xED && i + 1 < text.size() && uint8_t(text[i + 1]) >= 0xA0) {
            // A surrogate cut short by the end of the text counts as not found, because
            // surrogate_unit would read its third byte.
            if (i + 2 >= text.size()) return std::nullopt;
            return EncodedSurrogate{uint32_t(i), surrogate_unit(text, i)};
        } else if (b < 0xF0) {
            i += 3;
        } else {
            i += 4;
        }
    }
    return std::nullopt;
}

// When nothing has to be replaced the object only points at the caller's bytes, so they must
// outlive it.
LossyText::LossyText(std::string_view text) : borrowed_(text) {
    size_t p = first_invalid(text);
    if (p == text.size()) return;
    std::string out;
    out.reserve(text.size());
    out.append(text.substr(0, p));
    while (p < text.size()) {
        // Tested before decoding so that a whole surrogate yields one U+FFFD. ED A0 80 C0 80 gives
        // three: one for the surrogate and one each for C0 and 80.
        if (is_encoded_surrogate(text, p)) {
            out.append("\xEF\xBF\xBD");
            p += 3;
            continue;
        }
        const platform::utf8::Decoded d = platform::utf8::decode(text, p);
        if (d.status == platform::utf8::DecodeStatus::kOk)
            out.append(text.substr(p, d.length));
        else
            out.append("\xEF\xBF\xBD");
        // A decoded length of zero still moves on one byte, so the loop ends.
        p += d.length == 0 ? 1 : d.length;
    }
    owned_ = std::move(out);
}

std::string debug_format(std::string_view text) {
    std::string out = "\"";
    size_t i = 0;
    while (i < text.size()) {
        if (is_encoded_surrogate(text, i)) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "\\u{%x}", unsigned(surrogate_unit(text, i)));
            out += hex;
            i += 3;
            continue;
        }
        const char c = text[i];
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // The cast matters where char is signed: bytes from 0x80 up would be negative,
                // pass as control characters and be escaped instead of copied.
                if (uint8_t(c) < 0x20 || c == 0x7F) {
                    char hex[16];
                    std::snprintf(hex, sizeof hex, "\\u{%x}", unsigned(uint8_t(c)));
                    out += hex;
                } else {
                    out += c;
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

}  // namespace korva::wtf8
