/*
 * Turns a sheet's raw bytes into a UTF-8 string, whichever encoding they arrive in. decode_sheet
 * looks at the first bytes, drops a mark if it finds one and hands the rest to one of the two
 * decoders. Neither decoder reports failure: bad input shows only as replacement characters in the
 * result.
 */
#include "vireolay/stylesheet/encodings.h"

#include <cstdint>

#include "platform/utf8/utf8.h"

namespace vireolay::encodings {
namespace {

using platform::utf8::append;
using platform::utf8::kReplacement;

}  // namespace

std::string decode_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Each malformed stretch becomes one U+FFFD; the byte that ends it is read
    // again as the start of the next sequence.
    for (size_t i = 0; i < bytes.size();) {
        const platform::utf8::Decoded d = platform::utf8::decode(bytes, i);
        append(out, d.code_point);
        i += d.length;
    }
    return out;
}

std::string decode_utf16(std::string_view bytes, bool big_endian) {
    std::string out;
    out.reserve(bytes.size());
    // Zero means no lead is waiting, since a real one is at least 0xD800.
    uint32_t lead = 0;
    size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<uint8_t>(bytes[i]);
        const auto b1 = static_cast<uint8_t>(bytes[i + 1]);
        const uint32_t unit = big_endian ? (b0 << 8 | b1) : (b1 << 8 | b0);
        if (lead != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                // D83D then DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                append(out, 0x10000 + ((lead - 0xD800) << 10) + (unit - 0xDC00));
                lead = 0;
                continue;
            }
            // Only the unpaired lead is replaced; the current unit goes on to the tests below and
            // may itself be a new lead.
            append(out, kReplacement);
            lead = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            lead = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            append(out, kReplacement);
        } else {
            append(out, unit);
        }
    }
    // A waiting lead and an odd last byte together yield a single U+FFFD.
    if (lead != 0 || i < bytes.size()) append(out, kReplacement);
    return out;
}

std::string decode_sheet(std::string_view bytes) {
    if (bytes.size() >= 3 && static_cast<uint8_t>(bytes[0]) == 0xEF &&
        static_cast<uint8_t>(bytes[1]) == 0xBB && static_cast<uint8_t>(bytes[2]) == 0xBF) {
        return decode_utf8(bytes.substr(3));
    }
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<uint8_t>(bytes[0]);
        const auto b1 = static_cast<uint8_t>(bytes[1]);
        if (b0 == 0xFE && b1 == 0xFF) return decode_utf16(bytes.substr(2), true);
        if (b0 == 0xFF && b1 == 0xFE) return decode_utf16(bytes.substr(2), false);
    }
    return decode_utf8(bytes);
}

}  // namespace vireolay::encodings
