// The text forms of the global functions on arbitrary well-formed WTF-8:
// the first byte picks whether the rest is taken as UTF-8 bytes (kept only
// when well-formed) or as UTF-16 code units. The decoders and parsers must
// answer without failing; encoding and decoding again must give the text
// back, and so must escape and unescape; the encoders refuse exactly the
// texts with a lone surrogate.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "korva/korva_vm/builtins/global_object.h"
#include "korva/wtf8/text_buffer.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// Whether bytes are well-formed WTF-8: UTF-8 whose three-byte sequences
// may encode surrogates, but never a lead surrogate followed by a trail.
bool is_wtf8(std::string_view s) {
    bool after_lead = false;
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = uint8_t(s[i]);
        const uint32_t n = b < 0x80                ? 1
                           : b >= 0xC2 && b < 0xE0 ? 2
                           : b >= 0xE0 && b < 0xF0 ? 3
                           : b >= 0xF0 && b < 0xF5 ? 4
                                                   : 0;
        if (n == 0 || i + n > s.size()) return false;
        uint32_t cp = n == 1 ? b : b & (0x7F >> n);
        for (uint32_t j = 1; j < n; ++j) {
            const uint8_t c = uint8_t(s[i + j]);
            if ((c & 0xC0) != 0x80) return false;
            cp = cp << 6 | (c & 0x3F);
        }
        static constexpr uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMinimum[n] || cp > 0x10FFFF) return false;
        if (after_lead && cp >= 0xDC00 && cp <= 0xDFFF) return false;
        after_lead = cp >= 0xD800 && cp <= 0xDBFF;
        i += n;
    }
    return true;
}

bool has_lone_surrogate(std::string_view s) {
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (uint8_t(s[i]) == 0xED && uint8_t(s[i + 1]) >= 0xA0) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korva;
    if (size == 0) return 0;
    std::string text;
    if (data[0] & 1) {
        wtf8::TextBuffer buffer;
        for (size_t i = 1; i + 1 < size; i += 2) {
            uint8_t bytes[4];
            const uint32_t unit = uint32_t(data[i]) | uint32_t(data[i + 1]) << 8;
            buffer.push_text(bytes, wtf8::encode_code_point(unit, bytes));
        }
        text = std::string(buffer.view());
    } else {
        text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
        if (!is_wtf8(text)) return 0;
    }
    const bool lone = has_lone_surrogate(text);

    for (UriSet set : {UriSet::Uri, UriSet::Component}) {
        auto encoded = encode_uri_text(text, set);
        check(encoded.has_value() != lone,
              "the encoders refuse exactly the texts with a lone surrogate");
        if (encoded) {
            const std::string e = encoded->unchanged ? text : encoded->text;
            auto decoded = decode_uri_text(e, set);
            check(decoded.has_value(), "an encoded text decodes");
            check(*decoded == text, "decoding an encoded text gives it back");
        }
        auto decoded = decode_uri_text(text, set);
        if (decoded) check(is_wtf8(*decoded), "a decoded text is well-formed");
    }
    const CodedText escaped = escape_text(text);
    const std::string e = escaped.unchanged ? text : escaped.text;
    const CodedText unescaped = unescape_text(e);
    check((unescaped.unchanged ? e : unescaped.text) == text,
          "unescaping an escaped text gives it back");
    const CodedText other = unescape_text(text);
    if (!other.unchanged) check(is_wtf8(other.text), "an unescaped text is well-formed");
    (void)parse_float_text(text);
    const double n = parse_int_text(text, int32_t(data[0] >> 1) % 40 - 2);
    check(std::isnan(n) || n == std::trunc(n), "parseInt answers an integer or NaN");
    return 0;
}
