#include "korva/korva_vm/compiler/executable.h"

#include <algorithm>
#include <limits>

#include "platform/sort/stable_sort.h"

namespace korva::bytecode {

BindingSiteCache binding_site_cache_for(Value identifier) {
    BindingSiteCache cache;
    if (identifier.is_heap_string()) {
        cache.name[0] = 0;
        const uint32_t index = identifier.heap_index() - 1;
        for (int i = 0; i < 4; ++i) cache.name[1 + i] = uint8_t(index >> (8 * i));
        cache.name[5] = cache.name[6] = cache.name[7] = 0;
    } else if (identifier.is_small_string()) {
        cache.name[0] = 1;
        for (int i = 0; i < 7; ++i) cache.name[1 + i] = identifier.byte(1 + i);
    }
    return cache;
}

namespace {
constexpr uint64_t kDenseSlotsPerCase = 16;
}  // namespace

CaseTableEntry make_case_table_entry(std::vector<CasePair> pairs,
                                     const std::vector<Value>& constants) {
    CaseTableEntry entry;
    entry.pairs = std::move(pairs);
    if (entry.pairs.empty()) return entry;
    int64_t lo = std::numeric_limits<int64_t>::max();
    int64_t hi = std::numeric_limits<int64_t>::min();
    for (const CasePair& p : entry.pairs) {
        if (p.constant >= constants.size() || constants[p.constant].tag() != Tag::Integer)
            return entry;
        const int64_t v = constants[p.constant].signed_payload();
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // A table indexed by value takes at most 64 bytes a case past the
    // first 256 values: switches on the kinds of a large enumeration, whose
    // cases lie spread over a few hundred values, still take one load.
    const uint64_t span = uint64_t(hi - lo) + 1;
    if (span > 256 && span > kDenseSlotsPerCase * entry.pairs.size()) {
        entry.sorted.reserve(entry.pairs.size());
        for (const CasePair& p : entry.pairs)
            entry.sorted.push_back({constants[p.constant].signed_payload(), p.target});
        // Equal values keep their source order, so the first case of a value
        // is the one kept.
        platform::stable_sort(entry.sorted.begin(), entry.sorted.end(),
                              [](const CaseKey& a, const CaseKey& b) { return a.value < b.value; });
        entry.sorted.erase(
            std::unique(entry.sorted.begin(), entry.sorted.end(),
                        [](const CaseKey& a, const CaseKey& b) { return a.value == b.value; }),
            entry.sorted.end());
        return entry;
    }
    entry.minimum = lo;
    entry.dense.assign(size_t(hi - lo + 1), 0);
    std::vector<bool> taken(entry.dense.size(), false);
    for (const CasePair& p : entry.pairs) {
        const size_t at = size_t(constants[p.constant].signed_payload() - lo);
        if (taken[at]) continue;
        taken[at] = true;
        entry.dense[at] = p.target;
    }
    return entry;
}

}  // namespace korva::bytecode
