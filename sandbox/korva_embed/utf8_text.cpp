#include "sandbox/korva_embed/utf8_text.h"

namespace korva_embed {

namespace {

// The length of the well-formed sequence at `p` (at most `left` bytes), or
// 0 with `bad` set to the bytes that form the invalid sequence.
size_t sequence_at(const uint8_t* p, size_t left, size_t& bad) {
    const uint8_t b0 = p[0];
    if (b0 < 0x80) return 1;
    size_t need = 0;
    uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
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

bool is_utf8(std::string_view bytes) {
    return utf8_run(bytes, 0).invalid == 0;
}

std::string utf8_lossy(std::string_view bytes) {
    if (is_utf8(bytes)) return std::string(bytes);
    return repair_utf8(bytes, [](std::string& out, size_t, const Utf8Run& run) {
        out += "\xEF\xBF\xBD";
        return run.invalid;
    });
}

std::string wtf8_from_host_bytes(std::string_view bytes) {
    return repair_utf8(bytes, [&](std::string& out, size_t pos, const Utf8Run& run) -> size_t {
        const auto byte = [&](size_t i) { return uint8_t(bytes[i]); };
        const bool surrogate = pos + 3 <= bytes.size() && byte(pos) == 0xED &&
                               byte(pos + 1) >= 0xA0 && byte(pos + 1) <= 0xBF &&
                               byte(pos + 2) >= 0x80 && byte(pos + 2) <= 0xBF;
        if (!surrogate) {
            out += "\xEF\xBF\xBD";
            return run.invalid;
        }
        const uint32_t unit = 0xD000 | ((byte(pos + 1) & 0x3F) << 6) | (byte(pos + 2) & 0x3F);
        const size_t n = out.size();
        const bool after_high = n >= 3 && uint8_t(out[n - 3]) == 0xED &&
                                uint8_t(out[n - 2]) >= 0xA0 && uint8_t(out[n - 2]) <= 0xAF;
        if (unit >= 0xDC00 && after_high) {
            const uint32_t high =
                0xD000 | ((uint8_t(out[n - 2]) & 0x3F) << 6) | (uint8_t(out[n - 1]) & 0x3F);
            const uint32_t cp = 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00);
            out.resize(n - 3);
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out.append(bytes.substr(pos, 3));
        }
        return 3;
    });
}

}  // namespace korva_embed
