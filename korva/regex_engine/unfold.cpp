/*
 * Lists the case variants of one character by folding it to t and then searching the runs for
 * every x that also maps to t.
 */
#include "korva/regex_engine/unfold.h"

#include <algorithm>

#include "korva/regex_engine/unicode_properties.h"

namespace korva::regex_engine {

std::vector<uint32_t> unfold(uint32_t c, bool icase, bool unicode) noexcept {
    std::vector<uint32_t> out{c};
    if (!icase) return out;
    const uint32_t t = unicode ? fold_unicode(c) : fold_canonical(c);
    if (t != c) out.push_back(t);
    for (const unicode_tables::FoldRun& packed : unicode ? case_fold_runs() : uppercase_runs()) {
        const DecodedRun run = decode_run(packed);
        const int64_t image_first = static_cast<int64_t>(run.first) + run.delta;
        const int64_t image_last = static_cast<int64_t>(run.last) + run.delta;
        if (t < image_first || t > image_last) continue;
        for (uint32_t x = run.first; x <= run.last; x += run.mask + 1) {
            if (static_cast<int64_t>(x) + run.delta != t) continue;
            // Same exception as in fold_canonical: 0x17F has the uppercase 'S' but keeps itself,
            // so it is no variant of 's'.
            if (!unicode && x >= 128 && t < 128) continue;
            out.push_back(x);
        }
    }
    // The search can find c again: 'a' without the Unicode flag gives 'a', 'A', 'a' before this
    // step.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace korva::regex_engine
