/*
 * Maps characters through tables of runs, each a range of code points with one delta and a step.
 * Both fold functions use apply_runs, a binary search that needs the runs in ascending order.
 * case_fold_closure works on whole sets in two passes: first it adds the folds of the members,
 * then every source whose image lands in that larger set.
 */
#include "korva/regex_engine/unicode_properties.h"

#include <algorithm>

namespace korva::regex_engine {

namespace {

uint32_t apply_runs(std::span<const unicode_tables::FoldRun> runs, uint32_t c) {
    // The run with the greatest first code point not above c.
    auto it = std::partition_point(runs.begin(), runs.end(), [&](const unicode_tables::FoldRun& r) {
        return (r.key >> 12) <= c;
    });
    // c lies before the first run, so there is no run to step back to.
    if (it == runs.begin()) return c;
    const DecodedRun run = decode_run(*(it - 1));
    if (!run.maps(c)) return c;
    return static_cast<uint32_t>(static_cast<int64_t>(c) + run.delta);
}

}  // namespace

uint32_t fold_unicode(uint32_t c) {
    return apply_runs(case_fold_runs(), c);
}

uint32_t fold_canonical(uint32_t c) {
    const uint32_t upper = apply_runs(uppercase_runs(), c);
    if (c >= 128 && upper < 128) return c;
    return upper;
}

CodePointSet case_fold_closure(CodePointSet set) noexcept {
    const std::span<const unicode_tables::FoldRun> runs = case_fold_runs();
    CodePointSet working = set;
    // The folds of the members.
    for (const CodePointRange& r : set.ranges()) {
        // Skips the runs that end before r; the loop below stops at the first one that starts
        // after it.
        auto it = std::partition_point(
            runs.begin(), runs.end(),
            [&](const unicode_tables::FoldRun& run) { return decode_run(run).last < r.first; });
        for (; it != runs.end(); ++it) {
            const DecodedRun run = decode_run(*it);
            if (run.first > r.last) break;
            const uint32_t lo = std::max(run.first, r.first);
            const uint32_t hi = std::min(run.last, r.last);
            for (uint32_t c = lo; c <= hi; ++c) {
                if (run.maps(c)) {
                    const uint32_t f = static_cast<uint32_t>(static_cast<int64_t>(c) + run.delta);
                    working.add_range(f, f);
                }
            }
        }
    }
    // Every code point whose fold is a member or the fold of a member.
    CodePointSet result = working;
    // Additions go to result, since adding to working would change the ranges being walked.
    for (const CodePointRange& r : working.ranges()) {
        for (const unicode_tables::FoldRun& packed : runs) {
            const DecodedRun run = decode_run(packed);
            const int64_t image_first = static_cast<int64_t>(run.first) + run.delta;
            const int64_t image_last = static_cast<int64_t>(run.last) + run.delta;
            if (image_last < r.first || image_first > r.last) continue;
            // Steps over the code points the run leaves out: with mask 1, a run from 0x100 visits
            // 0x100, 0x102 and so on.
            for (uint32_t c = run.first; c <= run.last; c += run.mask + 1) {
                const int64_t f = static_cast<int64_t>(c) + run.delta;
                if (f >= r.first && f <= r.last) result.add_range(c, c);
            }
        }
    }
    return result;
}

}  // namespace korva::regex_engine
