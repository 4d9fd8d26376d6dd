// Compiles arbitrary pattern text under an arbitrary flag byte and runs the
// program on a subject within a small step budget: every input ends in a
// program or an error text, never a crash or a hang. The search is run a
// second time with the start filter and the guards taken out, trying every
// position and every branch: both must find the same match.
//
// Input: the flag byte, then the pattern up to the first 0x00 byte, then the
// subject, one byte a character (bytes of 0x80 and above pick characters that
// fold or pair in interesting ways).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "korva/regex_engine/tests/driver.h"

namespace {

constexpr char16_t kTraps[] = {0x130,  0x131,  0x17F,  0x212A, 0x212B, 0xDF,   0x1E9E, 0x3A3,
                               0x3C2,  0x3C3,  0xB5,   0x39C,  0x3BC,  0x2028, 0xD83D, 0xDE00,
                               0xDC00, 0xDBFF, 0xFB00, 0x1C4,  0x1C5,  0x1C6,  0xFF21, 0xFF41};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korva::regex_engine;
    using namespace korva::regex_engine::test;
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    size_t at = 1;
    while (at < size && data[at] != 0) ++at;
    const std::string_view pattern(reinterpret_cast<const char*>(data + 1), at - 1);
    auto program = compile_pattern(pattern, flags);
    if (!program) return 0;
    std::u16string subject;
    for (size_t k = at + 1; k < size && subject.size() < 64; ++k) {
        const uint8_t b = data[k];
        subject.push_back(b < 0x80 ? char16_t{b} : kTraps[b % (sizeof kTraps / sizeof kTraps[0])]);
    }
    StepBudget budget;
    budget.reserve = 200'000;
    const ExecResult filtered = exec(program, subject, 0, false, budget);
    const ExecResult everywhere = exec(without_search_tables(*program), subject, 0, false, budget);
    // The plain walk spends more steps; compare only when it finished.
    if (everywhere.status == BudgetStatus::Running && render(filtered) != render(everywhere))
        std::abort();
    return 0;
}
