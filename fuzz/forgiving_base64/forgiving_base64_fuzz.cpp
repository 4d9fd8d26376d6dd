// Decodes arbitrary bytes as forgiving base64. A successful decode must have
// the length that the kept characters imply, and encoding the bytes again
// must decode to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/korva_embed/web/base64.h"

namespace {

// Each input goes once through the decoder, and a refusal ends the run as a normal outcome. A
// success is measured against a count of the kept characters, then turned back into text by the
// local encoder and decoded a second time. A condition that fails prints its text and aborts,
// which the fuzzer reports as a crash.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

std::string encode(const std::vector<uint8_t>& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(v >> shift) & 63];
    }
    // The loop leaves at most two bytes. A single byte 0x4D becomes "TQ==": two characters carry
    // its 8 bits plus 4 zero bits.
    const size_t rest = bytes.size() - i;
    if (rest == 1) {
        const uint32_t v = uint32_t(bytes[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto decoded = korva::web::forgiving_base64_decode(input);
    if (!decoded) return 0;
    size_t kept = 0;
    for (char c : input)
        if (c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != ' ' && c != '=') ++kept;
    // One character over a group of four holds only 6 bits, too few for a byte.
    check(kept % 4 != 1, "a length of 4n + 1 decoded");
    // Two characters over give one byte and three give two, so 6 kept characters mean 4 bytes and
    // 7 mean 5.
    const size_t expected = kept / 4 * 3 + (kept % 4 == 0 ? 0 : kept % 4 - 1);
    check(decoded->size() == expected, "decoded length");
    // The bytes are compared, not the texts, because whitespace or left-out padding in the input
    // does not come back from the encoder.
    const auto again = korva::web::forgiving_base64_decode(encode(*decoded));
    check(again && *again == *decoded, "round trip");
    return 0;
}
