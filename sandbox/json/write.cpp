// Compact JSON writer and the two number formatters.
//
// The writer works through a pointer into room made ahead in the output
// string: each piece first asks for the most bytes it can take (a number,
// a string's bytes, an escape), the string grows (at least doubling) only
// when that room is short, and it is cut to the bytes written at the end.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/system/fatal.h"
#include "sandbox/json/json.h"
#include "sandbox/json/scan.h"
#include "sandbox/json/shortest.h"

namespace json {
namespace {

// Enough for every form below: 309 integer digits, or "0." with 323 zeros
// and 17 digits, plus a sign.
constexpr size_t kNumberBuffer = 400;

// Room made at the start, before anything is known of the value's size.
constexpr size_t kFirstRoom = 256;
// Bytes counted for each member of the outermost container when the first
// room is made: most values write in one growth step or none.
constexpr size_t kBytesPerMember = 32;

// The output string seen as a cursor over room made ahead of it.
class Sink {
  public:
    Sink(std::string& out, size_t room) : out_(out), start_(out.size()) {
        extend(start_ + room);
        end_ = out_.data() + out_.size();
    }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    char* begin() { return out_.data() + start_; }

    // A cursor at `p` with at least `n` bytes of room after it.
    char* room(char* p, size_t n) {
        if (static_cast<size_t>(end_ - p) < n) [[unlikely]]
            return grow(p, n);
        return p;
    }

    // Cuts the string to the bytes written before `p`.
    void finish(char* p) { out_.resize(static_cast<size_t>(p - out_.data())); }

  private:
    // The room doubles; a piece past the doubled room (a long text, such as
    // a canvas's pixels of tens of megabytes) gets its own bytes and as much
    // again as the room held, so that what follows it fits without a
    // doubling of the whole.
    char* grow(char* p, size_t n) {
        const size_t used = static_cast<size_t>(p - out_.data());
        const size_t doubled = out_.size() * 2;
        extend(used + n > doubled ? used + n + out_.size() : doubled);
        end_ = out_.data() + out_.size();
        return out_.data() + used;
    }

    // Lengthens the string to `size` bytes without filling the new ones:
    // they are written before the string is cut to what was written.
    void extend(size_t size) {
        out_.resize_and_overwrite(size, [](char*, size_t n) { return n; });
    }

    std::string& out_;
    size_t start_;
    char* end_ = nullptr;
};

char* put(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// Writes "+07", "-123": the sign and at least two digits. Needs 12 bytes.
char* put_exponent_digits(char* p, int32_t e) {
    *p++ = e < 0 ? '-' : '+';
    const uint32_t magnitude = static_cast<uint32_t>(e < 0 ? -static_cast<int64_t>(e) : e);
    if (magnitude < 10) *p++ = '0';
    return std::to_chars(p, p + 11, magnitude).ptr;
}

// Bytes that put_digits copies, whatever the count.
constexpr size_t kDigitsCopied = 24;

// Splits scientific to_chars text ("-1.25e-07") into its sign, digits and
// decimal exponent.
struct Scientific {
    bool negative = false;
    // At most 18 digits; the room past them lets put_digits copy a fixed
    // number of bytes from any of them.
    char digits[48] = {};
    size_t count = 0;
    int32_t exponent = 0;
};

Scientific split_scientific(const char* begin, const char* end) {
    Scientific s;
    const char* p = begin;
    if (p < end && *p == '-') {
        s.negative = true;
        ++p;
    }
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.') continue;
        if (s.count == sizeof s.digits)
            platform::fatal_stop("json: split_scientific: too many digits");
        s.digits[s.count++] = *p;
    }
    if (p == end) platform::fatal_stop("json: split_scientific: no exponent");
    ++p;
    auto r = std::from_chars(p + (*p == '+' ? 1 : 0), end, s.exponent);
    if (r.ec != std::errc()) platform::fatal_stop("json: split_scientific: bad exponent");
    return s;
}

// "00" to "99".
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes v < 10^8 as exactly eight digits, with leading zeros.
inline void put_eight_digits(char* p, uint32_t v) {
    const uint32_t high = v / 10000, low = v % 10000;
    std::memcpy(p, &kDigitPairs[2 * (high / 100)], 2);
    std::memcpy(p + 2, &kDigitPairs[2 * (high % 100)], 2);
    std::memcpy(p + 4, &kDigitPairs[2 * (low / 100)], 2);
    std::memcpy(p + 6, &kDigitPairs[2 * (low % 100)], 2);
}

// Writes v < 10^18 as exactly eighteen digits, with leading zeros.
inline void put_eighteen_digits(char* p, uint64_t v) {
    constexpr uint64_t k8 = 100000000, k16 = k8 * k8;
    const uint32_t top = static_cast<uint32_t>(v / k16);
    const uint64_t rest = v % k16;
    std::memcpy(p, &kDigitPairs[2 * top], 2);
    put_eight_digits(p + 2, static_cast<uint32_t>(rest / k8));
    put_eight_digits(p + 10, static_cast<uint32_t>(rest % k8));
}

// The number of '0' bytes that end the `n` digits at p (which are not all
// zeros).
inline size_t trailing_zeros(const char* p, size_t n) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    size_t zeros = 0;
    if constexpr (std::endian::native == std::endian::little) {
        while (n - zeros >= 8) {
            uint64_t word;
            std::memcpy(&word, p + n - zeros - 8, 8);
            const uint64_t other = word ^ (kOnes * '0');  // zero bytes are '0's
            if (other != 0) return zeros + static_cast<size_t>(std::countl_zero(other) / 8);
            zeros += 8;
        }
    }
    while (p[n - zeros - 1] == '0') ++zeros;
    return zeros;
}

// Shortest digits that read back as x, nearest to x among equally short
// ones.
Scientific shortest_digits(double x) {
    Scientific s;
    s.negative = std::signbit(x);
    const detail::Decimal d = detail::shortest_decimal(std::fabs(x));
    // Eighteen digits hold every result (below 2^57).
    char all[18 + kDigitsCopied];
    put_eighteen_digits(all, d.digits);
    size_t lead = 0;
    while (all[lead] == '0') ++lead;
    s.count = 18 - lead - trailing_zeros(all + lead, 18 - lead);
    std::memcpy(s.digits, all + lead, kDigitsCopied);
    s.exponent = d.exponent + static_cast<int32_t>(17 - lead);
    return s;
}

// Writes v < 10^16 in decimal at p, which has room for sixteen digits.
inline char* put_unsigned(char* p, uint64_t v) {
    // Counts, ids and small numbers take one or two digit pairs.
    if (v < 100) {
        if (v < 10) {
            *p = static_cast<char>('0' + v);
            return p + 1;
        }
        std::memcpy(p, &kDigitPairs[2 * v], 2);
        return p + 2;
    }
    if (v < 10000) {
        const size_t high = static_cast<size_t>(v / 100), low = static_cast<size_t>(v % 100);
        if (high < 10) {
            *p++ = static_cast<char>('0' + high);
        } else {
            std::memcpy(p, &kDigitPairs[2 * high], 2);
            p += 2;
        }
        std::memcpy(p, &kDigitPairs[2 * low], 2);
        return p + 2;
    }
    char all[18 + 16];
    put_eighteen_digits(all, v);
    size_t lead = 0;
    while (lead < 17 && all[lead] == '0') ++lead;
    std::memcpy(p, all + lead, 16);
    return p + (18 - lead);
}

// Writes the integral x (|x| >= 2^53 or so) in full at `p`: its mantissa's
// digits, doubled once for each power of two that the exponent adds.
char* put_integer_in_full(char* p, double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int32_t biased = static_cast<int32_t>(bits >> 52) & 0x7FF;
    uint64_t c = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    int32_t q = biased - 1075;
    if (q < 0) {
        c >>= -q;  // integral, so only zeros go
        q = 0;
    }
    if (x < 0) *p++ = '-';
    // Least significant digit first.
    char digits[kNumberBuffer];
    size_t count = 0;
    for (; c != 0; c /= 10) digits[count++] = static_cast<char>(c % 10);
    for (; q > 0; --q) {
        int carry = 0;
        for (size_t i = 0; i < count; ++i) {
            const int t = digits[i] * 2 + carry;
            digits[i] = static_cast<char>(t % 10);
            carry = t / 10;
        }
        if (carry != 0) digits[count++] = static_cast<char>(carry);
    }
    while (count > 0) *p++ = static_cast<char>('0' + digits[--count]);
    return p;
}

// Writes the first n (at most 18) of the digits at p, which has room for
// kDigitsCopied: copying that many at once is cheaper than copying just n.
inline char* put_digits(char* p, const char* digits, size_t n) {
    std::memcpy(p, digits, kDigitsCopied);
    return p + n;
}

// Writes x in the shorter of its positional and exponent forms at `p`, which
// has kNumberBuffer bytes of room.
char* put_number(char* p, double x) {
    if (!std::isfinite(x)) return put(p, "null");
    if (x == std::floor(x) && std::fabs(x) < 1e15) {
        const int64_t i = static_cast<int64_t>(x);  // -0.0 becomes 0
        if (i < 0) *p++ = '-';
        return put_unsigned(p, static_cast<uint64_t>(i < 0 ? -i : i));
    }
    const Scientific s = shortest_digits(x);
    const char* digits = s.digits;
    const int32_t e = s.exponent;
    const int32_t k = static_cast<int32_t>(s.count);
    const size_t count = s.count;
    const size_t sign = s.negative ? 1 : 0;

    // Both forms are measured and only the shorter one is written; on a tie
    // the positional form wins.
    const uint32_t magnitude = static_cast<uint32_t>(e < 0 ? -e : e);
    const size_t exponent_digits = magnitude < 100 ? 2 : (magnitude < 1000 ? 3 : 4);
    const size_t exponent_length = sign + 1 + (k > 1 ? count : 0) + 2 + exponent_digits;
    size_t positional_length;
    if (e < 0) {
        positional_length = sign + 2 + static_cast<size_t>(-e - 1) + count;
    } else if (k > e + 1) {
        positional_length = sign + count + 1;
    } else {
        positional_length = sign + static_cast<size_t>(e) + 1;
    }
    if (exponent_length < positional_length) {
        if (s.negative) *p++ = '-';
        *p++ = digits[0];
        if (k > 1) {
            *p++ = '.';
            p = put_digits(p, digits + 1, count - 1);
        }
        *p++ = 'e';
        return put_exponent_digits(p, e);
    }
    if (e < 0) {
        if (s.negative) *p++ = '-';
        *p++ = '0';
        *p++ = '.';
        const size_t zeros = static_cast<size_t>(-e - 1);
        std::memset(p, '0', zeros);
        return put_digits(p + zeros, digits, count);
    }
    if (k > e + 1) {
        const size_t whole = static_cast<size_t>(e) + 1;
        if (s.negative) *p++ = '-';
        p = put_digits(p, digits, whole);
        *p++ = '.';
        return put_digits(p, digits + whole, count - whole);
    }
    // An integer past the digits of the shortest form: written in full with
    // the double's own digits (2^60 is 1152921504606846976).
    return put_integer_in_full(p, x);
}

char* put_escaped(Sink& sink, char* p, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Room for the bytes as they are and both quotation marks; each escape
    // below asks for the five bytes more that it can take.
    p = sink.room(p, s.size() + 2);
    *p++ = '"';
    size_t run = 0;
    for (size_t i = 0;; ++i) {
        i = detail::plain_run_end(s.data(), s.size(), i);
        if (i - run <= 16) {
            detail::copy_short(p, s.data() + run, i - run);
        } else {
            std::memcpy(p, s.data() + run, i - run);
        }
        p += i - run;
        if (i == s.size()) break;
        // Room for this escape, the rest of the string and the closing mark.
        p = sink.room(p, 6 + (s.size() - i - 1) + 1);
        run = i + 1;
        const unsigned char c = static_cast<unsigned char>(s[i]);
        *p++ = '\\';
        switch (c) {
            case '"':
                *p++ = '"';
                break;
            case '\\':
                *p++ = '\\';
                break;
            case '\b':
                *p++ = 'b';
                break;
            case '\f':
                *p++ = 'f';
                break;
            case '\n':
                *p++ = 'n';
                break;
            case '\r':
                *p++ = 'r';
                break;
            case '\t':
                *p++ = 't';
                break;
            default:
                p = put(p, "u00");
                *p++ = kHex[c >> 4];
                *p++ = kHex[c & 0xF];
        }
    }
    *p++ = '"';
    return p;
}

size_t first_room(const JsonValue& value) {
    switch (value.kind()) {
        case JsonKind::array:
            return kFirstRoom + value.as_array().size() * kBytesPerMember;
        case JsonKind::object:
            return kFirstRoom + value.as_object().size() * kBytesPerMember;
        case JsonKind::string:
            return kFirstRoom + value.as_string().size();
        default:
            return kFirstRoom;
    }
}

// The containers open at one point of a write, innermost last: each as
// the rest of its members, so that a step needs nothing of the container
// itself. Frames are plain records on a stack that grows by doubling.
class OpenContainers {
  public:
    struct Frame {
        const void* next;
        const void* end;
        bool is_array;
    };

    OpenContainers() : frames_(kFirstFrames), past_(frames_.data()) {}
    bool empty() const { return past_ == frames_.data(); }
    Frame& top() { return past_[-1]; }
    void push(const void* next, const void* end, bool is_array) {
        if (past_ == frames_.data() + frames_.size()) [[unlikely]] {
            const size_t size = frames_.size();
            frames_.resize(size * 2);
            past_ = frames_.data() + size;
        }
        *past_++ = Frame{next, end, is_array};
    }
    void pop() { --past_; }

  private:
    static constexpr size_t kFirstFrames = 64;
    std::vector<Frame> frames_;
    Frame* past_;  // just past the innermost frame
};

// Room that each step of the writer makes before it writes: enough for a
// separator, a short key with its colon, and a literal, a small integer,
// a short string or a bracket. Longer pieces ask for their own.
constexpr size_t kStepRoom = 40;

// A string of at most eight bytes held inline with nothing to escape,
// quoted at `p`, which has room for ten bytes; null for any other string.
[[gnu::always_inline]] inline char* put_short_plain(char* p, const JsonString& s) {
    uint64_t word;
    size_t n;
    if (!s.short_word(word, n)) return nullptr;
    if constexpr (std::endian::native == std::endian::little) {
        // Only the string's own bytes count.
        const uint64_t mine = n == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
        if ((detail::special_bytes(word) & mine) != 0) return nullptr;
    } else {
        for (size_t i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(s.data()[i]);
            if (c == '"' || c == '\\' || c < 0x20) return nullptr;
        }
    }
    *p = '"';
    std::memcpy(p + 1, &word, 8);
    p[n + 1] = '"';
    return p + n + 2;
}

// A string at `p`, which has kStepRoom bytes of room.
[[gnu::always_inline]] inline char* put_string(Sink& sink, char* p, const JsonString& s) {
    if (char* done = put_short_plain(p, s)) return done;
    return put_escaped(sink, p, s);
}

// An entry's key and the colon after it, at `p`, which has kStepRoom bytes
// of room.
[[gnu::always_inline]] inline char* put_key(Sink& sink, char* p, const JsonValue::Entry& entry) {
    if (char* done = put_short_plain(p, entry.key)) {
        *done = ':';
        return done + 1;
    }
    p = put_escaped(sink, p, entry.key);
    p = sink.room(p, 1);
    *p++ = ':';
    return p;
}

// A number at `p`, which has kStepRoom bytes of room: integers below 1e15
// straight away, others where room for any number is made.
[[gnu::always_inline]] inline char* put_number_step(Sink& sink, char* p, double x) {
    if (x == std::floor(x) && std::fabs(x) < 1e15) {
        const int64_t i = static_cast<int64_t>(x);  // -0.0 becomes 0
        if (i < 0) *p++ = '-';
        return put_unsigned(p, static_cast<uint64_t>(i < 0 ? -i : i));
    }
    return put_number(sink.room(p, kNumberBuffer), x);
}

}  // namespace

// Writes without recursion: a work stack holds the rest of each open
// container, so a tree of any depth is safe to write. An opened container
// goes straight on to its first member; only the members after it take a
// comma.
void write(const JsonValue& value, std::string& out) {
    OpenContainers stack;
    Sink sink(out, first_room(value));
    char* p = sink.begin();
    const JsonValue* v = &value;
    for (;;) {
        p = sink.room(p, kStepRoom);
        switch (v->kind()) {
            case JsonKind::null:
                p = put(p, "null");
                break;
            case JsonKind::boolean:
                p = put(p, v->as_bool() ? "true" : "false");
                break;
            case JsonKind::number:
                p = put_number_step(sink, p, v->as_number());
                break;
            case JsonKind::string:
                p = put_string(sink, p, v->as_json_string());
                break;
            case JsonKind::array: {
                const JsonValue::Array& elements = v->as_array();
                *p++ = '[';
                if (elements.empty()) {
                    *p++ = ']';
                    break;
                }
                stack.push(elements.data() + 1, elements.data() + elements.size(), true);
                v = elements.data();
                continue;
            }
            case JsonKind::object: {
                const JsonValue::Object& entries = v->as_object();
                *p++ = '{';
                if (entries.empty()) {
                    *p++ = '}';
                    break;
                }
                stack.push(entries.data() + 1, entries.data() + entries.size(), false);
                p = put_key(sink, p, entries[0]);
                v = &entries[0].value;
                continue;
            }
        }
        // The next member of the innermost open container, closing those
        // that are done.
        for (;;) {
            if (stack.empty()) {
                sink.finish(p);
                return;
            }
            OpenContainers::Frame& top = stack.top();
            // A closing bracket, or a comma and the next key.
            p = sink.room(p, kStepRoom);
            if (top.next == top.end) {
                *p++ = top.is_array ? ']' : '}';
                stack.pop();
                continue;
            }
            *p++ = ',';
            if (top.is_array) {
                const JsonValue* element = static_cast<const JsonValue*>(top.next);
                top.next = element + 1;
                v = element;
            } else {
                const JsonValue::Entry* entry = static_cast<const JsonValue::Entry*>(top.next);
                top.next = entry + 1;
                p = put_key(sink, p, *entry);
                v = &entry->value;
            }
            break;
        }
    }
}

std::string to_string(const JsonValue& value) {
    std::string out;
    write(value, out);
    return out;
}

std::string write_number(double x) {
    char buf[kNumberBuffer];
    return std::string(buf, put_number(buf, x));
}

std::string write_exponent(double x) {
    if (!std::isfinite(x)) {
        platform::fatal_stop("json: json::write_exponent: the number is not finite");
    }
    char sci[40];
    auto r = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific, 16);
    char* e_mark = sci;
    while (e_mark < r.ptr && *e_mark != 'e') ++e_mark;
    const int32_t e = split_scientific(sci, r.ptr).exponent;
    char out[64];
    char* p;
    if (e < -4 || e > 16) {
        p = put(out, std::string_view(sci, static_cast<size_t>(e_mark - sci)));
        *p++ = 'e';
        p = put_exponent_digits(p, e);
    } else {
        p = std::to_chars(out, out + sizeof out, x, std::chars_format::fixed, 16 - e).ptr;
    }
    return std::string(out, p);
}

}  // namespace json
