// Builds an intermediate form from the input bytes (keeping the invariants the
// pattern parser guarantees), compiles it and runs it on a subject made from
// the remaining bytes under a small step budget: no crash, no hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "korva/regex_engine/tests/driver.h"
#include "korva/regex_engine/tests/random_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korva::regex_engine;
    using namespace korva::regex_engine::test;
    if (size < 2) return 0;
    size_t at = 1;
    TreeGen g;
    g.next_byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    RegexFlags flags;
    flags.icase = data[0] & 1;
    flags.multiline = data[0] & 2;
    flags.unicode = data[0] & 4;
    RegexNode pattern = g.node(0);
    g.finish(pattern);
    std::u16string subject;
    while (at < size && subject.size() < 64) {
        const uint32_t c = g.code_point();
        if (c > 0xFFFF) {
            subject.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            subject.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            subject.push_back(static_cast<char16_t>(c));
        }
    }
    auto program = compile_tree(std::move(pattern), flags);
    StepBudget budget;
    budget.reserve = 200'000;
    exec(program, subject, 0, false, budget);
    // The same pattern over an all-ASCII subject, read byte by byte.
    std::u16string ascii;
    for (char16_t u : subject) ascii.push_back(u < 128 ? u : u'a');
    exec(program, ascii, 0, false, budget);
    return 0;
}
