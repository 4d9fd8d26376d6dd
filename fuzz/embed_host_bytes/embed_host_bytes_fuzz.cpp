// Repairs arbitrary host bytes both ways the embedding does. The U+FFFD
// repair must be valid UTF-8, the engine's form valid WTF-8 with no
// surrogate pair left apart, and both must keep valid UTF-8 unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sandbox/korva_embed/utf8_text.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

bool is_surrogate_at(std::string_view s, size_t i, uint8_t lo, uint8_t hi) {
    return i + 3 <= s.size() && uint8_t(s[i]) == 0xED && uint8_t(s[i + 1]) >= lo &&
           uint8_t(s[i + 1]) <= hi && uint8_t(s[i + 2]) >= 0x80 && uint8_t(s[i + 2]) <= 0xBF;
}

// WTF-8: UTF-8 in which encoded surrogates may stand, but never a high
// half directly before a low half.
bool is_wtf8(std::string_view s) {
    size_t i = 0;
    bool after_high = false;
    while (i < s.size()) {
        if (is_surrogate_at(s, i, 0xA0, 0xBF)) {
            const bool low = uint8_t(s[i + 1]) >= 0xB0;
            if (low && after_high) return false;
            after_high = !low;
            i += 3;
            continue;
        }
        after_high = false;
        const korva_embed::Utf8Run run = korva_embed::utf8_run(s, i);
        if (run.valid == 0) return false;
        // Step one code point of the valid run at a time.
        const uint8_t b = uint8_t(s[i]);
        i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool valid = korva_embed::is_utf8(bytes);
    const std::string lossy = korva_embed::utf8_lossy(bytes);
    check(korva_embed::is_utf8(lossy), "the U+FFFD repair is valid UTF-8");
    const std::string engine = korva_embed::wtf8_from_host_bytes(bytes);
    check(is_wtf8(engine), "the engine's form is WTF-8 without a split pair");
    if (valid) {
        check(lossy == bytes, "valid UTF-8 stays as it is (repair)");
        check(engine == bytes, "valid UTF-8 stays as it is (engine form)");
    }
    check(lossy.size() <= size * 3, "each invalid byte gives at most one replacement");
    return 0;
}
