// Compact JSON writer and the two number formatters.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/system/fatal.h"
#include "sandbox/json/json.h"
#include "sandbox/json/scan.h"

namespace json {
namespace {

// Enough for every form below: 309 integer digits, or "0." with 323 zeros
// and 17 digits, plus a sign.
constexpr size_t kNumberBuffer = 400;

void append_exponent_digits(std::string& out, int32_t e) {
    out.push_back(e < 0 ? '-' : '+');
    uint32_t magnitude = static_cast<uint32_t>(e < 0 ? -e : e);
    if (magnitude < 10) out.push_back('0');
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, magnitude);
    out.append(buf, r.ptr);
}

// Splits scientific to_chars text ("-1.25e-07") into its sign, digits and
// decimal exponent.
struct Scientific {
    bool negative = false;
    char digits[24] = {};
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
        if (s.count == sizeof s.digits) platform::fatal_stop("json: split_scientific: too many digits");
        s.digits[s.count++] = *p;
    }
    if (p == end) platform::fatal_stop("json: split_scientific: no exponent");
    ++p;
    auto r = std::from_chars(p + (*p == '+' ? 1 : 0), end, s.exponent);
    if (r.ec != std::errc()) platform::fatal_stop("json: split_scientific: bad exponent");
    return s;
}

void append_number(std::string& out, double x) {
    if (!std::isfinite(x)) {
        out += "null";
        return;
    }
    if (x == std::floor(x) && std::fabs(x) < 1e15) {
        char buf[24];
        int64_t i = static_cast<int64_t>(x);  // -0.0 becomes 0
        auto r = std::to_chars(buf, buf + sizeof buf, i);
        out.append(buf, r.ptr);
        return;
    }
    // Shortest digits that read back as x, nearest to x among equally short
    // ones; to_chars gives exactly that.
    char sci[40];
    auto r = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific);
    const Scientific s = split_scientific(sci, r.ptr);
    const std::string_view digits(s.digits, s.count);
    const int32_t e = s.exponent;
    const int32_t k = static_cast<int32_t>(s.count);
    const size_t sign = s.negative ? 1 : 0;

    // Both forms are measured and only the shorter one is written; on a tie
    // the positional form wins.
    const uint32_t magnitude = static_cast<uint32_t>(e < 0 ? -e : e);
    const size_t exponent_digits = magnitude < 100 ? 2 : (magnitude < 1000 ? 3 : 4);
    const size_t exponent_length = sign + 1 + (k > 1 ? static_cast<size_t>(k) : 0) + 2 + exponent_digits;
    size_t positional_length;
    if (e < 0) {
        positional_length = sign + 2 + static_cast<size_t>(-e - 1) + static_cast<size_t>(k);
    } else if (k > e + 1) {
        positional_length = sign + static_cast<size_t>(k) + 1;
    } else {
        positional_length = sign + static_cast<size_t>(e) + 1;
    }
    if (exponent_length < positional_length) {
        if (s.negative) out.push_back('-');
        out.push_back(digits[0]);
        if (k > 1) {
            out.push_back('.');
            out.append(digits.substr(1));
        }
        out.push_back('e');
        append_exponent_digits(out, e);
        return;
    }
    if (e < 0) {
        if (s.negative) out.push_back('-');
        out.append("0.");
        out.append(static_cast<size_t>(-e - 1), '0');
        out.append(digits);
    } else if (k > e + 1) {
        if (s.negative) out.push_back('-');
        out.append(digits.substr(0, static_cast<size_t>(e) + 1));
        out.push_back('.');
        out.append(digits.substr(static_cast<size_t>(e) + 1));
    } else {
        // An integer past the digits of the shortest form: written in full
        // with the double's own digits (2^60 is 1152921504606846976).
        char pos[kNumberBuffer];
        auto f = std::to_chars(pos, pos + sizeof pos, x, std::chars_format::fixed, 0);
        out.append(pos, f.ptr);
    }
}

void append_escaped(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    size_t run = 0;
    for (size_t i = 0;; ++i) {
        i = detail::plain_run_end(s.data(), s.size(), i);
        if (i == s.size()) break;
        unsigned char c = static_cast<unsigned char>(s[i]);
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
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
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
        }
    }
    out.append(s.data() + run, s.size() - run);
    out.push_back('"');
}

}  // namespace

// Writes without recursion: a work stack holds each open container and the
// index of its next member, so a tree of any depth is safe to write.
void write(const JsonValue& value, std::string& out) {
    struct Frame {
        const JsonValue* container;
        size_t next;
    };
    std::vector<Frame> stack;
    const JsonValue* v = &value;
    for (;;) {
        switch (v->kind()) {
            case JsonKind::null:
                out += "null";
                break;
            case JsonKind::boolean:
                out += v->as_bool() ? "true" : "false";
                break;
            case JsonKind::number:
                append_number(out, v->as_number());
                break;
            case JsonKind::string:
                append_escaped(out, v->as_string());
                break;
            case JsonKind::array:
                out.push_back('[');
                stack.push_back(Frame{v, 0});
                break;
            case JsonKind::object:
                out.push_back('{');
                stack.push_back(Frame{v, 0});
                break;
        }
        // The next member of the innermost open container, closing those
        // that are done.
        v = nullptr;
        while (v == nullptr) {
            if (stack.empty()) return;
            Frame& top = stack.back();
            const bool is_array = top.container->is_array();
            const size_t size = is_array ? top.container->as_array().size() : top.container->as_object().size();
            if (top.next == size) {
                out.push_back(is_array ? ']' : '}');
                stack.pop_back();
                continue;
            }
            if (top.next != 0) out.push_back(',');
            if (is_array) {
                v = &top.container->as_array()[top.next];
            } else {
                const JsonValue::Entry& entry = top.container->as_object()[top.next];
                append_escaped(out, entry.key);
                out.push_back(':');
                v = &entry.value;
            }
            ++top.next;
        }
    }
}

std::string to_string(const JsonValue& value) {
    std::string out;
    write(value, out);
    return out;
}

std::string write_number(double x) {
    std::string out;
    append_number(out, x);
    return out;
}

std::string write_exponent(double x) {
    if (!std::isfinite(x)) {
        platform::fatal_stop("json: json::write_exponent: the number is not finite");
    }
    char sci[40];
    auto r = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific, 16);
    char* e_mark = sci;
    while (e_mark < r.ptr && *e_mark != 'e') ++e_mark;
    int32_t e = split_scientific(sci, r.ptr).exponent;
    std::string out;
    if (e < -4 || e > 16) {
        out.assign(sci, static_cast<size_t>(e_mark - sci));
        out.push_back('e');
        append_exponent_digits(out, e);
    } else {
        char pos[64];
        auto f = std::to_chars(pos, pos + sizeof pos, x, std::chars_format::fixed, 16 - e);
        out.assign(pos, f.ptr);
    }
    return out;
}

}  // namespace json
