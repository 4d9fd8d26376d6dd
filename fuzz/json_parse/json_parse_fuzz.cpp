// Parses arbitrary bytes with the two option sets that callers use; every
// text that parses must write out, parse again under the same options to
// the same tree, and write out to the same text.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "sandbox/json/json.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "json_parse fuzz: %s\n  text: %.*s\n", what, static_cast<int>(text.size()),
                 text.data());
    std::abort();
}

// The tree that writing and parsing again must give back: numbers keep their
// bits, except that negative zero comes back as zero and a non-finite number
// as null.
bool same_after_round_trip(const json::JsonValue& original, const json::JsonValue& again) {
    if (original.is_number()) {
        double x = original.as_number();
        if (!std::isfinite(x)) return again.is_null();
        if (!again.is_number()) return false;
        double y = again.as_number();
        if (x == 0) return y == 0 && !std::signbit(y);
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    if (original.kind() != again.kind()) return false;
    switch (original.kind()) {
        case json::JsonKind::null:
            return true;
        case json::JsonKind::boolean:
            return original.as_bool() == again.as_bool();
        case json::JsonKind::number:
            return false;  // handled above
        case json::JsonKind::string:
            return original.as_string() == again.as_string();
        case json::JsonKind::array: {
            const auto& a = original.as_array();
            const auto& b = again.as_array();
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); ++i) {
                if (!same_after_round_trip(a[i], b[i])) return false;
            }
            return true;
        }
        case json::JsonKind::object: {
            const auto& a = original.as_object();
            const auto& b = again.as_object();
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); ++i) {
                if (a[i].key != b[i].key || !same_after_round_trip(a[i].value, b[i].value)) {
                    return false;
                }
            }
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    struct Options {
        int32_t max_depth;
        bool keep_lone_surrogates;
    };
    for (Options o : {Options{json::kDefaultMaxDepth, false}, Options{8, true}}) {
        auto value = json::parse(text, o.max_depth, o.keep_lone_surrogates);
        if (!value) continue;
        std::string written = json::to_string(*value);
        auto again = json::parse(written, o.max_depth, o.keep_lone_surrogates);
        if (!again) fail("the written text does not parse", written);
        if (!same_after_round_trip(*value, *again)) fail("the tree changed", written);
        if (json::to_string(*again) != written) fail("the text changed", written);
        json::JsonValue copy = value->clone();
        if (json::to_string(copy) != written) fail("the clone differs", written);
    }
    return 0;
}
