// Feeds arbitrary text to the number and BigInt parsers and checks their
// results by a round trip through the text writers; then builds strings from
// fragments (with surrogate halves and pairs) and checks substring, search and
// prefix tests against a plain model over UTF-16 code units.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "korva/big_integer/big_integer.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/number_text.h"
#include "korva/korva_vm/string/string_query.h"
#include "korva/korva_vm/string/strings.h"

namespace {

using namespace korva;

// build picks from this table with a byte modulo 8, so the modulus there has to follow the number
// of entries.
const char* const kPieces[] = {
    "a", "ab", "b", "\xED\xA0\xBD", "\xED\xB8\x80", "\xF0\x9F\x98\x80", "\xC3\xA9", "0123456"};

// Aborts instead of returning, so that the fuzzer keeps the input that led here; the text names
// the comparison that failed.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// Joins fragments the way string concatenation does (a lead half followed by a
// trail half becomes one character).
Value build(Agent& agent, const uint8_t*& p, const uint8_t* end, size_t count) {
    // The cursor is taken by reference: the caller's next build goes on where this one stopped.
    // When the input ends early the string just has fewer pieces, and a count of 0 gives the empty
    // string.
    Value s = Value::empty_string();
    for (size_t i = 0; i < count && p < end; ++i, ++p) {
        Value fragment = String::from_str(agent, kPieces[*p % 8]);
        s = String::concat(agent, s, fragment);
    }
    return s;
}

void fuzz_numbers(Agent& agent, std::string_view text) {
    Value s = String::from_str(agent, text);
    double d = string_text_to_number(text);
    // NaN never equals itself, so it is left out before the comparison below.
    if (!std::isnan(d)) {
        NumberTextBuffer t = number_to_js_string(d);
        check(string_text_to_number(t.view()) == d ||
                  (d == 0 && string_text_to_number(t.view()) == 0),
              "number text parses back");
    }
    auto b = string_to_big_int(agent, s);
    if (b) {
        auto t = BigInt::to_string_radix_10(agent, *b);
        check(t.has_value(), "BigInt text");
        auto again = string_to_big_int(agent, *t);
        check(again && BigInt::equals(agent, *again, *b), "BigInt text parses back");
    }
    // A text that a radix refuses is skipped. The values are compared and not the texts, since the
    // input may spell a number differently from the writer.
    for (uint32_t radix : {2u, 10u, 16u, 36u}) {
        auto m = big_integer::from_str_radix(text, radix);
        if (!m) continue;
        std::string digits = big_integer::to_str_radix(*m, radix);
        auto back = big_integer::from_str_radix(digits, radix);
        check(back && *back == *m, "radix text parses back");
    }
}

void fuzz_strings(Agent& agent, const uint8_t* p, const uint8_t* end) {
    // Four header bytes set the piece counts, up to 23 and 3, and the raw positions a and b. The
    // remaining bytes choose the pieces, first for the haystack, then for the needle.
    if (end - p < 4) return;
    size_t hay_pieces = p[0] % 24, needle_pieces = p[1] % 4;
    uint32_t a = p[2], b = p[3];
    p += 4;
    Value hay = build(agent, p, end, hay_pieces);
    Value needle = build(agent, p, end, needle_pieces);
    std::vector<uint16_t> hu = to_utf16_units(agent, hay), nu = to_utf16_units(agent, needle);
    check(hu.size() == string_utf16_len(agent, hay), "UTF-16 length");
    uint32_t len = uint32_t(hu.size());
    // Runs from 0 to len + 1, so a start just past the end is tried too. With len 5 and a = 13, 13
    // % 7 gives 6.
    uint32_t from = len ? a % (len + 2) : a % 2;
    // Search.
    std::optional<uint32_t> want;
    // The bound keeps std::equal inside the haystack; a needle longer than what is left never
    // enters the loop and leaves want empty.
    for (uint32_t i = from; i + nu.size() <= len; ++i) {
        if (std::equal(nu.begin(), nu.end(), hu.begin() + i)) {
            want = i;
            break;
        }
    }
    if (nu.empty() && from <= len) want = from;
    check(index_of(agent, hay, needle, from) == want, "index_of agrees with the model");
    // Both length tests come before std::equal, which would otherwise read past the end of hu.
    bool at = from <= len && from + nu.size() <= len &&
              std::equal(nu.begin(), nu.end(), hu.begin() + from);
    if (nu.empty()) at = from <= len;
    check(matches_at(agent, hay, needle, from) == at, "matches_at agrees with the model");
    // Substring.
    uint32_t x = len ? a % (len + 1) : 0, y = len ? b % (len + 1) : 0;
    Value sub = substring(agent, hay, x, y);
    std::vector<uint16_t> got = to_utf16_units(agent, sub);
    // The ends may come in either order, and the model sorts them. With len 5, a = 9 and b = 2, x
    // is 3 and y is 2, so the one unit at index 2 is expected.
    uint32_t lo = std::min(x, y), hi = std::max(x, y);
    check(got == std::vector<uint16_t>(hu.begin() + lo, hu.begin() + hi),
          "substring agrees with the model");
    for (uint32_t i = 0; i < len; ++i) {
        check(utf16_code_unit_at(agent, hay, i).signed_payload() == hu[i], "code unit");
    }
    // Padding to a short length.
    auto padded = string_pad(agent, hay, len + (b % 9), needle,
                             a & 1 ? PadPlacement::Start : PadPlacement::End);
    check(padded.has_value(), "padding");
    uint32_t plen = string_utf16_len(agent, *padded);
    // An empty needle has nothing to pad with, so the length stays. Otherwise len 5 and b = 20 ask
    // for 5 + 2 = 7 units. Halves that join at the seam don't upset this, as a pair still counts
    // as two units.
    check(nu.empty() || b % 9 == 0 ? plen == len : plen == len + b % 9, "padded length");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    Agent agent;
    // The first byte sets the split and also stays part of the data. With 10 bytes and a first
    // byte of 25, 25 % 11 sends 3 bytes to the number checks and 7 to the string checks. Empty
    // input must not read data[0].
    size_t split = size ? data[0] % (size + 1) : 0;
    std::string text(reinterpret_cast<const char*>(data), split);
    // The parsers take engine text: keep it valid WTF-8 by dropping bytes
    // that are not ASCII.
    std::string ascii;
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test without
        // the cast.
        if (uint8_t(c) < 0x80) ascii.push_back(c);
    }
    fuzz_numbers(agent, ascii);
    fuzz_strings(agent, data + split, data + size);
    return 0;
}
