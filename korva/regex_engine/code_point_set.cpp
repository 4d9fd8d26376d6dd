/*
 * Keeps a set of code points as an interval list that stays sorted, with gaps between neighbours,
 * through each operation. The binary searches in add_range and contains and the single forward
 * pass in subtract rely on that order. Intersection, subtraction and complement build a fresh list
 * that is already in this form, so none of them needs a sorting step.
 */
#include "korva/regex_engine/code_point_set.h"

#include <algorithm>
#include <utility>

#include "korva/regex_engine/fatal.h"

namespace korva::regex_engine {

void CodePointSet::add_range(uint32_t first, uint32_t last) noexcept {
    // The upper bound also keeps the last + 1 sums below from wrapping.
    if (first > last || last > kMaxCodePoint)
        regex_fatal("CodePointSet::add_range: interval out of order or range");
    // First interval that ends late enough to touch [first, last].
    auto begin = std::partition_point(ranges_.begin(), ranges_.end(),
                                      [&](const CodePointRange& r) { return r.last + 1 < first; });
    // Intervals from there on that start no later than last + 1.
    auto end = std::partition_point(begin, ranges_.end(),
                                    [&](const CodePointRange& r) { return r.first <= last + 1; });
    // Nothing overlaps or touches the new interval, and begin is the position that keeps the list
    // sorted.
    if (begin == end) {
        ranges_.insert(begin, CodePointRange{first, last});
        return;
    }
    // Intervals [begin, end) collapse into the first one. Adding [5, 9] to {[1, 4], [8, 12]}
    // widens [1, 4] to [1, 12] and erases [8, 12].
    begin->first = std::min(first, begin->first);
    begin->last = std::max(last, (end - 1)->last);
    ranges_.erase(begin + 1, end);
}

void CodePointSet::add_set(CodePointSet&& other) noexcept {
    if (ranges_.size() < other.ranges_.size()) std::swap(ranges_, other.ranges_);
    for (const CodePointRange& r : other.ranges_) add_range(r.first, r.last);
    other.ranges_.clear();
}

CodePointSet CodePointSet::inverted() const noexcept {
    std::vector<CodePointRange> out;
    out.reserve(ranges_.size() + 1);
    uint32_t cursor = 0;
    for (const CodePointRange& r : ranges_) {
        // The test skips an empty gap and keeps r.first - 1 from wrapping when the set starts at
        // 0.
        if (r.first > cursor) out.push_back({cursor, r.first - 1});
        cursor = r.last + 1;
    }
    if (cursor <= kMaxCodePoint) out.push_back({cursor, kMaxCodePoint});
    return CodePointSet(std::move(out));
}

void CodePointSet::intersect(const CodePointSet& other) noexcept {
    std::vector<CodePointRange> out;
    for (const CodePointRange& o : other.ranges_) {
        for (const CodePointRange& r : ranges_) {
            uint32_t lo = std::max(o.first, r.first);
            uint32_t hi = std::min(o.last, r.last);
            if (lo <= hi) out.push_back({lo, hi});
        }
    }
    ranges_ = std::move(out);
}

void CodePointSet::subtract(const CodePointSet& other) noexcept {
    std::vector<CodePointRange> out;
    size_t j = 0;
    const auto& sub = other.ranges_;
    for (size_t i = 0; i < ranges_.size(); ++i) {
        uint32_t lo = ranges_[i].first;
        const uint32_t hi = ranges_[i].last;
        while (j < sub.size() && sub[j].last < lo) ++j;
        bool consumed = false;
        while (j < sub.size() && sub[j].first <= hi) {
            if (sub[j].first > lo) out.push_back({lo, sub[j].first - 1});
            // j stays put here, since the same subtracted interval may also cover the next one of
            // ours.
            if (sub[j].last >= hi) {
                consumed = true;  // the rest of this interval is covered
                break;
            }
            // For [10, 20] minus [12, 14], [10, 11] is already out, lo becomes 15, and [15, 20]
            // follows after the loop.
            lo = sub[j].last + 1;
            ++j;
        }
        if (!consumed) out.push_back({lo, hi});
    }
    ranges_ = std::move(out);
}

bool CodePointSet::contains(uint32_t c) const {
    auto it = std::partition_point(ranges_.begin(), ranges_.end(),
                                   [&](const CodePointRange& r) { return r.first <= c; });
    // Only the last interval starting at or before c can hold it; begin() means there is none.
    return it != ranges_.begin() && c <= (it - 1)->last;
}

}  // namespace korva::regex_engine
