// Drives string creation and concatenation (inline, hash-first and through
// the shared text stores, with reads that freeze stores) from the input
// bytes, and checks every result against a plain model: its text, its
// content hash, its UTF-16 length and interning (equal texts, one handle).
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "korva/korva_vm/string/strings.h"

namespace {

using namespace korva;

const char* const kPieces[] = {
    "a",
    "bc",
    "defg",
    "0123456789",
    "\xED\xA0\xBD",
    "\xED\xB8\x80",
    "\xED\xA0\xBDx",
    "y\xED\xB8\x80",
    "\xC3\xA9",
    "\xF0\x9F\x98\x80",
    "\xE2\x82\xAC",
    "                                ",
};

std::string model_join(const std::string& left, const std::string& right) {
    wtf8::TextBuffer b;
    b.push_text(left);
    b.push_text(right);
    return std::string(b.view());
}

std::string text_of(Agent& agent, Value v) {
    NoGc scope(agent);
    return std::string(StringText(scope, v).view());
}

void check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Agent agent;
    std::vector<std::pair<Value, std::string>> values;
    for (const char* p : kPieces) values.emplace_back(String::from_str(agent, p), p);
    // A long start so that the store paths are reached quickly.
    std::string long_text(300, 'L');
    values.emplace_back(String::from_str(agent, long_text), long_text);

    for (size_t i = 0; i + 2 < size; i += 3) {
        uint8_t op = data[i];
        auto [a, at] = values[data[i + 1] % values.size()];
        auto [b, bt] = values[data[i + 2] % values.size()];
        switch (op % 4) {
            case 0:  // a read that freezes a store
                check(text_of(agent, a) == at);
                continue;
            case 1: {
                const char* fragment = kPieces[(op >> 2) % (sizeof kPieces / sizeof *kPieces)];
                b = String::from_str(agent, fragment);
                bt = fragment;
                break;
            }
            default:
                break;
        }
        bool prepend = (op >> 6) & 1;
        if (!String::allocate_concatenation(agent, prepend ? b : a, prepend ? a : b)) continue;
        Value r = prepend ? String::concat(agent, b, a) : String::concat(agent, a, b);
        std::string rt = prepend ? model_join(bt, at) : model_join(at, bt);
        check(String::len(agent, r) == rt.size());
        std::string got = r.is_heap_string()
                              ? agent.heap.strings[StringIndex{r.heap_index()}].with_text(
                                    [](Text t) { return std::string(t.view()); })
                              : std::string(r.small_string_view());
        check(got == rt);
        check(string_content_hash(agent, r) ==
              agent.heap.string_hasher.hash(0, reinterpret_cast<const uint8_t*>(rt.data()),
                                            rt.size()));
        if (r.is_heap_string())
            check(agent.heap.strings[StringIndex{r.heap_index()}].utf16_len() ==
                  wtf8::utf16_length(reinterpret_cast<const uint8_t*>(rt.data()),
                                     uint32_t(rt.size())));
        if (rt.size() < 100000) values.emplace_back(r, rt);
    }
    for (const auto& [v, t] : values) check(String::from_str(agent, t).same_handle(v));
    return 0;
}
