/*
 * Finds where a byte string stops being well-formed UTF-8. utf8_run steps over ASCII directly and
 * passes other lead bytes to sequence_at, stopping at the first invalid sequence; is_utf8 and
 * utf8_lossy build on that scan, the latter substituting U+FFFD per invalid sequence.
 */
#include "korva/korva_embed/utf8_text.h"

namespace korva_embed {

namespace {

// The length of the well-formed sequence at `p` (at most `left` bytes), or
// 0 with `bad` set to the bytes that form the invalid sequence.
size_t sequence_at(const uint8_t* p, size_t left, size_t& bad) {
    const uint8_t b0 = p[0];
    if (b0 < 0x80) return 1;
    size_t need = 0;
    uint8_t lo = 0x80, hi = 0xBF;
    // C0 and C1 could only begin overlong forms, so they fall through to the one-byte invalid
    // case.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        // Narrowing the second byte rejects overlong forms here and surrogates (ED A0 to ED BF)
        // below.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        bad = 1;
        return 0;
    }
    for (size_t i = 1; i <= need; ++i) {
        if (i >= left) {
            bad = i;
            return 0;
        }
        const uint8_t b = p[i];
        const uint8_t l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
        if (b < l || b > h) {
            // The offending byte is left out because it may start a new sequence: E2 82 41 gives
            // bad = 2, and 41 remains to be scanned.
            bad = i;
            return 0;
        }
    }
    return need + 1;
}

}  // namespace

Utf8Run utf8_run(std::string_view bytes, size_t pos) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    Utf8Run run;
    size_t i = pos;
    while (i < bytes.size()) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        size_t bad = 0;
        const size_t n = sequence_at(p + i, bytes.size() - i, bad);
        if (n == 0) {
            run.valid = i - pos;
            run.invalid = bad;
            return run;
        }
        i += n;
    }
    run.valid = i - pos;
    return run;
}

bool is_utf8(std::string_view bytes) { return utf8_run(bytes, 0).invalid == 0; }

std::string utf8_lossy(std::string_view bytes) {
    if (is_utf8(bytes)) return std::string(bytes);
    return repair_utf8(bytes, [](std::string& out, size_t, const Utf8Run& run) {
        out += "\xEF\xBF\xBD";
        return run.invalid;
    });
}

}  // namespace korva_embed
